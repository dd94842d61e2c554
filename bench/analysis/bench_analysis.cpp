// Events per second of the analysis loop, read_event + process_event(true) +
// find_clusters(-1), on a 1,000,000-event version-2 run, beside read_event alone, both from
// the page cache, and beside a minimal exact loop over the same events held in memory (the
// plain arithmetic, whose clusters must be the reader's) and beside what no exact version can
// avoid (each chip's sums in channel order and the S/N divisions); median of several runs,
// each phase timed by the clock and by the thread's own CPU time, which other processes on a
// loaded machine do not stretch.
//
//   bench_analysis [run.orv] [repeats]   without a file, one is generated in a temp folder
//                                        and its true pedestals are loaded

#include "AsciiRoot.h"
#include "OrvGen.h"
#include "BenchUtil.h"
#include "MinimalLoop.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

#include <ftw.h>
#include <time.h>
#include <unistd.h>

using bench::Clock;
using bench::median;
using bench::seconds_since;

namespace {

double thread_cpu() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + 1e-9 * t.tv_nsec;
}

// One phase's clock and CPU times.
struct Phase {
    std::vector<double> wall, cpu;
    Clock::time_point t0;
    double c0 = 0.0;
    void start() {
        t0 = Clock::now();
        c0 = thread_cpu();
    }
    void stop() {
        cpu.push_back(thread_cpu() - c0);
        wall.push_back(seconds_since(t0));
    }
};

} // namespace

int main(int argc, char **argv) {
    std::string path, ped_file, tmpdir;
    bench::ScratchFolder scratch("bench_analysis");
    int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    if (argc > 1) {
        path = argv[1];
    } else {
        if (!scratch.ok()) {
            std::cout << "Error! cannot make a temp folder" << std::endl;
            return 1;
        }
        tmpdir = scratch.path();
        path = tmpdir + "/run.orv";
        ped_file = tmpdir + "/ped.txt";
        orvgen::Config cfg;
        cfg.events = 1000000;
        cfg.version = 2;
        orvgen::RunTruth truth;
        Clock::time_point t0 = Clock::now();
        if (orvgen::write_run(path, cfg, &truth) != 0) return 1;
        std::ofstream ped(ped_file);
        ped << std::setprecision(17);
        for (int c = 0; c < orvgen::kNChan; ++c)
            ped << truth.ped[c] << '\t' << truth.noise[c] << '\n';
        std::cout << "generated " << path << " (1000000 events) in " << std::fixed
                  << std::setprecision(2) << seconds_since(t0) << " s" << std::endl;
    }

    // The calibration the minimal loop needs is the reader's own.
    struct Reader : AsciiRoot {
        using AsciiRoot::AsciiRoot;
        bench::Calibration calibration() const {
            return {_ped, _noise, _gain, _mask, _seedcut, _neighcut, _polarity};
        }
    };
    Reader reader(path.c_str(), ped_file.empty() ? nullptr : ped_file.c_str());
    if (!reader.is_open()) return 1;
    std::vector<uint16_t> held; // every event's 256 values; also warms the page cache
    while (reader.read_event() == 0)
        for (int c = 0; c < 256; ++c)
            held.push_back(reader.data(c));
    reader.rewind();
    const bench::Calibration cal = reader.calibration();

    Phase read_p, loop_p, floor_p, serial_p;
    double serialOut = 0.0;
    long long events = 0, clusters = 0, floorClusters = 0;
    double checksum = 0.0, loopSignal = 0.0, floorSignal = 0.0;
    for (int k = 0; k < repeats; ++k) {
        reader.rewind();
        read_p.start();
        long long n = 0;
        while (reader.read_event() == 0) {
            ++n;
            checksum += reader.data(static_cast<int>(n & 255));
        }
        read_p.stop();

        reader.rewind();
        loop_p.start();
        n = 0;
        long long found = 0;
        double signal = 0.0;
        while (reader.read_event() == 0) {
            reader.process_event(true);
            reader.find_clusters(-1);
            ++n;
            for (auto it = reader.begin(); it != reader.end(); ++it) {
                ++found;
                checksum += it->signal();
                signal += it->signal();
            }
        }
        loop_p.stop();
        events = n;
        clusters = found;
        loopSignal = signal;

        floor_p.start();
        long long floorFound = 0;
        double fsum = 0.0;
        for (size_t at = 0; at + 256 <= held.size(); at += 256)
            floorFound += bench::minimal_event(&held[at], cal, fsum);
        floor_p.stop();
        floorClusters = floorFound;
        floorSignal = fsum;

#if defined(__SSE2__)
        serial_p.start();
        for (size_t at = 0; at + 256 <= held.size(); at += 256)
            serialOut += bench::serial_floor(&held[at], cal.ped, cal.noise);
        serial_p.stop();
#endif
    }

    double r = median(read_p.wall), l = median(loop_p.wall);
    std::cout << std::fixed << std::setprecision(3);
    std::cout << events << " events, " << clusters << " clusters found, " << repeats
              << " runs (checksum " << std::setprecision(0) << checksum << ")" << std::endl;
    std::cout << std::setprecision(3) << "read_event alone:                  median " << r << " s, "
              << std::setprecision(2) << events / r / 1e6 << " M events/s" << std::endl;
    std::cout << std::setprecision(3) << "read + process(true) + clusters:   median " << l << " s, "
              << std::setprecision(2) << events / l / 1e6 << " M events/s, " << std::setprecision(3)
              << (l - r) / events * 1e9 << " ns/event beyond reading" << std::endl;

    const double f = median(floor_p.wall);
    const bool same = floorClusters == clusters && floorSignal == loopSignal;
    std::cout << std::setprecision(3) << "minimal exact loop, events in memory: median " << f
              << " s, " << std::setprecision(2) << events / f / 1e6 << " M events/s, "
              << (same ? "the same clusters" : "DIFFERENT clusters") << std::endl;
    std::cout << std::setprecision(2) << "analysis loop / minimal loop: " << l / f
              << " (goal 1.3)" << std::endl;
#if defined(__SSE2__)
    const double s = median(serial_p.wall);
    std::cout << std::setprecision(3) << "serial floor (ordered sums, S/N divisions only): median "
              << s << " s (" << std::setprecision(0) << serialOut << ")" << std::endl;
    std::cout << std::setprecision(2) << "analysis loop / serial floor: " << l / s
              << ", beyond reading: " << (l - r) / s << std::endl;
    const double rc = median(read_p.cpu), lc = median(loop_p.cpu), sc = median(serial_p.cpu);
    std::cout << std::setprecision(3) << "CPU time: read " << rc << " s, loop " << lc
              << " s, serial floor " << sc << " s; analysis loop / serial floor: "
              << std::setprecision(2) << lc / sc << " (goal 1.3), beyond reading: " << (lc - rc) / sc
              << std::endl;
#endif
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) < 1) load[0] = -1;
    std::cout << "cores online: " << sysconf(_SC_NPROCESSORS_ONLN) << ", load average at the end: "
              << std::setprecision(2) << load[0] << std::endl;
    return same ? 0 : 1;
}
