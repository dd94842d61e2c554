// Makes the documentation's pictures from generated runs: the spy display of a physics run
// (spy_display.png) and the pedestals and noise computed from a pedestal run
// (pedestals_noise.png); and, for the picture beside JSROOT, two histograms drawn here
// (cairo_pair.png) and written in a canvas to pair.root for JSROOT to draw.
// Usage: quindle_pictures OUTDIR
//        quindle_pictures --side-by-side LEFT.png RIGHT.png OUT.png   (joins two pictures)
// devtools/pictures/make_pictures.sh makes all three of docs/images with it; run that again
// after a change to the drawing and look at them before replacing the copies.

#include "AsciiRoot.h"
#include "OrvGen.h"

#include "TCanvas.h"
#include "TFile.h"
#include "TH1.h"
#include "TH2.h"
#include "TROOT.h"

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <random>
#include <sstream>
#include <string>

namespace {

// LEFT and RIGHT side by side on white, tops aligned.
int side_by_side(const char *left, const char *right, const char *out) {
    cairo_surface_t *a = cairo_image_surface_create_from_png(left);
    cairo_surface_t *b = cairo_image_surface_create_from_png(right);
    int status = 1;
    if (cairo_surface_status(a) == CAIRO_STATUS_SUCCESS &&
        cairo_surface_status(b) == CAIRO_STATUS_SUCCESS) {
        const int wa = cairo_image_surface_get_width(a), ha = cairo_image_surface_get_height(a);
        const int wb = cairo_image_surface_get_width(b), hb = cairo_image_surface_get_height(b);
        cairo_surface_t *o =
            cairo_image_surface_create(CAIRO_FORMAT_RGB24, wa + wb, std::max(ha, hb));
        cairo_t *cr = cairo_create(o);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_source_surface(cr, a, 0, 0);
        cairo_paint(cr);
        cairo_set_source_surface(cr, b, wa, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        // Written beside its name and renamed when complete.
        const std::string part = std::string(out) + ".part";
        if (cairo_surface_write_to_png(o, part.c_str()) == CAIRO_STATUS_SUCCESS &&
            std::rename(part.c_str(), out) == 0)
            status = 0;
        else
            std::remove(part.c_str());
        cairo_surface_destroy(o);
    }
    if (status != 0)
        std::fprintf(stderr, "quindle_pictures: could not join %s and %s into %s\n", left, right,
                     out);
    cairo_surface_destroy(a);
    cairo_surface_destroy(b);
    return status;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 5 && std::strcmp(argv[1], "--side-by-side") == 0)
        return side_by_side(argv[2], argv[3], argv[4]);
    if (argc != 2) {
        std::fprintf(stderr, "usage: quindle_pictures OUTDIR\n"
                             "       quindle_pictures --side-by-side LEFT.png RIGHT.png OUT.png\n");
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
        // A per-channel plot's statistics (the mean channel number) say nothing, and their box
        // would cover the last channels, a noisy strip among them.
        pn->cd(1);
        TH1 *peds = ped.show_pedestals();
        peds->SetStats(false);
        peds->Draw();
        pn->cd(2);
        TH1 *noise = ped.show_noise();
        noise->SetStats(false);
        noise->Draw();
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

    // A Gaussian and two Gaussians in a plane, drawn here and, from pair.root, by JSROOT.
    std::mt19937_64 rng(5);
    std::normal_distribution<double> gauss;
    auto *h1 = new TH1D("h1", "A Gaussian;x;entries", 100, -4, 4);
    auto *h2 = new TH2D("h2", "Two Gaussians;x;y", 40, -4, 4, 40, -4, 4);
    for (int i = 0; i < 10000; ++i) {
        h1->Fill(gauss(rng));
        const double x = gauss(rng);
        h2->Fill(x, gauss(rng));
    }
    auto *pair = new TCanvas("pair", "rootlite and JSROOT", 500, 700);
    pair->Divide(1, 2);
    pair->cd(1);
    h1->Draw();
    pair->cd(2);
    h2->Draw("colz");
    pair->SaveAs((out + "/cairo_pair.png").c_str());
    TFile *f = TFile::Open((out + "/pair.root").c_str(), "RECREATE");
    if (!f || pair->Write() <= 0) return 1;
    f->Close();
    delete f;
    return 0;
}
