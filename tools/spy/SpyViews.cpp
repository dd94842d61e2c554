#include "SpyViews.h"

#include "AsciiRoot.h"
#include "TDirectory.h"
#include "TF1.h"
#include "TFile.h"
#include "TH1D.h"
#include "TList.h"
#include "TROOT.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kNChan = AsciiRoot::kNChan;
constexpr int kRed = 2, kBlue = 4, kOrange = 800;

// The canvas opens a window only where there is a display; without one it is drawn in memory.
struct NoDisplay {
    std::string saved;
    bool had = false, hide;
    explicit NoDisplay(bool hide_it) : hide(hide_it) {
        if (!hide) return;
        if (const char *d = std::getenv("DISPLAY")) {
            had = true;
            saved = d;
        }
        unsetenv("DISPLAY");
    }
    ~NoDisplay() {
        if (hide && had) setenv("DISPLAY", saved.c_str(), 1);
    }
};

} // namespace

SpyViews::SpyViews(bool window) {
    // The histograms are this object's, not the current directory's.
    const bool add = TH1::AddDirectoryStatus();
    TH1::AddDirectory(kFALSE);
    auto make = [&](const char *name, const char *title, int n, double lo, double hi) {
        auto *h = new TH1D(name, title, n, lo, hi);
        fOwned.emplace_back(h);
        fAll.push_back(h);
        return h;
    };
    fSignal = make("spy_signal", "No event yet;Strip;Signal (ADC)", kNChan, -0.5, kNChan - 0.5);
    fSignal->SetMinimum(-100);
    fSignal->SetMaximum(300);
    fSignal->SetStats(false);
    fSN = make("spy_sn", "Signal / noise;Strip;S/N", kNChan, -0.5, kNChan - 0.5);
    fSN->SetMinimum(-10);
    fSN->SetMaximum(60);
    fSN->SetStats(false);
    fHitMap =
        make("spy_hitmap", "Hit map;Strip (cluster centre);Clusters", kNChan, -0.5, kNChan - 0.5);
    fCharge = make("spy_charge", "Cluster charge;Charge (ADC);Clusters", 100, 0, 400);
    fSize = make("spy_size", "Cluster size;Strips;Clusters", 10, 0.5, 10.5);
    fNoise = make("spy_noise", "Noise of the strips outside clusters;Strip;Noise (ADC)", kNChan,
                  -0.5, kNChan - 0.5);
    fNoise->SetStats(false);
    fCmmd[0] = make("spy_cmmd0", "Common mode, chip 0;Common mode (ADC);Events", 100, -50, 50);
    fCmmd[1] = make("spy_cmmd1", "Common mode, chip 1;Common mode (ADC);Events", 100, -50, 50);
    fPed = make("spy_pedestals", "Pedestals;Strip;Pedestal (ADC)", kNChan, -0.5, kNChan - 0.5);
    fPed->SetStats(false);
    // The current event's clusters, drawn over its signal as marks at their strips.
    fClusters = new TH1D("spy_clusters", "Clusters;Strip;Signal (ADC)", kNChan, -0.5, kNChan - 0.5);
    fOwned.emplace_back(fClusters);
    fAll.insert(fAll.begin() + 1, fClusters);
    fClusters->SetMinimum(-100);
    fClusters->SetMaximum(300);
    fClusters->SetLineColor(kRed);
    fClusters->SetLineWidth(3);
    fClusters->SetStats(false);
    TH1::AddDirectory(add);

    // The cuts of the clustering as lines on the S/N pad.
    fSeedCut = new TF1("seed_cut", "pol0", -0.5, kNChan - 0.5);
    fNeighCut = new TF1("neighbour_cut", "pol0", -0.5, kNChan - 0.5);
    fSeedCut->SetLineColor(kRed);
    fNeighCut->SetLineColor(kOrange);
    fSN->GetListOfFunctions()->Add(fSeedCut);
    fSN->GetListOfFunctions()->Add(fNeighCut);

    NoDisplay hide(!window);
    fCanvas.reset(new SpyCanvas("spy", "Quindle spy", 1050, 800));
    fCanvas->Divide(3, 3);
    TH1 *const pads[9] = {fSignal, fSN, fHitMap, fCharge, fSize, fNoise, fCmmd[0], fCmmd[1], fPed};
    for (int k = 0; k < 9; ++k) {
        fCanvas->cd(k + 1);
        pads[k]->Draw(pads[k] == fNoise || pads[k] == fPed ? "hist" : "");
        if (k == 0) fClusters->Draw("e same");
    }
    fCanvas->cd();
}

