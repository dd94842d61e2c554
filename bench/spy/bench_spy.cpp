// The spy display's cost per shown event: reading, processing and clustering the event,
// drawing the six pads and saving the canvas as a PNG (what a live window's repaint costs, a
// file write included). The floor is the same loop without drawing or saving, measured in the
// same run. Goal: well under 50 ms per event, so that the display keeps up with a live run.
// Usage: bench_spy [events] [repeats]

#include "AsciiRoot.h"
#include "BenchUtil.h"
#include "OrvGen.h"

#include "TCanvas.h"
#include "TROOT.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace bench;

int main(int argc, char **argv) {
    const int events = argc > 1 ? std::atoi(argv[1]) : 50;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 5;
    gROOT->SetBatch(kTRUE);
    bench::ScratchFolder dir("bench_spy");
    const std::string run = dir.path() + "/run.orv", png = dir.path() + "/cnvs.png";
    orvgen::Config cfg;
    cfg.events = events + 10;
    if (orvgen::write_run(run, cfg) != 0) return 1;

    std::vector<double> with, floor;
    std::streambuf *saved = std::cout.rdbuf();
    std::ostringstream sink;
    for (int r = 0; r < repeats; ++r) {
        AsciiRoot plain(run.c_str());
        auto t0 = Clock::now();
        for (int e = 0; e < events && plain.read_event() == 0; ++e) {
            plain.process_event(true);
            plain.find_clusters(-1);
        }
        floor.push_back(seconds_since(t0) / events);

        AsciiRoot reader(run.c_str());
        std::cout.rdbuf(sink.rdbuf()); // the event summaries
        t0 = Clock::now();
        for (int e = 0; e < events; ++e) {
            reader.spy_data(false, 1);
            static_cast<TCanvas *>(gROOT->FindObject("cnvs"))->SaveAs(png.c_str());
        }
        const double t = seconds_since(t0) / events;
        std::cout.rdbuf(saved);
        sink.str("");
        with.push_back(t);
    }
    const double m = median(with), f = median(floor);
    std::printf("spy display, canvas 700 x 800, %d events, median of %d runs (1 of %ld cores used)\n",
                events, repeats, sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("  read, process, cluster (floor): %8.3f ms per event\n", 1e3 * f);
    std::printf("  + draw six pads and save PNG:   %8.3f ms per event (%.0f x the floor)\n", 1e3 * m,
                m / f);
    std::printf("  goal: below 50 ms per event: %s\n", m < 0.050 ? "met" : "NOT met");
    return 0;
}
