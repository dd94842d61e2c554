// Events per second of read_event on a 1,000,000-event version-2 run, beside the time to
// read the same file's bytes with read() into a 1 MiB buffer (the floor), both from the
// page cache, median of several runs.
//
//   bench_read [run.orv] [repeats]     without a file, one is generated in a temp folder

#include "AsciiRoot.h"
#include "OrvGen.h"
#include "BenchUtil.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

using bench::Clock;
using bench::median;
using bench::read_floor;
using bench::seconds_since;

// Each round times the raw read and then the event loop, back to back on the same file, so both
// medians come from the same machine conditions and their ratio can be compared between runs.
int main(int argc, char **argv) {
    std::string path;
    std::string tmpdir;
    bench::ScratchFolder scratch("bench_read");
    // Text that is not a number becomes 0 in atoi and is raised to 1, so the medians have at least
    // one value.
    int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    if (argc > 1) {
        path = argv[1];
    } else {
        if (!scratch.ok()) {
            std::cout << "Error! cannot make a temp folder" << std::endl;
            return 1;
        }
        tmpdir = scratch.path();
        path = tmpdir + "/run.orv";
        orvgen::Config cfg;
        cfg.events = 1000000;
        cfg.version = 2;
        cfg.checkpoint_every = 10000;
        Clock::time_point t0 = Clock::now();
        if (orvgen::write_run(path, cfg) != 0) return 1;
        std::cout << "generated " << path << " (1000000 events) in " << std::fixed
                  << std::setprecision(2) << seconds_since(t0) << " s" << std::endl;
    }

    unsigned checksum = 0;
    // This pass is not timed; its byte count serves both GB/s figures below, and a negative one
    // means the file could not be read.
    long long bytes = read_floor(path, checksum); // warms the page cache
    if (bytes < 0) {
        std::cout << "Error! cannot read " << path << std::endl;
        return 1;
    }
    AsciiRoot reader(path.c_str());
    if (!reader.is_open()) return 1;

    std::vector<double> floor_s, read_s;
    long long events = 0;
    for (int k = 0; k < repeats; ++k) {
        Clock::time_point t0 = Clock::now();
        read_floor(path, checksum);
        floor_s.push_back(seconds_since(t0));

        // The previous round left the reader at the end of the run; without rewinding, the loop
        // would count no events. It happens before the clock starts.
        reader.rewind();
        t0 = Clock::now();
        long long n = 0;
        while (reader.read_event() == 0) {
            ++n;
            // One value per event is used, from a channel that moves on each time: event 1 takes
            // channel 1, event 256 takes channel 0. Printing the sum keeps the reads from being
            // optimised away.
            checksum += reader.data(static_cast<int>(n & 255));
        }
        read_s.push_back(seconds_since(t0));
        events = n;
    }

    double f = median(floor_s), r = median(read_s);
    std::cout << std::fixed << std::setprecision(3);
    std::cout << "file: " << bytes << " bytes, " << events << " events, " << repeats
              << " runs (checksum " << checksum << ")" << std::endl;
    std::cout << "floor, read() into 1 MiB: median " << f << " s, " << std::setprecision(2)
              << bytes / f / 1e9 << " GB/s" << std::endl;
    std::cout << std::setprecision(3) << "read_event:               median " << r << " s, "
              << std::setprecision(2) << events / r / 1e6 << " M events/s, " << bytes / r / 1e9
              << " GB/s" << std::endl;
    // Two decimals still apply here: 0.24 s against a floor of 0.15 s prints 1.60.
    std::cout << "ratio read_event / floor: " << r / f << " (goal: at most 2)" << std::endl;

    return 0;
}