SpyViews::~SpyViews() {
    fCanvas.reset();
}

void SpyViews::SetCalibration(const AsciiRoot &reader) {
    for (int c = 0; c < kNChan; ++c)
        fPed->SetBinContent(c + 1, reader.ped(c) * reader.get_gain(c));
    fSeedCut->SetParameter(0, reader.get_seedcut());
    fNeighCut->SetParameter(0, reader.get_neighcut());
    fDirty = true;
    ++fRevision;
}

void SpyViews::ShowEvent(AsciiRoot &reader, long long n, bool accumulate) {
    AsciiRoot &r = reader; // its clusters are reached through begin(), which is not const
    const int pol = reader.polarity();
    bool inCluster[kNChan] = {};
    fClusters->Reset();
    int nclusters = 0;
    for (auto it = r.begin(); it != r.end(); ++it) {
        ++nclusters;
        // A particle's charge reaches a strip beyond the cluster's edges now and then, below
        // the neighbour cut: those strips are left out of the noise too.
        for (int j = std::max(it->left() - 1, 0); j <= std::min(it->right() + 1, kNChan - 1); ++j)
            inCluster[j] = true;
        for (int j = std::max(it->left(), 0); j <= std::min(it->right(), kNChan - 1); ++j) {
            fClusters->SetBinContent(j + 1, pol * reader.signal(j) * reader.get_gain(j));
            fClusters->SetBinError(j + 1, 12);
        }
        if (accumulate) {
            fHitMap->Fill(it->center());
            fCharge->Fill(pol * it->signal());
            fSize->Fill(it->right() - it->left() + 1);
        }
    }
    for (int c = 0; c < kNChan; ++c) {
        const double s = reader.signal(c) * reader.get_gain(c); // ADC counts
        fSignal->SetBinContent(c + 1, pol * s);
        fSN->SetBinContent(c + 1, pol * reader.sn(c));
        // A hit that made no cluster (under the seed cut) is no noise either.
        if (accumulate && !inCluster[c] && std::fabs(reader.sn(c)) < 5) {
            fSum[c] += s;
            fSum2[c] += s * s;
            ++fCount[c];
        }
    }
    if (accumulate) {
        fCmmd[0]->Fill(reader.get_cmmd(0));
        fCmmd[1]->Fill(reader.get_cmmd(1));
        ++fAccumulated;
    }
    char title[200];
    std::snprintf(title, sizeof title,
                  "Event %lld: time %.1f ns, %.1f C, %d cluster%s;Strip;Signal (ADC)", n,
                  reader.time(), reader.temp(), nclusters, nclusters == 1 ? "" : "s");
    fSignal->SetTitle(title);
    fCurrent = n;
    fDirty = true;
    ++fRevision;
}

void SpyViews::SetStatus(const std::string &status) {
    if (status == fStatus) return;
    fStatus = status;
    fCanvas->SetTitle(("Quindle spy" + (status.empty() ? "" : ": " + status)).c_str());
    ++fRevision;
}

void SpyViews::UpdateNoise() {
    for (int c = 0; c < kNChan; ++c) {
        const long long n = fCount[c];
        if (n < 2) continue;
        const double mean = fSum[c] / n, var = fSum2[c] / n - mean * mean;
        fNoise->SetBinContent(c + 1, var > 0 ? std::sqrt(var) : 0.0);
    }
}

void SpyViews::Draw() {
    if (!fDirty) return;
    UpdateNoise();
    for (int k = 1; k <= 9; ++k)
        if (TVirtualPad *p = fCanvas->GetPad(k)) p->Modified();
    fCanvas->Modified();
    fCanvas->Update();
    fDirty = false;
}

bool SpyViews::Write(const std::string &path, std::string &error) {
    UpdateNoise();
    TDirectory *const before = gDirectory;
    TFile *f = TFile::Open(path.c_str(), "RECREATE");
    if (!f || !f->IsOpen()) {
        delete f;
        if (before) before->cd();
        error = "cannot create " + path;
        return false;
    }
    f->cd();
    for (TH1 *h : fAll)
        h->Write();
    fCanvas->Write();
    f->Close();
    const bool bad = f->TestWriteError();
    delete f;
    if (before) before->cd();
    if (bad) {
        error = "could not write " + path;
        return false;
    }
    return true;
}
