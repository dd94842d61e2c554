// run_summary RUN.orv OUT.root: reads every event of a run, histograms channel 0's raw ADC
// value and writes the histogram to a ROOT file. Built against the installed library:
//   with CMake       see CMakeLists.txt beside this file
//   with pkg-config  c++ -std=c++17 run_summary.cpp $(pkg-config --cflags --libs quindle)
#include "AsciiRoot.h"
#include "QuindleVersion.h"
#include "TFile.h"
#include "TH1D.h"

#include <cstdio>

// A program that needs a newer library says so when it is compiled, not when it runs.
#if QUINDLE_VERSION_CODE < QUINDLE_VERSION_OF(1, 0, 0)
#error "run_summary needs Quindle 1.0 or newer"
#endif

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: run_summary RUN.orv OUT.root\n");
        return 2;
    }
    AsciiRoot run(argv[1]); // no pedestal or gain file: raw values are all we need
    if (!run.is_open()) return 1;
    TFile *out = TFile::Open(argv[2], "RECREATE");
    if (!out) return 1;
    // Made after the file was opened, so the file owns it and writes it.
    TH1D *adc = new TH1D("adc_ch0", "Channel 0;ADC counts;Events", 1024, -0.5, 1023.5);
    int events = 0;
    while (run.read_event() == 0) {
        adc->Fill(run.data(0));
        ++events;
    }
    std::printf("Quindle %s: %d events, channel 0 at %.1f ADC counts on average\n",
                QUINDLE_VERSION, events, adc->GetMean());
    out->Write();
    out->Close();
    delete out;
    return events > 0 ? 0 : 1;
}
