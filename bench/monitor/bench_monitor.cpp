// quindle-spy measured as a user runs it.
//  rate:   events a second running freely (-r 0) through a generated run, all nine pads
//          redrawn every 50 ms in a window on an Xvfb of the benchmark's own; the floor is
//          the same run without a window (nothing drawn), in the same run of the benchmark.
//          Goal: at least 1,000 events a second with drawing.
//  memory: the program's resident memory while it follows a run that the generator writes
//          as it goes, 10,000,000 events by default, sampled through its "status" command;
//          flat means the last sample within a few percent of the one at the first million.
// Usage: bench_monitor [rate-events] [repeats] [follow-events]

#include "BenchUtil.h"
#include "OrvGen.h"
#include "SpyProcess.h"
#include "Xvfb.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace bench;

namespace {

const std::string kSpy = QUINDLE_BINARY_DIR "/quindle-spy";

long rss_kb(pid_t pid, const char *field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    long v = -1;
    while (in >> key) {
        if (key == field) {
            in >> v;
            break;
        }
        std::getline(in, key);
    }
    return v;
}

// Seconds for the program to run through the run and end.
double run_through(const std::string &dir, const std::vector<std::string> &extra,
                   const std::vector<std::string> &env) {
    std::vector<std::string> args = {kSpy, "-e", "-r",      "0",  "-i",
                                     "50", "-p", "ped.txt", "-o", "out.root"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("run.orv");
    const auto t0 = Clock::now();
    SpyProcess spy(args, dir, env);
    const int st = spy.wait(600);
    const double t = seconds_since(t0);
    if (st != 0) std::fprintf(stderr, "quindle-spy ended with %d: %s\n", st, spy.err().c_str());
    return t;
}

} // namespace

int main(int argc, char **argv) {
    const long long events = argc > 1 ? std::atoll(argv[1]) : 100000;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 3;
    const long long follow = argc > 3 ? std::atoll(argv[3]) : 10000000;
    bench::ScratchFolder dir("bench_monitor");
    orvgen::Config cfg;
    cfg.events = events;
    orvgen::RunTruth truth;
    if (orvgen::write_run(dir.path() + "/run.orv", cfg, &truth) != 0) return 1;
    {
        std::ofstream ped(dir.path() + "/ped.txt");
        for (int c = 0; c < 256; ++c)
            ped << truth.ped[c] << " " << truth.noise[c] << "\n";
    }
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);

    Xvfb x("1280x1024x24");
    std::vector<double> drawn, bare;
    for (int r = 0; r < repeats; ++r) {
        if (x.ok()) drawn.push_back(run_through(dir.path(), {}, {"DISPLAY=" + x.display()}));
        bare.push_back(run_through(dir.path(), {"-b"}, {}));
    }
    std::printf(
        "quindle-spy running freely, %lld events, median of %d runs (%ld cores, one used)\n",
        events, repeats, cores);
    if (!drawn.empty())
        std::printf("  window, 9 pads every 50 ms: %10.0f events/s\n", events / median(drawn));
    else
        std::printf("  window: no Xvfb, not measured\n");
    std::printf("  no window (floor):          %10.0f events/s\n", events / median(bare));
    if (!drawn.empty())
        std::printf("  ratio drawn / floor: %.2f; goal at least 1000 events/s drawn: %s\n",
                    median(bare) / median(drawn),
                    events / median(drawn) >= 1000 ? "met" : "NOT met");

    if (follow <= 0) return 0;
    // The run written as the program follows it.
    const std::string live = dir.path() + "/live.orv";
    orvgen::Config big;
    big.events = follow;
    big.seed = 5;
    std::thread writer([&] { orvgen::write_run(live, big); });
    while (access(live.c_str(), F_OK) != 0)
        usleep(1000);
    SpyProcess spy({kSpy, "-b", "-f", "-p", "ped.txt", "-o", "follow.root", "live.orv"},
                   dir.path());
    std::vector<std::pair<long long, long>> samples;
    const auto t0 = Clock::now();
    long long found = 0;
    std::size_t seen = 0;
    while (found < follow && seconds_since(t0) < 1800) {
        spy.send("status");
        usleep(500000);
        const std::string &err = spy.err();
        for (std::size_t at; (at = err.find("quindle-spy: event ", seen)) != std::string::npos;) {
            const std::size_t comma = err.find(", ", at);
            found = std::atoll(err.c_str() + comma + 2);
            seen = comma;
            samples.push_back({found, rss_kb(spy.pid(), "VmRSS:")});
        }
    }
    const long peak = rss_kb(spy.pid(), "VmHWM:");
    spy.send("quit");
    spy.wait(120);
    writer.join();
    long atMillion = -1, last = samples.empty() ? -1 : samples.back().second;
    for (const auto &s : samples)
        if (s.first >= 1000000 && atMillion < 0) atMillion = s.second;
    std::printf("quindle-spy following a run written as it goes: %lld events in %.0f s\n", found,
                seconds_since(t0));
    std::printf(
        "  resident memory: %ld kB after the first million, %ld kB at the end, peak %ld kB\n",
        atMillion, last, peak);
    if (atMillion > 0)
        std::printf("  growth from the first million to the end: %.1f %%\n",
                    100.0 * (last - atMillion) / atMillion);
    return 0;
}
