// Makes the documentation's pictures from generated runs: the spy display of a physics run
// (spy_display.png) and the pedestals and noise computed from a pedestal run
// (pedestals_noise.png). Usage: quindle_pictures OUTDIR
// docs/images holds the pictures this program made; run it again after a change to the
// drawing and look at them before replacing the copies.

#include "AsciiRoot.h"
#include "OrvGen.h"

#include "TCanvas.h"
#include "TH1.h"
#include "TROOT.h"

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: quindle_pictures OUTDIR\n");
        return 2;
    }
    gROOT->SetBatch(kTRUE);
    const std::string out = argv[1];
    std::ostringstream quiet; // the readers' and the display's text
    std::streambuf *saved = std::cout.rdbuf(quiet.rdbuf());

    orvgen::Config physics;
    physics.seed = 11;
    physics.events = 200;
    physics.cluster_rate = 1.5;
    const std::string run = out + "/physics.orv";
    orvgen::Config pedestal = physics;
    pedestal.cluster_rate = 0;
    pedestal.events = 2000;
    const std::string pedrun = out + "/pedestal.orv";
    if (orvgen::write_run(run, physics) != 0 || orvgen::write_run(pedrun, pedestal) != 0) return 1;

    {
        // Pedestals and noise from the pedestal run, then the physics run shown with them.
        AsciiRoot ped(pedrun.c_str());
        ped.compute_pedestals(-1, true);
        ped.save_pedestals((out + "/pedestals.txt").c_str());
        TCanvas *pn = new TCanvas("pedestals_noise", "Pedestals and noise", 700, 600);
        pn->Divide(1, 2);
        pn->cd(1);
        ped.show_pedestals()->Draw();
        pn->cd(2);
        ped.show_noise()->Draw();
        pn->SaveAs((out + "/pedestals_noise.png").c_str());
    }
    AsciiRoot reader(run.c_str(), (out + "/pedestals.txt").c_str());
    reader.spy_data(true, 3);
    std::cout.rdbuf(saved);
    auto *spy = dynamic_cast<TCanvas *>(gROOT->FindObject("cnvs"));
    if (!spy) return 1;
    spy->SaveAs((out + "/spy_display.png").c_str());
    std::remove(run.c_str());
    std::remove(pedrun.c_str());
    return 0;
}
