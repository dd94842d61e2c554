// lab_workflow PEDESTAL_RUN.orv PHYSICS_RUN.orv OUT_DIR: the day's work on a strip detector.
//   1. The pedestal run (no beam, no source) gives each strip's pedestal and noise, which are
//      saved to OUT_DIR/pedestals.txt for the runs that follow.
//   2. The physics run is read with that file: each event has its pedestals and each chip's
//      common mode subtracted, and clusters are searched over the whole detector.
//   3. Clusters are counted, their charge and size histogrammed, and one tree entry per
//      cluster is written to OUT_DIR/clusters.root.
// Copy it and change the cuts, the histograms or what goes into the tree.
#include "AsciiRoot.h"
#include "TFile.h"
#include "TH1D.h"
#include "TTree.h"

#include <cstdio>
#include <string>

namespace {

// Step 1: fit a Gaussian to every strip's raw values (common mode removed) over the whole
// pedestal run, and keep the result in a file.
bool pedestals_from(const char *pedestal_run, const std::string &pedestal_file) {
    AsciiRoot peds(pedestal_run);
    if (!peds.is_open()) return false;
    peds.compute_pedestals(-1, true); // -1: every event; true: subtract the common mode
    std::printf("\n");
    peds.save_pedestals(pedestal_file.c_str());
    return true;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: lab_workflow PEDESTAL_RUN.orv PHYSICS_RUN.orv OUT_DIR\n");
        return 2;
    }
    const std::string out_dir = argv[3];
    const std::string pedestal_file = out_dir + "/pedestals.txt";
    if (!pedestals_from(argv[1], pedestal_file)) return 1;

    // Step 2: the physics run, with the pedestal file (no gain file: gains of 1). Loading
    // the file also masks strips whose noise is above 20 ADC counts or not above 0.
    AsciiRoot run(argv[2], pedestal_file.c_str(), nullptr);
    if (!run.is_open()) return 1;

    // Objects made after the file is opened belong to it and are written with it.
    TFile *out = TFile::Open((out_dir + "/clusters.root").c_str(), "RECREATE");
    if (!out) return 1;
    TH1D *charge = new TH1D("charge", "Cluster charge;ADC counts;Clusters", 100, 0, 400);
    TH1D *size = new TH1D("size", "Cluster size;Strips;Clusters", 10, 0.5, 10.5);
    TH1D *per_event = new TH1D("per_event", "Clusters per event;Clusters;Events", 10, -0.5, 9.5);
    int event = 0, center = 0, strips = 0;
    double signal = 0;
    TTree *tree = new TTree("Clusters", "One entry per cluster");
    tree->Branch("event", &event);
    tree->Branch("center", &center); // seed strip
    tree->Branch("size", &strips);   // strips in the cluster
    tree->Branch("charge", &signal); // summed signal, ADC counts

    int events = 0, clusters = 0;
    while (run.read_event() == 0) {
        run.process_event(true); // signal = raw - pedestal - common mode of the strip's chip
        run.find_clusters(-1);   // seed S/N above 10, neighbours above 5; -1: both chips
        int found = 0;
        for (const Hit &h : run) {
            center = h.center();
            strips = h.right() - h.left() + 1;
            signal = h.signal();
            charge->Fill(signal);
            size->Fill(strips);
            tree->Fill();
            ++found;
        }
        per_event->Fill(found);
        ++events;
        event = events;
        clusters += found;
    }
    // Step 3: the summary, then the file.
    std::printf("events %d, clusters %d, mean charge %.2f ADC counts, mean size %.3f strips\n",
                events, clusters, charge->GetMean(), size->GetMean());
    out->Write();
    out->Close();
    delete out;
    return 0;
}
