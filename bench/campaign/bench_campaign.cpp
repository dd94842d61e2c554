// A campaign of 64 runs of 20,000 events converted by quindle-campaign at -j 1, 2, 4, 8 and
// the usable cores: the median wall time of each, runs per second, and the speed-up against
// -j 1 measured in the same run (with the ideal, the number of jobs, beside it).
//
//   bench_campaign CAMPAIGN [runs] [events] [repeats]

#include "BenchUtil.h"
#include "OrvGen.h"

#include <cstdio>
#include <cstdlib>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

bool run(std::vector<std::string> argv) {
    std::vector<char *> args;
    for (auto &a : argv)
        args.push_back(&a[0]);
    args.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_campaign CAMPAIGN [runs] [events] [repeats]\n");
        return 2;
    }
    const std::string campaign = argv[1];
    const int nruns = argc > 2 ? std::atoi(argv[2]) : 64;
    const long long events = argc > 3 ? std::atoll(argv[3]) : 20000;
    const int repeats = argc > 4 ? std::atoi(argv[4]) : 3;
    bench::ScratchFolder dir("bench-campaign");
    if (!dir.ok() || nruns < 1 || events < 0 || repeats < 1) return 2;
    for (int i = 0; i < nruns; ++i) {
        orvgen::Config cfg;
        cfg.events = events;
        cfg.seed = 1000 + i;
        char name[32];
        std::snprintf(name, sizeof name, "/run_%03d.orv", i);
        if (orvgen::write_run(dir.path() + name, cfg) != 0) return 1;
    }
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
