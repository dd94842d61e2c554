// The ROOT file reader on any bytes: TFile::Open, every key of every directory, every object
// read, every histogram bin and graph point looked at, every entry of every tree read into
// buffers sized as a ROOT user sizes them (from the leaves' lengths and counters' maxima);
// then the same bytes opened in "UPDATE", given a histogram, closed and read again.
#include "FuzzSupport.h"

#include "TBranch.h"
#include "TBranchElement.h"
#include "TDirectoryFile.h"
#include "TFile.h"
#include "TGraph.h"
#include "TH1.h"
#include "TH1F.h"
#include "TKey.h"
#include "TLeaf.h"
#include "TList.h"
#include "TObjString.h"
#include "TTree.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Bounds of the walk: directories may point at each other, counts may be anything.
constexpr int kMaxDepth = 4;
constexpr Long64_t kMaxEntries = 4096;
constexpr size_t kMaxLeafBytes = 1 << 20;

volatile double gSink = 0;

int WidthOf(const TLeaf *leaf) {
    switch (leaf->GetDataType()) {
    case 1: case 11: case 18: case 7: return 1;
    case 2: case 12: return 2;
    case 3: case 13: case 5: return 4;
    default: return 8;
    }
}

// Everything a tree's entries are read into, alive until the tree is gone.
struct TreeBuffers {
    std::vector<std::vector<unsigned char>> leafLists;
    std::vector<std::unique_ptr<std::string>> strings;
    std::vector<std::shared_ptr<void>> vectors;
};

template <class T> void BindVector(TTree *t, TBranch *b, TreeBuffers &buf) {
    auto *v = new std::vector<T>;
    buf.vectors.emplace_back(v, [](void *p) { delete static_cast<std::vector<T> *>(p); });
    t->SetBranchAddress(b->GetName(), &v);
}

bool BindElement(TTree *t, TBranchElement *be, TreeBuffers &buf) {
    const std::string cls = be->GetClassName();
    if (cls == "string") {
        buf.strings.emplace_back(new std::string);
        std::string *s = buf.strings.back().get();
        t->SetBranchAddress(be->GetName(), &s);
    } else if (cls == "vector<int>") BindVector<int>(t, be, buf);
    else if (cls == "vector<unsigned int>") BindVector<unsigned>(t, be, buf);
    else if (cls == "vector<double>") BindVector<double>(t, be, buf);
    else if (cls == "vector<float>") BindVector<float>(t, be, buf);
    else if (cls == "vector<short>") BindVector<short>(t, be, buf);
    else if (cls == "vector<unsigned short>") BindVector<unsigned short>(t, be, buf);
    else if (cls == "vector<char>") BindVector<char>(t, be, buf);
    else if (cls == "vector<unsigned char>") BindVector<unsigned char>(t, be, buf);
    else if (cls == "vector<Long64_t>" || cls == "vector<long>") BindVector<Long64_t>(t, be, buf);
    else if (cls == "vector<ULong64_t>" || cls == "vector<unsigned long>")
        BindVector<ULong64_t>(t, be, buf);
    else return false;
    return true;
}

// A leaf list's buffer: each leaf at its offset, counted leaves at their counter's maximum.
void BindLeafList(TTree *t, TBranch *b, TreeBuffers &buf) {
    size_t size = 0;
    for (TObject *o : *b->GetListOfLeaves()) {
        const auto *leaf = static_cast<const TLeaf *>(o);
        if (leaf->GetAddressOffset() < 0 || leaf->GetLen() < 0) return;
        size_t n = static_cast<size_t>(leaf->GetLen());
        if (const TLeaf *c = leaf->GetLeafCount()) n *= static_cast<size_t>(std::max(0, c->GetMaximum()));
        if (leaf->GetDataType() == 7) n += 1;
        const size_t end = static_cast<size_t>(leaf->GetAddressOffset()) + n * WidthOf(leaf);
        if (n > kMaxLeafBytes || end > kMaxLeafBytes) return; // no user would allocate this
        size = std::max(size, end);
    }
    buf.leafLists.emplace_back(size + 8);
    t->SetBranchAddress(b->GetName(), static_cast<void *>(buf.leafLists.back().data()));
}

void ReadTree(TTree *t) {
    TreeBuffers buf;
    for (TObject *o : *t->GetListOfBranches()) {
        auto *b = static_cast<TBranch *>(o);
        if (auto *be = dynamic_cast<TBranchElement *>(b)) BindElement(t, be, buf);
        else BindLeafList(t, b, buf);
    }
    const Long64_t n = std::min(t->GetEntries(), kMaxEntries);
    for (Long64_t e = 0; e < n; ++e)
        if (t->GetEntry(e) < 0) break;
    fuzz::check(t->GetEntry(-1) == 0, "no entry before the first");
}

void LookAt(TObject *obj) {
    if (auto *h = dynamic_cast<TH1 *>(obj)) {
        double sum = 0;
        for (Int_t bin = -1; bin <= h->GetNcells() && bin < 1 << 20; ++bin) sum += h->GetBinContent(bin);
        gSink = gSink + sum + h->GetEntries() + h->GetMean();
    } else if (auto *g = dynamic_cast<TGraph *>(obj)) {
        double sum = 0;
        for (Int_t i = 0; i < g->GetN(); ++i) sum += g->GetX()[i] + g->GetY()[i] + g->GetErrorY(i);
        gSink = gSink + sum;
    } else if (auto *s = dynamic_cast<TObjString *>(obj)) {
        gSink = gSink + static_cast<double>(s->GetString().Length());
    } else if (auto *t = dynamic_cast<TTree *>(obj)) {
        ReadTree(t);
    }
}

void Walk(TDirectory *dir, int depth) {
    TList *keys = dir->GetListOfKeys();
    if (!keys || depth > kMaxDepth) return;
    dir->ls();
    for (TObject *o : *keys) {
        auto *key = static_cast<TKey *>(o);
        TObject *obj = key->ReadObj();
        if (!obj) continue;
        if (auto *sub = dynamic_cast<TDirectory *>(obj)) {
            Walk(sub, depth + 1); // owned by its mother
            continue;
        }
        LookAt(obj);
        delete obj;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string path = fuzz::scratch().write("in.root", data, size);
    TFile *f = TFile::Open(path.c_str());
    if (!f) return 0;
    if (f->IsOpen()) Walk(f, 0);
    f->Close();
    delete f;
    // The same bytes given an object in "UPDATE" (refused where that cannot be done soundly),
    // then read back.
    const std::string up = fuzz::scratch().write("up.root", data, size);
    if (TFile *u = TFile::Open(up.c_str(), "UPDATE")) {
        TH1F added("fuzz_added", "added", 2, 0, 2);
        added.Fill(1.5);
        added.Write();
        u->Close();
        delete u;
        if (TFile *r = TFile::Open(up.c_str())) {
            if (r->IsOpen()) Walk(r, 0);
            r->Close();
            delete r;
        }
    }
    return 0;
}
