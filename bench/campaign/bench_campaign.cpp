// A campaign converted by quindle-campaign, in two modes.
//
//   bench_campaign CAMPAIGN [runs] [events] [repeats]
//     64 runs of 20,000 events at -j 1, 2, 4, 8 and the usable cores: the median wall time of
//     each, runs per second, and the speed-up against -j 1 measured in the same run.
//
//   bench_campaign CAMPAIGN --splits RUNDIR [runs] [events] [repeats] [jobs...]
//     runs of events (default 32 of 250,000) made once in RUNDIR (kept for the next time), and
//     for each -j (default 4 and the usable cores) the campaign against hand-tuned splits of
//     the same cores: as many plain Quindles side by side as jobs, each converting its lane of
//     the runs one after another, all with the same ROOTLITE_WORKERS (a few counts tried, and
//     Quindle's own). Rounds alternate campaign and splits; medians, the core count and the
//     load average before and after.

#include "BenchUtil.h"
#include "OrvGen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char **environ;

namespace {

// Runs argv to its end, its output (the campaign's, a plain Quindle's) to /dev/null.
bool run(std::vector<std::string> argv, char **env = environ) {
    std::vector<char *> args;
    for (auto &a : argv)
        args.push_back(&a[0]);
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), env);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

std::string load() {
    std::ifstream in("/proc/loadavg");
    std::string one;
    in >> one;
    return one;
}

std::string run_name(const std::string &dir, int i) {
    char name[32];
    std::snprintf(name, sizeof name, "/run_%03d.orv", i);
    return dir + name;
}

// The runs in dir, made unless a run of that name and the events asked for is there.
bool make_runs(const std::string &dir, int nruns, long long events) {
    mkdir(dir.c_str(), 0755);
    const std::string stamp = dir + "/events";
    long long had = -1;
    std::ifstream(stamp) >> had;
    for (int i = 0; i < nruns; ++i) {
        struct stat st;
        if (had == events && stat(run_name(dir, i).c_str(), &st) == 0) continue;
        orvgen::Config cfg;
        cfg.events = events;
        cfg.seed = 1000 + i;
        if (orvgen::write_run(run_name(dir, i), cfg) != 0) return false;
    }
    std::ofstream(stamp) << events << "\n";
    return true;
}

// lanes plain Quindles side by side, lane k converting runs k, k + lanes, ... into out.
double split(const std::string &quindle, const std::string &dir, const std::string &out, int nruns,
             int lanes, int workers) {
    std::vector<std::string> envText;
    for (char **e = environ; *e; ++e)
        if (std::string(*e).rfind("ROOTLITE_WORKERS=", 0) != 0) envText.emplace_back(*e);
    if (workers >= 0) envText.push_back("ROOTLITE_WORKERS=" + std::to_string(workers));
    std::vector<char *> env;
    for (std::string &e : envText)
        env.push_back(&e[0]);
    env.push_back(nullptr);
    bool ok = true;
    const auto t0 = bench::Clock::now();
    std::vector<std::thread> threads;
    for (int k = 0; k < lanes; ++k)
        threads.emplace_back([&, k] {
            for (int i = k; i < nruns; i += lanes)
                if (!run({quindle, run_name(dir, i), out}, env.data())) ok = false;
        });
    for (std::thread &t : threads)
        t.join();
    const double s = bench::seconds_since(t0);
    return ok ? s : -1;
}

int speedups(const std::string &campaign, int nruns, long long events, int repeats) {
    bench::ScratchFolder dir("bench-campaign");
    if (!dir.ok() || nruns < 1 || events < 0 || repeats < 1) return 2;
    if (!make_runs(dir.path(), nruns, events)) return 1;
    std::vector<int> jobs = {1, 2, 4, 8};
    const int n = cores();
    if (n != 1 && n != 2 && n != 4 && n != 8) jobs.push_back(n);

    std::printf("campaign of %d runs of %lld events, %d usable cores, median of %d\n", nruns,
                events, n, repeats);
    std::printf("%6s %10s %10s %9s %7s\n", "-j", "seconds", "runs/s", "speed-up", "ideal");
    double base = 0;
    for (const int j : jobs) {
        std::vector<double> t;
        for (int r = 0; r < repeats; ++r) {
            const auto t0 = bench::Clock::now();
            if (!run({campaign, "--quiet", "--force", "-j", std::to_string(j), dir.path()})) {
                std::fprintf(stderr, "the campaign failed at -j %d\n", j);
                return 1;
            }
            t.push_back(bench::seconds_since(t0));
        }
        const double s = bench::median(t);
        if (j == 1) base = s;
        std::printf("%6d %10.2f %10.2f %8.2fx %6dx\n", j, s, nruns / s, base / s, j);
        std::fflush(stdout);
    }
    return 0;
}

