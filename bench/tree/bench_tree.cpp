// Filling and writing 1,000,000 EventInfo-like entries (an int, 256 unsigned shorts, two
// doubles), beside the floor measured in the same run: compressing the very same basket
// bytes with zlib level 1 and nothing else. Usage: bench_tree [OUTDIR] [entries] [repeats]

#include "BenchUtil.h"
#include "RootFileReader.h"

#include "TFile.h"
#include "TTree.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using bench::Clock;
using bench::median;
double since(Clock::time_point t0) {
    return bench::seconds_since(t0);
}

// Returns the seconds from the first fill to the closed file; opening the file and booking the
// branches are left out.
double fillAndWrite(const std::string &path, long entries, int compress) {
    TFile *f = TFile::Open(path.c_str(), "RECREATE", "", compress);
    if (!f) std::exit(1);
    int n = 0;
    double tdc = 0, temp = 0;
    std::vector<unsigned short> adc(256);
    auto *t = new TTree("EventInfo", "EventInfo", 99);
    // The branches keep the addresses of these locals, so the loop changes them in place and each
    // Fill() takes their current values.
    t->Branch("n", &n, 32000, 99);
    t->Branch("ADC", &adc, 32000, 99);
    t->Branch("TDCTime", &tdc, 32000, 99);
    t->Branch("Temp", &temp, 32000, 99);
    // The same start value in every call gives identical entries, so the compressed, uncompressed
    // and /dev/null timings differ only in what happens to the baskets.
    unsigned x = 1;
    const auto t0 = Clock::now();
    for (long e = 0; e < entries; ++e) {
        n = static_cast<int>(e + 1);
        for (int c = 0; c < 256; ++c) {
            // pedestal-like values with noise, as a run holds them
            x = x * 1664525u + 1013904223u;
            // Values run from 480 to 526: channel 45 has a base of 485 and the top bits of x add 0
            // to 7.
            adc[c] = static_cast<unsigned short>(480 + c % 40 + ((x >> 24) & 7));
        }
        // A remainder of 1234 gives 12.34; the range is 0 to 49.99.
        tdc = (x >> 8) % 5000 * 0.01;
        temp = 22.0 + (x & 15) * 0.12;
        t->Fill();
    }
    // Write() and Close() stay inside the timing because the last, partly filled baskets only
    // reach the file here.
    f->Write();
    f->Close();
    const double s = since(t0);
    delete f;
    return s;
}

// Compresses each basket payload of the file again, alone.
double compressFloor(const std::string &path) {
    rootread::File r;
    if (!r.Open(path)) std::exit(1);
    std::vector<rootread::Key> records;
    std::string err;
    r.Records(records, err);
    std::vector<std::vector<uint8_t>> payloads;
    for (const auto &k : records) {
        // Other records, such as the tree's own header, are not basket data and would inflate the
        // floor.
        if (k.className != "TBasket") continue;
        payloads.emplace_back();
        r.Payload(k, payloads.back(), err);
    }
    // All payloads are in memory by now, so reading the file stays out of the compression time.
    return bench::zlib_floor(payloads);
}

} // namespace

int main(int argc, char **argv) {
    const std::string dir = argc > 1 ? argv[1] : "/tmp";
    const long entries = argc > 2 ? std::atol(argv[2]) : 1000000;
    const int repeats = argc > 3 ? std::atoi(argv[3]) : 5;
    const std::string path = dir + "/bench_tree_" + std::to_string(getpid()) + ".root";
    std::vector<double> zipped, raw, floor, fill;
    for (int r = 0; r < repeats; ++r) {
        fill.push_back(fillAndWrite("/dev/null", entries, 0));
        raw.push_back(fillAndWrite(path, entries, 0));
        zipped.push_back(fillAndWrite(path, entries, 1));
        // Must follow the level 1 write, which has just replaced the uncompressed file at the same
        // path: the floor then uses that file's baskets.
        floor.push_back(compressFloor(path));
    }
    std::remove(path.c_str());
    const double z = median(zipped), u = median(raw), fl = median(floor), fo = median(fill);
    std::printf(
        "EventInfo tree, %ld entries (int, 256 x unsigned short, 2 x double), median of %d\n",
        entries, repeats);
    std::printf("  fill + write, zlib level 1 : %.3f s  %.2f M entries/s\n", z, entries / z / 1e6);
    std::printf("  fill + write, uncompressed : %.3f s  %.2f M entries/s\n", u, entries / u / 1e6);
    // 0.5 s for 1,000,000 entries prints as 500 ns.
    std::printf("  fill alone (baskets to /dev/null, uncompressed): %.0f ns per entry\n",
                fo / entries * 1e9);
    std::printf("  floor: zlib level 1 on the same basket bytes alone: %.3f s\n", fl);
    // The numerator also holds filling and file output, so 3 s against 2 s of compression gives
    // 1.50.
    std::printf("  ratio to the floor: %.2f\n", z / fl);
    return 0;
}
