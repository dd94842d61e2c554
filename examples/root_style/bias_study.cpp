// bias_study OUT_DIR PEDESTAL_RUN.orv SOURCE_RUN.orv [PEDESTAL_RUN.orv SOURCE_RUN.orv ...]
//
// A bias scan of a strip detector, as a physicist writes it with ROOT: one pedestal run and
// one source run at each bias voltage (the voltage is in the source run's header text,
// "bias 150 V").
//   1. Each pedestal run gives the strips' pedestals and noise (AsciiRoot, as lab_workflow).
//   2. Each source run is read with its pedestals; its clusters go into OUT_DIR/run_<V>V.root,
//      a tree "Clusters" with the run's bias and mean noise beside each cluster's charge.
//   3. The runs' files are read back as one TChain; for each bias the cluster charge is
//      histogrammed with TTree::Draw and fitted with a Landau convolved with a Gaussian,
//      written as a TF1 from a C++ function: most probable value, Landau width, Gaussian
//      width, and the signal-to-noise ratio MPV / noise.
//   4. Noise, most probable value and S/N against the bias as graphs; everything into
//      OUT_DIR/bias_study.root and the pictures into the pages of OUT_DIR/bias_study.pdf.
// One line per run on standard output: "bias V noise N mpv M width W sigma G sn S".
//
// Against ROOT and the installed library, unchanged:
//   g++ bias_study.cpp $(root-config --cflags --libs) -lAsciiRoot -o bias_study

#include "AsciiRoot.h"
#include "TCanvas.h"
#include "TChain.h"
#include "TF1.h"
#include "TFile.h"
#include "TGraphErrors.h"
#include "TH1.h"
#include "TLatex.h"
#include "TLegend.h"
#include "TMath.h"
#include "TROOT.h"
#include "TString.h"
#include "TStyle.h"
#include "TTree.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// Landau of most probable value par[1] and width par[0] convolved with a Gaussian of width
// par[3], par[2] entries per unit of x. TMath::Landau's location lies 0.22278 widths above
// the peak; the convolution is a midpoint sum over +-5 Gaussian widths.
double landau_gauss(double *x, double *par) {
    const double width = par[0], mpv = par[1], area = par[2], sigma = par[3];
    if (width <= 0 || sigma <= 0) return 0;
    const double location = mpv + 0.22278298 * width;
    const int steps = 100;
    const double lo = x[0] - 5 * sigma, step = 10 * sigma / steps;
    double sum = 0;
    for (int i = 0; i < steps; ++i) {
        const double t = lo + (i + 0.5) * step;
        sum += TMath::Landau(t, location, width, kTRUE) * TMath::Gaus(x[0], t, sigma, kTRUE);
    }
    return area * sum * step;
}

// The bias voltage from the data file's header text (80 bytes after the run's start time,
// its type and 4 unused bytes): "...;bias 150 V".
bool bias_of(const char *run, double &bias) {
    std::ifstream in(run, std::ios::binary);
    char text[81] = {};
    in.seekg(16);
    if (!in.read(text, 80)) return false;
    const char *b = std::strstr(text, "bias ");
    if (!b) return false;
    char *end = nullptr;
    bias = std::strtod(b + 5, &end);
    return end != b + 5;
}

struct RunResult {
    double bias, noise, mpv, mpv_err, width, sigma, sn;
};

// Steps 1 and 2 for one pair of runs; false (with a message) when a run cannot be used.
bool convert_pair(const char *pedestal_run, const char *source_run, const std::string &out_dir,
                  double &bias) {
    if (!bias_of(source_run, bias)) {
        std::fprintf(stderr, "bias_study: no \"bias V\" in the header of %s\n", source_run);
        return false;
    }
    const std::string tag = Form("%gV", bias);
    const std::string pedestal_file = out_dir + "/pedestals_" + tag + ".txt";
    {
        AsciiRoot peds(pedestal_run);
        if (!peds.is_open()) return false;
        peds.compute_pedestals(-1, true);
        peds.save_pedestals(pedestal_file.c_str());
    }
    AsciiRoot run(source_run, pedestal_file.c_str(), nullptr);
    if (!run.is_open()) return false;
    // The run's noise: the mean over the strips the pedestal file leaves in (noise above 0
    // and up to 20 ADC counts).
    double noise = 0;
    int strips = 0;
    for (int c = 0; c < run.nchan(); ++c)
        if (run.noise(c) > 0 && run.noise(c) <= 20) {
            noise += run.noise(c);
            ++strips;
        }
    noise = strips ? noise / strips : 0;

    TFile *out = TFile::Open((out_dir + "/run_" + tag + ".root").c_str(), "RECREATE");
    if (!out) return false;
    double charge = 0;
    int size = 0;
    TTree *tree = new TTree("Clusters", "One entry per cluster");
    tree->Branch("bias", &bias);
    tree->Branch("noise", &noise);
    tree->Branch("charge", &charge);
    tree->Branch("size", &size);
    while (run.read_event() == 0) {
        run.process_event(true);
        run.find_clusters(-1);
        for (const Hit &h : run) {
            charge = h.signal();
            size = h.right() - h.left() + 1;
            tree->Fill();
        }
    }
    out->Write();
    out->Close();
    delete out;
    return true;
}

