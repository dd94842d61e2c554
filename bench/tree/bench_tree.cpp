// Filling and writing 1,000,000 EventInfo-like entries (an int, 256 unsigned shorts, two
// doubles), beside the floor measured in the same run: compressing the very same basket bytes
// at level 1 with the file's own compressor and nothing else, like with like: on one thread for
// the tree written on one, on as many threads as the tree's workers for the default.
// Usage: bench_tree [OUTDIR] [entries] [repeats]

#include "BenchUtil.h"
#include "RootFileReader.h"
#include "store/Compression.h"
#include "store/Workers.h"

#include "TFile.h"
#include "TTree.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using bench::Clock;
using bench::median;
double since(Clock::time_point t0) {
    return bench::seconds_since(t0);
}

// workers: compression threads (-1: the default count).
double fillAndWrite(const std::string &path, long entries, int compress, int workers = 0) {
    TFile::SetCompressionWorkers(workers);
    TFile *f = TFile::Open(path.c_str(), "RECREATE", "", compress);
    TFile::SetCompressionWorkers(-1);
    if (!f) std::exit(1);
    int n = 0;
    double tdc = 0, temp = 0;
    std::vector<unsigned short> adc(256);
    auto *t = new TTree("EventInfo", "EventInfo", 99);
    t->Branch("n", &n, 32000, 99);
    t->Branch("ADC", &adc, 32000, 99);
    t->Branch("TDCTime", &tdc, 32000, 99);
    t->Branch("Temp", &temp, 32000, 99);
    unsigned x = 1;
    const auto t0 = Clock::now();
    for (long e = 0; e < entries; ++e) {
        n = static_cast<int>(e + 1);
        for (int c = 0; c < 256; ++c) {
            // pedestal-like values with noise, as a run holds them
            x = x * 1664525u + 1013904223u;
            adc[c] = static_cast<unsigned short>(480 + c % 40 + ((x >> 24) & 7));
        }
        tdc = (x >> 8) % 5000 * 0.01;
        temp = 22.0 + (x & 15) * 0.12;
        t->Fill();
    }
    f->Write();
    f->Close();
    const double s = since(t0);
    delete f;
    return s;
}

// The basket payloads of the file, uncompressed.
std::vector<std::vector<uint8_t>> basketsOf(const std::string &path) {
    rootread::File r;
    if (!r.Open(path)) std::exit(1);
    std::vector<rootread::Key> records;
    std::string err;
    r.Records(records, err);
    std::vector<std::vector<uint8_t>> payloads;
    for (const auto &k : records) {
        if (k.className != "TBasket") continue;
        payloads.emplace_back();
        r.Payload(k, payloads.back(), err);
    }
    return payloads;
}

// Compresses the payloads again with the file's compressor at level 1, alone, on threads
// threads (every one takes each threads-th payload); the seconds taken.
double compressFloor(const std::vector<std::vector<uint8_t>> &payloads, int threads) {
    const auto t0 = Clock::now();
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&payloads, t, threads] {
            auto c = rootlite::MakeCompressor(1);
            std::vector<uint8_t> out;
            for (size_t i = static_cast<size_t>(t); i < payloads.size(); i += static_cast<size_t>(threads)) {
                out.resize(payloads[i].size());
                rootlite::CompressInto(payloads[i].data(), payloads[i].size(), *c, out.data(), out.size());
            }
        });
    for (std::thread &th : pool)
        th.join();
    return since(t0);
}

} // namespace

int main(int argc, char **argv) {
    const std::string dir = argc > 1 ? argv[1] : "/tmp";
    const long entries = argc > 2 ? std::atol(argv[2]) : 1000000;
    const int repeats = argc > 3 ? std::atoi(argv[3]) : 5;
    const std::string path = dir + "/bench_tree_" + std::to_string(getpid()) + ".root";
    const int workers = rootlite::CompressionWorkers();
    const int threads = std::max(1, workers);
    std::vector<double> zipped, zippedN, raw, floor, floorN, fill;
    for (int r = 0; r < repeats; ++r) {
        fill.push_back(fillAndWrite("/dev/null", entries, 0));
        raw.push_back(fillAndWrite(path, entries, 0));
        zippedN.push_back(fillAndWrite(path, entries, 1, -1));
        zipped.push_back(fillAndWrite(path, entries, 1));
        const auto baskets = basketsOf(path);
        floor.push_back(compressFloor(baskets, 1));
        floorN.push_back(compressFloor(baskets, threads));
    }
    std::remove(path.c_str());
    const double z = median(zipped), zn = median(zippedN), u = median(raw), fl = median(floor),
                 fln = median(floorN), fo = median(fill);
    const char *lib = rootlite::CompressionLibrary();
    std::printf("EventInfo tree, %ld entries (int, 256 x unsigned short, 2 x double), compressor "
                "%s level 1, %d CPUs usable, median of %d\n",
                entries, lib, rootlite::UsableCpus(), repeats);
    std::printf("  fill + write, one thread     : %.3f s  %.2f M entries/s\n", z, entries / z / 1e6);
    std::printf("  fill + write, %2d workers     : %.3f s  %.2f M entries/s\n", workers, zn,
                entries / zn / 1e6);
    std::printf("  fill + write, uncompressed   : %.3f s  %.2f M entries/s\n", u, entries / u / 1e6);
    std::printf("  fill alone (baskets to /dev/null, uncompressed): %.0f ns per entry\n",
                fo / entries * 1e9);
    std::printf("  floor: %s on the same basket bytes alone: %.3f s on one thread, %.3f s on %d\n",
                lib, fl, fln, threads);
    std::printf("  ratio to the floor: one thread %.2f, %d workers %.2f (against the floor on %d)\n",
                z / fl, workers, zn / fln, threads);
    return 0;
}
