// cluster_study: a small analysis written as with ROOT, using ROOT's headers and calls only.
// It books a tree of clusters, histograms per chip in subdirectories, a hit map, a graph of
// the occupancy and the run's metadata, and writes them into one file.
//
// Against rootlite (the project's build does this):   build/examples/cluster_study out.root
// Against ROOT, unchanged:   g++ cluster_study.cpp $(root-config --cflags --libs) -o cluster_study
//
// The clusters stand in for what a clusteriser finds: a fixed pattern, so that every run of the
// program writes the same values (the test example_cluster_study checks each of them).

#include "RVersion.h"
#include "TDirectory.h"
#include "TFile.h"
#include "TGraphErrors.h"
#include "TH1F.h"
#include "TH1I.h"
#include "TH2F.h"
#include "TMath.h"
#include "TObjString.h"
#include "TParameter.h"
#include "TString.h"
#include "TTree.h"

#include <cstdio>
#include <vector>

namespace {

const int kEvents = 500;
const int kBlock = 50; // events per point of the occupancy graph
const int kMaxClusters = 8;
const int kChips = 2, kChipStrips = 128;

// The clusters of one event: strip of the largest share, width in strips, charge in ADC counts.
struct Cluster {
    int center, width;
    float charge;
};

std::vector<Cluster> find_clusters(int event) {
    std::vector<Cluster> found;
    const int n = (event * 7 + 3) % 5;
    for (int i = 0; i < n; ++i) {
        Cluster c;
        c.center = (event * 37 + i * 101 + 13) % 256;
        c.width = 1 + (event + 2 * i) % 3;
        c.charge = 40 + 0.5f * ((event * 29 + i * 17) % 160);
        found.push_back(c);
    }
    return found;
}

} // namespace

int main(int argc, char **argv) {
    const char *out = argc > 1 ? argv[1] : "cluster_study.root";
    TFile *file = TFile::Open(out, "RECREATE");
    if (!file || file->IsZombie()) {
        std::fprintf(stderr, "cluster_study: cannot create %s\n", out);
        return 1;
    }

    // Booked in the file: written by file->Write() below.
    Int_t event = 0, nclus = 0;
    Float_t charge[kMaxClusters];
    Float_t total = 0;
    std::vector<int> center, width;
    TTree *tree = new TTree("clusters", "Clusters per event");
    tree->Branch("event", &event, "event/I");
    tree->Branch("nclus", &nclus, "nclus/I");
    tree->Branch("charge", charge, "charge[nclus]/F");
    tree->Branch("center", &center);
    tree->Branch("width", &width);
    tree->Branch("total", &total);

    TH2F *hitmap = new TH2F("hitmap", "Cluster charge against strip;strip;charge [ADC]", 256,
                            -0.5, 255.5, 50, 0, 150);

    TH1F *hcharge[kChips];
    TH1I *hwidth[kChips];
    for (int chip = 0; chip < kChips; ++chip) {
        TDirectory *dir = file->mkdir(Form("chip%d", chip), Form("Chip %d", chip));
        dir->cd();
        hcharge[chip] = new TH1F("charge", Form("Cluster charge, chip %d;charge [ADC];clusters", chip),
                                 40, 0, 160);
        hwidth[chip] = new TH1I("width", Form("Cluster width, chip %d;strips;clusters", chip), 5,
                                0.5, 5.5);
    }
    file->cd();

    std::vector<double> blockX, blockY, blockEX, blockEY;
    int inBlock = 0;
    for (event = 0; event < kEvents; ++event) {
        const std::vector<Cluster> clusters = find_clusters(event);
        nclus = 0;
        total = 0;
        center.clear();
        width.clear();
        for (const Cluster &c : clusters) {
            if (nclus == kMaxClusters) break;
            charge[nclus++] = c.charge;
            total += c.charge;
            center.push_back(c.center);
            width.push_back(c.width);
            const int chip = c.center / kChipStrips;
            hcharge[chip]->Fill(c.charge);
            hwidth[chip]->Fill(c.width);
            hitmap->Fill(c.center, c.charge);
        }
        tree->Fill();
        inBlock += nclus;
        if ((event + 1) % kBlock == 0) {
            blockX.push_back(event / kBlock);
            blockY.push_back(inBlock);
            blockEX.push_back(0);
            blockEY.push_back(TMath::Sqrt(inBlock)); // counting error
            inBlock = 0;
        }
    }

    // Not owned by the file: written here, each under its own key.
    TGraphErrors occupancy(static_cast<Int_t>(blockX.size()), blockX.data(), blockY.data(),
                           blockEX.data(), blockEY.data());
    occupancy.SetName("occupancy");
    occupancy.SetTitle(Form("Clusters per %d events;block;clusters", kBlock));
    occupancy.Write();
    TObjString("sensor SSD-07, 2 chips of 128 strips").Write("sensor");
    TParameter<int>("run", 1742).Write();
    TParameter<double>("bias", 150.0).Write();
    TObjString(Form("written with ROOT %s", ROOT_RELEASE)).Write("software");

    file->Write();
    std::printf("%s: %lld events, %.0f clusters, mean charge %.2f ADC\n", out,
                static_cast<long long>(tree->GetEntries()), hitmap->GetEntries(), hitmap->GetMean(2));
    file->Close();
    delete file;
    return 0;
}
