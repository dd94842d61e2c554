// Writing the conversion's 100000 x 200 TH2D (about 162 MB of cells) twice, as a conversion
// does (Write(), then TFile::Write() with the object unchanged): the time of each write, how
// its blocks were made (compressed, reused from the first write, all zero), and the peak
// memory of a process that fills and writes it, single-threaded and with the default workers,
// with plain cells and with the cells kept sparse.
//
//   bench_hist2d [OUTDIR] [repeats]

#include "BenchUtil.h"
#include "StoreProbe.h"
#include "store/Compression.h"
#include "store/LargeRecord.h"
#include "store/Workers.h"

#include "TFile.h"
#include "TH2.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using bench::Clock;
using bench::median;

struct Result {
    double fill = 0, first = 0, second = 0, fileMB = 0, peakMB = 0;
    rootlite::LargeRecords::Counts counts[2];
};

rootlite::LargeRecords::Counts counts(const TFile &f) {
    const rootlite::LargeRecords *l = rootlite::testing::WriterProbe::LargeRecordWriter(f);
    return l ? l->LastCounts() : rootlite::LargeRecords::Counts();
}

// One fill and two writes in this process, with the cells plain or kept sparse.
bool once(const std::string &path, bool sparse, Result &r) {
    TFile *f = TFile::Open(path.c_str(), "RECREATE", "", 1);
    if (!f) return false;
    auto t0 = Clock::now();
    auto *h = new TH2D("ADCvsEv_%d", "ADCvsEv_%d", 100000, -0.5, 99999.5, 200, 399.5, 600.5);
    if (sparse) h->KeepSparse();
    // As in a conversion: one entry per event, channel 200's ADC value around 500.
    unsigned x = 12345;
    for (int e = 0; e < 1000000; ++e) {
        x = x * 1664525u + 1013904223u;
        const double adc = 500 + std::floor(((x >> 8) % 4001) / 100.0) - 20;
        h->Fill(e, adc);
    }
    r.fill = bench::seconds_since(t0);
    t0 = Clock::now();
    h->Write();
    r.first = bench::seconds_since(t0);
    r.counts[0] = counts(*f);
    t0 = Clock::now();
    f->Write();
    r.second = bench::seconds_since(t0);
    r.counts[1] = counts(*f);
    f->Close();
    r.fileMB = static_cast<double>(f->GetEND()) / 1e6;
    delete f;
    std::remove(path.c_str());
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    r.peakMB = static_cast<double>(ru.ru_maxrss) / 1024; // kB on Linux
    return true;
}

// Runs once() in a child, so that each configuration's peak memory is its own.
bool inChild(const std::string &path, bool sparse, int workers, Result &r) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        close(fds[0]);
        TFile::SetCompressionWorkers(workers);
        Result mine;
        const bool ok = once(path, sparse, mine);
        const ssize_t n = ok ? write(fds[1], &mine, sizeof mine) : 0;
        _exit(n == static_cast<ssize_t>(sizeof mine) ? 0 : 1);
    }
    close(fds[1]);
    const ssize_t n = read(fds[0], &r, sizeof r);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return n == static_cast<ssize_t>(sizeof r) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void report(const char *label, int workers, std::vector<Result> &runs) {
    std::vector<double> fill, first, second, peak;
    for (const Result &r : runs) {
        fill.push_back(r.fill);
        first.push_back(r.first);
        second.push_back(r.second);
        peak.push_back(r.peakMB);
    }
    const Result &r = runs.front();
    std::printf("%s (%d workers), median of %zu:\n", label, workers, runs.size());
    std::printf("  %-40s %.3f s\n", "booking and 1,000,000 fills", median(fill));
    const char *names[2] = {"first write (Write)", "second write, unchanged (TFile::Write)"};
    const double t[2] = {median(first), median(second)};
    for (int w = 0; w < 2; ++w)
        std::printf("  %-40s %.3f s  blocks: %zu compressed, %zu reused, %zu zero\n", names[w], t[w],
                    r.counts[w].compressed, r.counts[w].reused, r.counts[w].zero);
    std::printf("  peak memory %.0f MB, file %.1f MB\n", median(peak), r.fileMB);
}

} // namespace

int main(int argc, char **argv) {
    const std::string dir = argc > 1 ? argv[1] : "/tmp";
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 3;
    const std::string path = dir + "/bench_hist2d_" + std::to_string(getpid()) + ".root";
    std::printf("TH2D 100000 x 200 (%.0f MB of cells), %s level 1, %d usable CPUs\n",
                100002.0 * 202 * 8 / 1e6, rootlite::CompressionLibrary(), rootlite::UsableCpus());
    const int workers[2] = {0, rootlite::ChooseWorkers(rootlite::UsableCpus(), -1, nullptr)};
    const char *labels[2][2] = {{"plain cells, single-threaded", "plain cells, default"},
                                {"cells kept sparse (as a conversion keeps them), single-threaded",
                                 "cells kept sparse, default"}};
    for (int sparse = 0; sparse < 2; ++sparse)
        for (int c = 0; c < 2; ++c) {
            std::vector<Result> runs(static_cast<size_t>(repeats));
            for (Result &r : runs)
                if (!inChild(path, sparse != 0, workers[c], r)) {
                    std::fprintf(stderr, "bench_hist2d: the write failed\n");
                    return 1;
                }
            report(labels[sparse][c], workers[c], runs);
        }
    return 0;
}
