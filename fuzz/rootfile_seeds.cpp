// rootfile_seeds FOLDER: writes the small rootlite files the ROOT file fuzzer starts from
// (besides ROOT-written reference files): a tree of every branch kind, histograms and
// metadata in nested directories, and a file with several cycles of one name.
#include "TDirectory.h"
#include "TFile.h"
#include "TGraphErrors.h"
#include "TH1F.h"
#include "TH2F.h"
#include "TObjString.h"
#include "TParameter.h"
#include "TTree.h"

#include <string>
#include <vector>

namespace {

void WriteTree(const std::string &path) {
    TFile f(path.c_str(), "RECREATE");
    // The tree is declared after the file and so is destroyed before it, while the file it belongs
    // to still exists.
    TTree t("t", "every branch kind");
    // The leaf list "n/I:x[4]/F:s/S" describes this layout: n at byte 0, x at 4 and s at 20, with
    // no padding between them. Reordering the members means changing that text as well.
    struct {
        Int_t n;
        Float_t x[4];
        Short_t s;
    } row{};
    Int_t hits[8];
    Short_t nh = 0;
    Bool_t flag = kFALSE;
    ULong64_t big = 0;
    std::vector<int> vi;
    std::vector<double> vd;
    std::string text;
    t.Branch("row", &row, "n/I:x[4]/F:s/S");
    t.Branch("nh", &nh);
    // The counter branch nh has to exist before this one, whose leaf list refers to it by name.
    t.Branch("hits", hits, "hits[nh]/I");
    t.Branch("flag", &flag);
    t.Branch("big", &big);
    t.Branch("vi", &vi);
    t.Branch("vd", &vd);
    t.Branch("text", &text);
    for (int e = 0; e < 5; ++e) {
        row.n = e;
        for (int i = 0; i < 4; ++i) row.x[i] = 0.5f * static_cast<float>(e + i);
        row.s = static_cast<Short_t>(-e);
        // The entries get 0, 1, 2, 3 and 0 hits, which covers empty arrays and stays within the 8
        // elements of hits.
        nh = static_cast<Short_t>(e % 4);
        for (int i = 0; i < nh; ++i) hits[i] = 10 * e + i;
        flag = e % 2 == 0;
        // The last entry holds 2^40, which would not fit in 32 bits; hence the 1ull.
        big = 1ull << (10 * e);
        vi.assign(static_cast<size_t>(e), e);
        vd.assign(static_cast<size_t>(e % 3), 0.25 * e);
        // The texts are "", "b", "cc", "ddd" and "eeee".
        text = std::string(static_cast<size_t>(e), 'a' + e);
        t.Fill();
    }
    t.Write();
}

void WriteObjects(const std::string &path) {
    TFile f(path.c_str(), "RECREATE");
    TH1F h("h", "signal;ADC;events", 8, 0, 8);
    // The value 8 lies on the axis' upper edge and counts as overflow: of the 20 fills, i = 8 and
    // i = 17 land there.
    for (int i = 0; i < 20; ++i) h.Fill(i % 9);
    h.Write();
    TDirectory *chip = f.mkdir("chip0/noise");
    chip->cd();
    TH2F h2("map", "map;x;y", 3, 0, 3, 2, 0, 2);
    h2.Fill(1, 1, 2.5);
    h2.Write();
    TGraphErrors g(3);
    for (int i = 0; i < 3; ++i) {
        g.SetPoint(i, i, i * i);
        g.SetPointError(i, 0.1, 0.2 * i);
    }
    g.Write("graph");
    f.cd();
    TObjString("run 42").Write("comment");
    TParameter<double>("gain", 1.5).Write();
    TParameter<int>("chips", 2).Write();
}

void WriteCycles(const std::string &path) {
    TFile f(path.c_str(), "RECREATE");
    TH1F h("h", "cycles", 4, 0, 4);
    // Each Write under the same name adds a cycle, so the file holds h with 1, 2 and 3 entries.
    for (int c = 0; c < 3; ++c) {
        h.Fill(c);
        h.Write();
    }
    // The file is closed before it is opened again, so that UPDATE finds its finished list of
    // keys.
    f.Close();
    TFile *u = TFile::Open(path.c_str(), "UPDATE");
    if (!u) return;
    TH1F extra("extra", "added in UPDATE", 2, 0, 2);
    extra.Fill(1);
    extra.Write();
    u->Close();
    delete u;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) return 2;
    const std::string dir = argv[1];
    WriteTree(dir + "/seed-rootlite-tree.root");
    WriteObjects(dir + "/seed-rootlite-objects.root");
    WriteCycles(dir + "/seed-rootlite-update.root");
    return 0;
}
