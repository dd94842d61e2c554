// Writes tree files for the JSROOT checks, each with an expectation file listing every
// branch's class and title and every value of every entry, as this program filled them.
// Usage: rootlite_tree_fixture OUTDIR

#include "JsonOut.h"

#include "TFile.h"
#include "TROOT.h"
#include "TTree.h"
#include "store/BigFileThreshold.h"

#include <cstdio>
#include <string>
#include <vector>


namespace {

// One tree with the five branch kinds, filled with values the expectation records.
struct Filler {
    int n = 0;
    double x = 0;
    std::string s;
    std::vector<double> vd;
    std::vector<unsigned short> vu;
    std::vector<int> ns;
    std::vector<double> xs;
    std::vector<std::string> ss;
    std::vector<std::vector<double>> vds;
    std::vector<std::vector<unsigned short>> vus;

    void branches(TTree *t, int bufsize) {
        t->Branch("n", &n, bufsize, 99);
        t->Branch("x", &x, bufsize, 99);
        t->Branch("s", &s, bufsize, 99);
        t->Branch("vd", &vd, bufsize, 99);
        t->Branch("vu", &vu, bufsize, 99);
    }
    void fill(TTree *t, int i) {
        n = i + 1;
        x = 0.25 * i - 100;
        // now and then a text long enough for the 5-byte length form
        s = i % 500 == 7 ? std::string(300, 'L')
                         : std::string(static_cast<size_t>(i % 9), char('a' + i % 26));
        vd.assign(static_cast<size_t>(i % 6), 1.5 * i);
        if (!vd.empty()) vd.back() = -1.0 / (i + 1);
        vu.resize(static_cast<size_t>(i % 3 == 0 ? 0 : 64));
        for (size_t k = 0; k < vu.size(); ++k)
            vu[k] = static_cast<unsigned short>((i * 7 + k * 131) % 65536);
        t->Fill();
        ns.push_back(n);
        xs.push_back(x);
        ss.push_back(s);
        vds.push_back(vd);
        vus.push_back(vu);
    }
    void expect(JsonOut &o, const char *name, const char *title) const {
        o.beginObject().key("name").value(name).key("title").value(title);
        o.key("entries").value(static_cast<double>(ns.size()));
        o.key("branches").beginArray();
        const char *names[] = {"n", "x", "s", "vd", "vu"};
        const char *classes[] = {"TBranch", "TBranch", "TBranchElement", "TBranchElement",
                                 "TBranchElement"};
        const char *leaves[] = {"TLeafI", "TLeafD", "TLeafElement", "TLeafElement", "TLeafElement"};
        const char *elementClass[] = {"", "", "string", "vector<double>", "vector<unsigned short>"};
        for (int b = 0; b < 5; ++b) {
            o.beginObject().key("name").value(names[b]).key("class").value(classes[b]);
            o.key("title").value(b < 2 ? std::string(names[b]) + (b == 0 ? "/I" : "/D")
                                       : std::string(names[b]));
            o.key("leaf").value(leaves[b]).key("variable").value(b >= 2);
            if (b >= 2) o.key("classname").value(elementClass[b]);
            o.endObject();
        }
        o.endArray();
        o.key("values").beginObject();
        o.key("n").array(ns).key("x").array(xs).key("s").array(ss);
        o.key("vd").beginArray();
        for (const auto &v : vds)
            o.array(v);
        o.endArray();
        o.key("vu").beginArray();
        for (const auto &v : vus)
            o.array(v.data(), v.size());
        o.endArray();
        o.endObject().endObject();
    }
};

bool write_trees(const std::string &path, int compress, const std::string &expectPath) {
    TFile *f = TFile::Open(path.c_str(), "RECREATE", "", compress);
    if (!f) return false;
    JsonOut o;
    o.beginObject().key("trees").beginArray();

    // Many baskets per branch (small baskets).
    Filler all;
    auto *t = new TTree("all", "five branch kinds", 99);
    all.branches(t, 4000);
    for (int i = 0; i < 3000; ++i)
        all.fill(t, i);

    Filler single;
    auto *one = new TTree("single", "one entry", 99);
    single.branches(one, 32000);
    single.fill(one, 4);

    Filler none;
    auto *empty = new TTree("empty", "no entry", 99);
    none.branches(empty, 32000);

    f->Write();
    f->Close();
    delete f;

    all.expect(o, "all", "five branch kinds");
    single.expect(o, "single", "one entry");
    none.expect(o, "empty", "no entry");
    o.endArray().endObject();
    return o.save(expectPath);
}

// A tree filled before any file existed keeps its baskets in memory until written.
bool write_memory_tree(const std::string &path, const std::string &expectPath) {
    TDirectory::TContext ctx(gROOT);
    Filler mem;
    auto *t = new TTree("memory", "filled in memory", 99);
    mem.branches(t, 2000);
    for (int i = 0; i < 500; ++i)
        mem.fill(t, i);
    TFile *f = TFile::Open(path.c_str(), "RECREATE");
    if (!f) return false;
    t->SetDirectory(f);
    t->Write();
    f->Close();
    delete f;
    JsonOut o;
    o.beginObject().key("trees").beginArray();
    mem.expect(o, "memory", "filled in memory");
    o.endArray().endObject();
    return o.save(expectPath);
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = write_trees(dir + "/trees.root", 1, dir + "/trees.json");
    ok = write_trees(dir + "/trees_raw.root", 0, dir + "/trees_raw.json") && ok;
    {
        const rootlite::testing::BigFileThreshold small(20000);
        ok = write_trees(dir + "/trees_big.root", 1, dir + "/trees_big.json") && ok;
    }
    ok = write_memory_tree(dir + "/trees_memory.root", dir + "/trees_memory.json") && ok;
    if (!ok) std::fprintf(stderr, "could not write the tree fixtures into %s\n", dir.c_str());
    return ok ? 0 : 1;
}