// Step 3 for one bias: the charge histogram from the chain, and its fit.
RunResult fit_bias(TChain &chain, double bias, TH1 *&hist, TF1 *&fit) {
    const std::string tag = Form("%g", bias);
    chain.Draw(Form("charge>>charge_%sV(120,0,360)", tag.c_str()), Form("bias==%s", tag.c_str()),
               "goff");
    hist = static_cast<TH1 *>(gROOT->FindObject(Form("charge_%sV", tag.c_str())));
    hist->SetTitle(Form("Cluster charge at %s V;Cluster charge [ADC counts];Clusters", tag.c_str()));
    chain.Draw(Form("noise>>noise_%sV(400,0,20)", tag.c_str()), Form("bias==%s", tag.c_str()),
               "goff");
    TH1 *noise = static_cast<TH1 *>(gROOT->FindObject(Form("noise_%sV", tag.c_str())));

    fit = new TF1(Form("langaus_%sV", tag.c_str()), landau_gauss, 20, 360, 4);
    fit->SetParNames("Width", "MPV", "Area", "GSigma");
    const double peak = hist->GetBinCenter(hist->GetMaximumBin());
    fit->SetParameters(8, peak, hist->GetEntries() * hist->GetBinWidth(1), 5);
    fit->SetParLimits(0, 0.5, 50);
    fit->SetParLimits(3, 0.5, 50);
    fit->SetLineColor(2); // red
    hist->Fit(fit, "RQ");

    RunResult r;
    r.bias = bias;
    r.noise = noise->GetMean();
    r.width = fit->GetParameter(0);
    r.mpv = fit->GetParameter(1);
    r.mpv_err = fit->GetParError(1);
    r.sigma = fit->GetParameter(3);
    r.sn = r.noise > 0 ? r.mpv / r.noise : 0;
    return r;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 4 || (argc - 2) % 2 != 0) {
        std::fprintf(stderr, "usage: bias_study OUT_DIR PEDESTAL_RUN.orv SOURCE_RUN.orv "
                             "[PEDESTAL_RUN.orv SOURCE_RUN.orv ...]\n");
        return 2;
    }
    const std::string out_dir = argv[1];
    std::vector<double> biases;
    for (int i = 2; i + 1 < argc; i += 2) {
        double bias = 0;
        if (!convert_pair(argv[i], argv[i + 1], out_dir, bias)) return 1;
        biases.push_back(bias);
    }

    // Step 3: the series read as one chain.
    TChain chain("Clusters");
    if (chain.Add((out_dir + "/run_*V.root").c_str()) == 0) {
        std::fprintf(stderr, "bias_study: no run files in %s\n", out_dir.c_str());
        return 1;
    }
    TFile *out = TFile::Open((out_dir + "/bias_study.root").c_str(), "RECREATE");
    if (!out) return 1;
    gStyle->SetOptFit(1111);
    const int n = static_cast<int>(biases.size());
    TGraphErrors *noise = new TGraphErrors(n);
    TGraphErrors *mpv = new TGraphErrors(n);
    TGraphErrors *sn = new TGraphErrors(n);
    noise->SetNameTitle("noise_vs_bias", "Mean strip noise;Bias voltage [V];Noise [ADC counts]");
    mpv->SetNameTitle("mpv_vs_bias", "Most probable cluster charge;Bias voltage [V];MPV [ADC counts]");
    sn->SetNameTitle("sn_vs_bias", "Signal to noise;Bias voltage [V];MPV / noise");
    const std::string pdf = out_dir + "/bias_study.pdf";
    TCanvas canvas("study", "Bias scan", 800, 600);
    for (int i = 0; i < n; ++i) {
        TH1 *hist = nullptr;
        TF1 *fit = nullptr;
        const RunResult r = fit_bias(chain, biases[i], hist, fit);
        std::printf("bias %g noise %.4f mpv %.3f width %.3f sigma %.3f sn %.3f\n", r.bias, r.noise,
                    r.mpv, r.width, r.sigma, r.sn);
        noise->SetPoint(i, r.bias, r.noise);
        mpv->SetPoint(i, r.bias, r.mpv);
        mpv->SetPointError(i, 0, r.mpv_err);
        sn->SetPoint(i, r.bias, r.sn);
        hist->SetDirectory(out);
        fit->Write();
        canvas.cd();
        hist->Draw();
        TLatex label;
        label.SetTextSize(0.04);
        label.DrawLatexNDC(0.5, 0.5, Form("MPV = %.1f ADC, S/N = %.1f", r.mpv, r.sn));
        canvas.Print((pdf + (i == 0 ? "(" : "")).c_str());
    }
    // Step 4: the series against the bias.
    for (TGraphErrors *g : {noise, mpv, sn}) {
        canvas.Clear();
        g->SetMarkerStyle(20);
        g->SetMarkerColor(4); // blue
        g->SetLineColor(4);
        g->Draw("ALP");
        canvas.Print((pdf + (g == sn ? ")" : "")).c_str());
        g->Write();
    }
    // The first run's fit and the noise against the bias as pictures of their own.
    canvas.Clear();
    static_cast<TH1 *>(out->Get(Form("charge_%gV", biases[0])))->Draw();
    canvas.SaveAs((out_dir + "/bias_study_fit.png").c_str());
    canvas.Clear();
    noise->Draw("ALP");
    canvas.SaveAs((out_dir + "/bias_study_noise.png").c_str());
    out->Write();
    out->Close();
    delete out;
    for (TGraphErrors *g : {noise, mpv, sn})
        delete g; // written above; graphs are not a file's to delete
    return 0;
}