int splits(const std::string &campaign, const std::string &dir, int nruns, long long events,
           int repeats, std::vector<int> jobs) {
    const std::string quindle = campaign.substr(0, campaign.rfind('/') + 1) + "Quindle";
    const int n = cores();
    if (jobs.empty()) jobs = {4, n};
    if (!make_runs(dir, nruns, events)) return 1;
    bench::ScratchFolder out("bench-campaign-out");
    if (!out.ok()) return 2;
    std::printf("campaign of %d runs of %lld events against hand-tuned splits, %d usable cores, "
                "median of %d, load %s before\n",
                nruns, events, n, repeats, load().c_str());
    for (const int j : jobs) {
        // Worker counts around the share of the cores, and Quindle's own (-1).
        const int share = static_cast<int>(std::lround(static_cast<double>(n) / j));
        std::vector<int> counts;
        for (int w : {n / j - 1, share - 1, share, share + 1, -1})
            if ((w >= 0 || w == -1) && std::find(counts.begin(), counts.end(), w) == counts.end())
                counts.push_back(w);
        std::vector<double> camp;
        std::vector<std::vector<double>> hand(counts.size());
        for (int r = 0; r < repeats; ++r) {
            const auto t0 = bench::Clock::now();
            if (!run({campaign, "--quiet", "--force", "-j", std::to_string(j), "-o", out.path(), dir})) {
                std::fprintf(stderr, "the campaign failed at -j %d\n", j);
                return 1;
            }
            camp.push_back(bench::seconds_since(t0));
            for (size_t c = 0; c < counts.size(); ++c) {
                const double s = split(quindle, dir, out.path(), nruns, j, counts[c]);
                if (s < 0) {
                    std::fprintf(stderr, "a plain Quindle failed\n");
                    return 1;
                }
                hand[c].push_back(s);
            }
        }
        std::printf("-j %d: campaign %.2f s\n", j, bench::median(camp));
        double best = 0;
        for (size_t c = 0; c < counts.size(); ++c) {
            const double s = bench::median(hand[c]);
            if (best == 0 || s < best) best = s;
            if (counts[c] < 0) std::printf("  %d plain Quindles, their own workers: %.2f s\n", j, s);
            else std::printf("  %d plain Quindles, %d workers each: %.2f s\n", j, counts[c], s);
        }
        std::printf("  campaign / best split %.3f (load %s)\n", bench::median(camp) / best, load().c_str());
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_campaign CAMPAIGN [runs] [events] [repeats]\n"
                             "       bench_campaign CAMPAIGN --splits RUNDIR [runs] [events] [repeats] [jobs...]\n");
        return 2;
    }
    const std::string campaign = argv[1];
    if (argc > 3 && std::string(argv[2]) == "--splits") {
        const int nruns = argc > 4 ? std::atoi(argv[4]) : 32;
        const long long events = argc > 5 ? std::atoll(argv[5]) : 250000;
        const int repeats = argc > 6 ? std::atoi(argv[6]) : 3;
        std::vector<int> jobs;
        for (int i = 7; i < argc; ++i)
            jobs.push_back(std::atoi(argv[i]));
        if (nruns < 1 || events < 0 || repeats < 1) return 2;
        return splits(campaign, argv[3], nruns, events, repeats, jobs);
    }
    return speedups(campaign, argc > 2 ? std::atoi(argv[2]) : 64, argc > 3 ? std::atoll(argv[3]) : 20000,
                    argc > 4 ? std::atoi(argv[4]) : 3);
}
