// Events per second of the analysis loop, read_event + process_event(true) +
// find_clusters(-1), on a 1,000,000-event version-2 run, beside read_event alone, both from
// the page cache, median of several runs.
//
//   bench_analysis [run.orv] [repeats]   without a file, one is generated in a temp folder
//                                        and its true pedestals are loaded

#include "AsciiRoot.h"
#include "OrvGen.h"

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
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

int remove_entry(const char *p, const struct stat *, int, struct FTW *) {
    return std::remove(p);
}

} // namespace

int main(int argc, char **argv) {
    std::string path, ped_file, tmpdir;
    int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    if (argc > 1) {
        path = argv[1];
    } else {
        const char *base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/bench_analysis-XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (!mkdtemp(buf.data())) {
            std::cout << "Error! cannot make a temp folder" << std::endl;
            return 1;
        }
        tmpdir = buf.data();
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

    AsciiRoot reader(path.c_str(), ped_file.empty() ? nullptr : ped_file.c_str());
    if (!reader.is_open()) return 1;
    while (reader.read_event() == 0) {
    } // warms the page cache
    reader.rewind();

    std::vector<double> read_s, loop_s;
    long long events = 0, clusters = 0;
    double checksum = 0.0;
    for (int k = 0; k < repeats; ++k) {
        reader.rewind();
        Clock::time_point t0 = Clock::now();
        long long n = 0;
        while (reader.read_event() == 0) {
            ++n;
            checksum += reader.data(static_cast<int>(n & 255));
        }
        read_s.push_back(seconds_since(t0));

        reader.rewind();
        t0 = Clock::now();
        n = 0;
        long long found = 0;
        while (reader.read_event() == 0) {
            reader.process_event(true);
            reader.find_clusters(-1);
            ++n;
            for (auto it = reader.begin(); it != reader.end(); ++it) {
                ++found;
                checksum += it->signal();
            }
        }
        loop_s.push_back(seconds_since(t0));
        events = n;
        clusters = found;
    }

    double r = median(read_s), l = median(loop_s);
    std::cout << std::fixed << std::setprecision(3);
    std::cout << events << " events, " << clusters << " clusters found, " << repeats
              << " runs (checksum " << std::setprecision(0) << checksum << ")" << std::endl;
    std::cout << std::setprecision(3) << "read_event alone:                  median " << r << " s, "
              << std::setprecision(2) << events / r / 1e6 << " M events/s" << std::endl;
    std::cout << std::setprecision(3) << "read + process(true) + clusters:   median " << l << " s, "
              << std::setprecision(2) << events / l / 1e6 << " M events/s, " << std::setprecision(3)
              << (l - r) / events * 1e9 << " ns/event beyond reading" << std::endl;

    if (!tmpdir.empty()) nftw(tmpdir.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    return 0;
}
