// read_fixture OUT_DIR FILE.root...: reads each file with TFile::Open and writes, beside it in
// OUT_DIR, what rootlite read (keys, and every histogram's cells, sums and axes) in the form
// tests/js/check_objects.mjs compares with what JSROOT reads from the same file.
#include "JsonOut.h"
#include "TDirectoryFile.h"
#include "TFile.h"
#include "TH1.h"
#include "TKey.h"
#include "TProfile.h"
#include "TProfile2D.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

void axis(JsonOut &j, const char *name, const TAxis &a) {
    const std::string p = std::string(name) + ".";
    j.key(p + "fNbins").value(a.GetNbins());
    j.key(p + "fXmin").value(a.GetXmin());
    j.key(p + "fXmax").value(a.GetXmax());
    j.key(p + "fXbins").array(a.GetXbins()->fArray, static_cast<size_t>(a.GetXbins()->fN));
    j.key(p + "fTitle").value(a.GetTitle());
}

void histogram(JsonOut &j, const std::string &read, TH1 &h) {
    j.beginObject();
    j.key("read").value(read);
    j.key("typename").value(h.ClassName());
    j.key("fields").beginObject();
    j.key("fName").value(h.GetName());
    j.key("fTitle").value(h.GetTitle());
    j.key("fEntries").value(h.GetEntries());
    Double_t stats[TH1::kNstat] = {};
    h.GetStats(stats);
    j.key("fTsumw").value(stats[0]);
    j.key("fTsumw2").value(stats[1]);
    j.key("fTsumwx").value(stats[2]);
    j.key("fTsumwx2").value(stats[3]);
    j.key("fMaximum").value(h.GetMaximumStored());
    j.key("fMinimum").value(h.GetMinimumStored());
    axis(j, "fXaxis", *h.GetXaxis());
    axis(j, "fYaxis", *h.GetYaxis());
    std::vector<double> cells;
    for (Int_t i = 0; i < h.GetNcells(); ++i) cells.push_back(h.RetrieveBinContent(i));
    j.key("fArray").array(cells);
    j.key("fSumw2").array(h.GetSumw2()->fArray, static_cast<size_t>(h.GetSumw2()->fN));
    if (auto *p = dynamic_cast<TProfile *>(&h)) {
        std::vector<double> e;
        for (Int_t i = 0; i < h.GetNcells(); ++i) e.push_back(p->GetBinEntries(i));
        j.key("fBinEntries").array(e);
    }
    if (auto *p = dynamic_cast<TProfile2D *>(&h)) {
        std::vector<double> e;
        for (Int_t i = 0; i < h.GetNcells(); ++i) e.push_back(p->GetBinEntries(i));
        j.key("fBinEntries").array(e);
    }
    j.endObject();
    j.endObject();
}

// Every histogram below dir, by path.
bool objects(JsonOut &j, TDirectory *dir, const std::string &prefix) {
    bool ok = true;
    for (TObject *o : *dir->GetListOfKeys()) {
        TKey *k = static_cast<TKey *>(o);
        const std::string here = std::string(k->GetName()) + ";" + std::to_string(k->GetCycle());
        const std::string read = prefix + here;
        TObject *obj = dir->Get(here.c_str());
        if (!obj) {
            std::fprintf(stderr, "%s: not read\n", read.c_str());
            ok = false;
            continue;
        }
        if (auto *sub = dynamic_cast<TDirectory *>(obj))
            ok = objects(j, sub, prefix + k->GetName() + "/") && ok;
        else if (auto *h = dynamic_cast<TH1 *>(obj))
            histogram(j, read, *h);
    }
    return ok;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: read_fixture OUT_DIR FILE.root...\n");
        return 2;
    }
    int status = 0;
    for (int i = 2; i < argc; ++i) {
        TFile *f = TFile::Open(argv[i]);
        if (!f) {
            status = 1;
            continue;
        }
        JsonOut j;
        j.beginObject().key("keys").beginArray();
        for (TObject *o : *f->GetListOfKeys()) {
            TKey *k = static_cast<TKey *>(o);
            j.beginArray().value(k->GetName()).value(int(k->GetCycle())).value(k->GetClassName());
            j.value(k->GetTitle()).endArray();
        }
        j.endArray().key("objects").beginArray();
        if (!objects(j, f, "")) status = 1;
        j.endArray().endObject();
        std::string base(argv[i]);
        base = base.substr(base.rfind('/') + 1);
        if (!j.save(std::string(argv[1]) + "/" + base + ".json")) status = 1;
        delete f;
    }
    return status;
}
