#include "AsciiRoot.h"
#include "utils.h"

#include "TCanvas.h"
#include "TH1.h"
#include "TROOT.h"

#include <iomanip>
#include <iostream>

volatile std::sig_atomic_t _A_do_run = 1;

void _A_got_intr(int) {
    _A_do_run = 0;
}

namespace {

enum { kSignal, kElec, kRaw, kRawc, kCmmd0, kCmmd1, kNHisto };

struct SpyHisto {
    const char *name, *title;
    int bins;
    double low, high;
    const char *ytitle;
    bool fixed_range; // the display range is fixed at +-300 ADC counts
};

// Edges as the display has always had them: "hsignal" ends at 255.0, the raw ones at 256.
const SpyHisto kSpy[kNHisto] = {
    {"hsignal", "signal (ADC)", 256, -0.5, 255.0, "ADC", true},
    {"helec", "signal (elec)", 256, -0.5, 255.5, "electrons", true},
    {"hraw", "Raw Data (around 512.)", 256, 0.0, 256.0, "ADC", true},
    {"hrawc", "Raw Data (no commd)", 256, 0.0, 256.0, "ADC", true},
    {"hcmmd0", "Common mode (Chip 0)", 50, -100.0, 100.0, nullptr, false},
    {"hcmmd1", "Common mode (Chip 1)", 50, -100.0, 100.0, nullptr, false},
};

TCanvas *spy_canvas() {
    TCanvas *cnvs = dynamic_cast<TCanvas *>(gROOT->FindObject("cnvs"));
    if (cnvs)
        cnvs->Clear("");
    else
        cnvs = new TCanvas("cnvs", "cnvs", 700, 800);
    cnvs->Divide(2, 3);
    return cnvs;
}

} // namespace

void AsciiRoot::spy_data(bool only_with_hits, int nevt) {
    if (!is_open()) return;
    void (*previous)(int) = std::signal(SIGINT, _A_got_intr);
    _A_do_run = 1;

    TCanvas *cnvs = spy_canvas();
    TH1 *h[kNHisto];
    for (int k = 0; k < kNHisto; ++k) {
        const SpyHisto &s = kSpy[k];
        h[k] = create_h1(s.name, s.title, s.bins, s.low, s.high);
        h[k]->SetXTitle(k < kCmmd0 ? "Channel" : "Common mode");
        if (s.ytitle) h[k]->SetYTitle(s.ytitle);
        if (s.fixed_range) {
            const double scale = k == kElec ? gain() : 1.0;
            h[k]->SetMinimum(-300.0 / scale);
            h[k]->SetMaximum(300.0 / scale);
        }
    }

    int shown = 0;
    for (int e = 0; read_event() == 0 && _A_do_run && shown < nevt; ++e) {
        process_event(true);
        find_clusters(-1);
        if (only_with_hits && empty()) continue;
        for (int c = 0; c < nchan(); ++c) {
            const int chip = c / kChipChan;
            h[kSignal]->SetBinContent(c + 1, _signal[c]);
            h[kElec]->SetBinContent(c + 1, signal(c));
            h[kRaw]->SetBinContent(c + 1, data(c) - 512.0);
            h[kRawc]->SetBinContent(c + 1, data(c) - _ped[c]);
            h[chip == 0 ? kCmmd0 : kCmmd1]->Fill(_signal[c] + get_cmmd(chip));
        }
        for (int k = 0; k < kNHisto; ++k) {
            cnvs->cd(k + 1)->SetTicks(1, 1);
            h[k]->Draw("");
        }
        print_spy_summary(e);
        cnvs->Update();
        ++shown;
    }
    std::cout << std::endl;
    _A_do_run = 1;
    std::signal(SIGINT, previous);
}

void AsciiRoot::print_spy_summary(int e) {
    std::ostream &out = std::cout;
    out << std::setiosflags(std::ios::fixed);
    out << "*** Event " << e << " *****" << std::endl;
    out << "Common Mode:" << std::endl;
    for (int chip = 0; chip < 2; ++chip)
        out << "   Chip " << chip << " " << std::setw(6) << std::setprecision(1) << get_cmmd(chip)
            << " noise: " << get_cnoise(chip) << std::endl;
    out << "Time: " << time() << " ns" << std::endl;
    out << "Signal chan(0) << " << signal(0) << " chan(1) " << signal(1) << std::endl;
    out << "Clusters: " << std::endl;
    for (const Hit &hit : _hits) {
        out << "   chan: " << hit.center() << " sig: " << std::setw(6) << std::setprecision(1)
            << hit.signal() << " left: " << hit.left() << " right: " << hit.right() << std::endl;
        out << '\t' << "channels: " << std::endl;
        for (int j = hit.left(); j <= hit.right(); ++j)
            out << "\t   " << j << " sn: " << _sn[j] << " signal: " << _signal[j]
                << " noise: " << _noise[j] << '\n';
        out << std::endl;
    }
}
