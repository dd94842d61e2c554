// Writing the conversion's 100000 x 200 TH2D (about 162 MB of cells): time per write and the
// process's peak memory, which shows that the object is streamed through the compressor
// without a second full-size buffer. Usage: bench_hist2d [OUTDIR] [repeats]

#include "TFile.h"
#include "TH2.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

long peak_rss_mb() {
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss / 1024; // kB on Linux
}

} // namespace

int main(int argc, char **argv) {
    const std::string dir = argc > 1 ? argv[1] : "/tmp";
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 3;
    const std::string path = dir + "/bench_hist2d_" + std::to_string(getpid()) + ".root";

    std::vector<double> times, sizes;
    for (int r = 0; r < repeats; ++r) {
        TFile *f = TFile::Open(path.c_str(), "RECREATE", "", 1);
        if (!f) return 1;
        auto *h = new TH2D("ADCvsEv_%d", "ADCvsEv_%d", 100000, -0.5, 99999.5, 200, 399.5, 600.5);
        // As in a conversion: one entry per event, channel 200's ADC value around 500.
        unsigned x = 12345;
        for (int e = 0; e < 1000000; ++e) {
            x = x * 1664525u + 1013904223u;
            const double adc = 500 + std::floor(((x >> 8) % 4001) / 100.0) - 20;
            h->Fill(e, adc);
        }
        const auto t0 = std::chrono::steady_clock::now();
        h->Write();
        times.push_back(seconds_since(t0));
        f->Close();
        sizes.push_back(static_cast<double>(f->GetEND()));
        delete f;
    }
    std::remove(path.c_str());
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    std::printf("TH2D 100000 x 200 (%.0f MB of cells), zlib level 1\n", 100002.0 * 202 * 8 / 1e6);
    std::printf("  write, median of %d: %.3f s (%.0f MB/s of cells)\n", repeats, median,
                100002.0 * 202 * 8 / 1e6 / median);
    std::printf("  file size: %.1f MB\n", sizes.back() / 1e6);
    std::printf("  peak memory of the process: %ld MB\n", peak_rss_mb());
    return 0;
}
