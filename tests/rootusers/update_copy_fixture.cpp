// update_copy_fixture REF_DIR OUT_DIR: copies of files written by ROOT, opened in "UPDATE" and
// given a histogram, a new cycle of a name they hold and, where they have subdirectories, an
// object in one. OUT_DIR/NAME.before is the copy as it was. What JSROOT must read from the new
// objects is in update_copy_expect.json, worked out from the fills below.
#include "TFile.h"
#include "TH1F.h"
#include "TProfile.h"
#include "TTree.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace {

struct Case {
    const char *file;
    const char *cycleDir;   // where the existing name is ("" the top directory)
    const char *cycleName;  // the name given a new cycle
    const char *cycleClass; // of the same class as the old cycle
    const char *subdir;     // an existing subdirectory given an object, or ""
};

const Case kCases[] = {
    {"gauss-h1.root", "", "h1f", "TH1F", ""},                               // ROOT 6.08
    {"uproot-sample-5.30.00-zlib.root", "", "sample", "TTree", ""},         // ROOT 5
    {"dirs-6.14.00.root", "dir1/dir11", "h1", "TH1F", "dir1/dir11"},        // LZ4 StreamerInfo
    {"string-example.root", "", "Refs", "TTree", ""},                       // ZSTD
    {"uproot-sample-6.20.04-uncompressed.root", "", "sample", "TTree", ""}, // nothing compressed
    {"uproot-histograms.root", "", "one", "TH1F", ""},                      // objects uncompressed
    {"tprofile.root", "", "p1d", "TProfile", ""},
    {"embedded-std-vector.root", "", "modules", "TTree", ""},
    {"uproot-small-evnt-tree-fullsplit.root", "", "tree", "TTree", ""}, // a user class
    {"uproot-stl_containers.root", "", "tree", "TTree", ""},            // std::string members
    {"uproot-vectorVectorDouble.root", "", "t", "TTree", ""},
    {"uproot-simple.root", "", "tree", "TTree", ""},
    {"uproot-empty.root", "", "tree", "TTree", ""},
    {"gauss-h2.root", "", "h2f-var", "TH1F", ""}, // a name of another class: a TH2F before
    {"tcanvas.root", "", nullptr, nullptr, ""},   // any-pointer members (TF1's parameters)
};

bool copy(const std::string &from, const std::string &to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    return in && out.good();
}

void writeNewCycle(const Case &c) {
    const std::string cls = c.cycleClass;
    if (cls == "TH1F") {
        TH1F h(c.cycleName, "new cycle", 2, 0, 2);
        h.Fill(0.5);
        h.Fill(0.5);
        h.Write();
    } else if (cls == "TProfile") {
        TProfile p(c.cycleName, "new cycle", 2, 0, 2);
        p.Fill(0.5, 3.0);
        p.Fill(1.5, 5.0, 2.0);
        p.Write();
    } else {
        TTree t(c.cycleName, "new cycle");
        Int_t k = 0;
        t.Branch("k", &k, "k/I");
        for (k = 7; k <= 9; ++k) t.Fill();
        t.Write();
    }
}

bool update(const Case &c, const std::string &path) {
    std::unique_ptr<TFile> f(TFile::Open(path.c_str(), "UPDATE"));
    if (!f) return false;
    TH1F added("added", "added in update", 4, 0, 4);
    added.Fill(1.5);
    added.Fill(2.5);
    added.Fill(2.5);
    added.Write();
    if (*c.cycleDir && !f->cd(c.cycleDir)) return false;
    if (c.cycleName) writeNewCycle(c);
    if (*c.subdir) {
        if (!f->cd(c.subdir)) return false;
        TH1F sub("insub", "in a subdirectory", 3, 0, 3);
        sub.Fill(1.5);
        sub.Write();
    }
    f->Close();
    return true;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: update_copy_fixture REF_DIR OUT_DIR\n");
        return 2;
    }
    int failed = 0;
    for (const Case &c : kCases) {
        const std::string from = std::string(argv[1]) + "/" + c.file;
        const std::string to = std::string(argv[2]) + "/" + c.file;
        if (!copy(from, to + ".before") || !copy(from, to) || !update(c, to)) {
            std::fprintf(stderr, "%s: not updated\n", c.file);
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
