// compute_pedestals(-1, true) on a generated 100,000-event pedestal run: seconds in all, the
// seconds of one Gaussian fit (the 256 per-channel fits timed again on the run's own
// projections) and of one pass (what remains of the total, shared by the two passes), beside
// the floor of reading the run alone with read_event. Medians of several runs from the page
// cache; the computation is single-threaded whatever the core count.
//
//   bench_pedestals [repeats]

#include "AsciiRoot.h"
#include "BenchUtil.h"
#include "OrvGen.h"

#include "TF1.h"
#include "TH1.h"
#include "TH2.h"

#include <algorithm>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using bench::Clock;
using bench::median;
using bench::seconds_since;

namespace {

// The per-channel fit of compute_pedestals, on the projections of its raw-data histogram.
double time_fits(TH2D *raw, int nchan) {
    const auto t0 = Clock::now();
    for (int c = 0; c < nchan; ++c) {
        TF1 *g1 = new TF1("g1", "gaus", 0, 1);
        TH1D *proj = raw->ProjectionY("__hx__", c + 1, c + 1);
        const double mean = proj->GetMean(), rms = proj->GetRMS();
        g1->SetParameters(proj->GetSumOfWeights(), mean, rms);
        g1->SetRange(mean - 2.5 * rms, mean + 2.5 * rms);
        proj->Fit("g1", "q0wr");
        delete proj;
        delete g1;
    }
    return seconds_since(t0);
}

} // namespace

int main(int argc, char **argv) {
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    bench::ScratchFolder scratch("bench_pedestals");
    if (!scratch.ok()) {
        std::cout << "Error! cannot make a temp folder" << std::endl;
        return 1;
    }
    const std::string path = scratch.path() + "/run.orv";
    orvgen::Config cfg;
    cfg.events = 100000;
    cfg.cluster_rate = 0.0;
    if (orvgen::write_run(path, cfg) != 0) return 1;
    unsigned checksum = 0;
    bench::read_floor(path, checksum); // into the page cache

    std::ostringstream sink;
    std::streambuf *out = std::cout.rdbuf(sink.rdbuf()); // the reader's and progress lines
    AsciiRoot reader(path.c_str());
    std::cout.rdbuf(out);
    if (!reader.is_open()) return 1;
    reader.set_verbose(false);

    std::vector<double> read_s, total_s, fit_s;
    long long events = 0;
    for (int k = 0; k < repeats; ++k) {
        reader.rewind();
        auto t0 = Clock::now();
        long long n = 0;
        while (reader.read_event() == 0)
            checksum += reader.data(static_cast<int>(++n & 255));
        read_s.push_back(seconds_since(t0));
        events = n;
        reader.rewind();

        std::cout.rdbuf(sink.rdbuf());
        t0 = Clock::now();
        TH2D *raw = reader.compute_pedestals(-1, true);
        total_s.push_back(seconds_since(t0));
        std::cout.rdbuf(out);
        sink.str("");
        fit_s.push_back(time_fits(raw, reader.nchan()) / reader.nchan());
    }
    const double r = median(read_s), t = median(total_s), f = median(fit_s);
    const double pass = (t - f * reader.nchan()) / 2;
    std::cout << std::fixed << std::setprecision(4);
    std::cout << "run: " << events << " events, " << reader.nchan() << " channels, " << repeats
              << " runs (checksum " << checksum << ")" << std::endl;
    std::cout << "floor, read_event alone:   median " << r << " s" << std::endl;
    std::cout << "compute_pedestals in all:  median " << t << " s" << std::endl;
    std::cout << "one fit (of " << reader.nchan() << "):          median " << std::setprecision(6)
              << f << " s, " << std::setprecision(4) << f * reader.nchan() << " s for all"
              << std::endl;
    std::cout << "one pass (derived):        " << pass << " s, " << pass / r << " x reading alone"
              << std::endl;
    return 0;
}
