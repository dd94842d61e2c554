// Writes the histogram files that the JSROOT checks read, each with an expectation file
// (histograms.json, ...) whose values this program computes on its own, not by asking the
// histograms. Usage: rootlite_hist_fixture OUTDIR, or --big OUTDIR for the file above 2 GiB.

#include "JsonOut.h"

#include "TFile.h"
#include "TH1.h"
#include "TH2.h"
#include "TProfile.h"
#include "TProfile2D.h"
#include "store/BigFileThreshold.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/statvfs.h>


namespace {

// Works out the cell number apart from the histogram classes: 0 is underflow, 1 to n are the bins,
// n + 1 is overflow. The lower edge belongs to bin 1 and the upper edge to overflow; the negated
// test sends NaN to overflow too. With 10 bins from 0 to 10, x = 2.96 gives 1 + 2 = 3.
int bin_of(double x, int n, double lo, double hi) {
    if (x < lo) return 0;
    if (!(x < hi)) return n + 1;
    return 1 + static_cast<int>(n * (x - lo) / (hi - lo));
}

// Gathers what a reader should find in one file: the list of keys and the fields to check in each
// object. The constructor opens both arrays and save closes them, so use one Expect per file and
// call save once, last.
struct Expect {
    JsonOut keys, objects;
    Expect() {
        keys.beginArray();
        objects.beginArray();
    }
    // Appends [name, cycle, class, title]. The order of the calls becomes the order of the list.
    void key(const char *name, int cycle, const char *cls, const char *title) {
        keys.beginArray().value(name).value(cycle).value(cls).value(title).endArray();
    }
    // Starts an object check; fields follow with field(); close with end().
    JsonOut &object(const std::string &read, const char *type) {
        // The writer returned is the shared one, left inside the open "fields" object. Call end()
        // before starting the next object, or the nesting breaks.
        objects.beginObject()
            .key("read")
            .value(read)
            .key("typename")
            .value(type)
            .key("fields")
            .beginObject();
        return objects;
    }
    void end() { objects.endObject().endObject(); }
    bool save(const std::string &path) {
        keys.endArray();
        objects.endArray();
        JsonOut all;
        std::string s = "{\"keys\":" + keys.str() + ",\"objects\":" + objects.str() + "}";
        std::FILE *f = std::fopen(path.c_str(), "w");
        if (!f) return false;
        std::fputs(s.c_str(), f);
        // fclose flushes what is still buffered, so a full disk may show up only here; its result
        // decides the return value.
        return std::fclose(f) == 0;
    }
};

// The histograms of every kind, with flows, titles, axis titles, display range and a second
// cycle; returns false if the file could not be written.
bool write_histograms(const std::string &path, int compress, Expect &ex) {
    TFile *f = TFile::Open(path.c_str(), "RECREATE", "histogram kinds", compress);
    if (!f) return false;

    // TH1F with under- and overflow, axis titles and a display range; a local object.
    TH1F hf("hf", "float histogram", 10, 0, 10);
    hf.GetXaxis()->SetTitle("x [cm]");
    hf.SetYTitle("counts");
    hf.SetMinimum(-5);
    hf.SetMaximum(50);
    // Ten bins and the two flow cells make 12.
    std::vector<double> cf(12, 0);
    for (int i = 0; i < 100; ++i) {
        // x runs from -1 to just under 11, so both flow cells are reached: i = 0 gives -1
        // (underflow), i = 30 gives 10.1 (overflow).
        const double x = std::fmod(i * 0.37, 12.0) - 1.0;
        hf.Fill(x);
        cf[bin_of(x, 10, 0, 10)] += 1;
    }

    // TH1D, weighted, written once now and once more by TFile::Write (cycle 2) after more fills.
    auto *hd = new TH1D("hd", "weighted doubles", 5, -1, 1);
    // Weighted fills need two sums per cell, that of the weights and that of their squares; the
    // second is what fSumw2 must hold.
    std::vector<double> cd(7, 0), sd(7, 0);
    for (int i = 0; i < 20; ++i) {
        const double x = -1.2 + 0.12 * i, w = 0.25 + 0.1 * i;
        hd->Fill(x, w);
        cd[bin_of(x, 5, -1, 1)] += w;
        sd[bin_of(x, 5, -1, 1)] += w * w;
    }
    hd->Write();
    // Copied right after the first Write, because cycle 1 must keep these values while the fills
    // below go on changing cd and sd for cycle 2.
    auto cd1 = cd, sd1 = sd;
    for (int i = 0; i < 7; ++i) {
        const double x = -0.9 + 0.3 * i;
        hd->Fill(x, 2.0);
        cd[bin_of(x, 5, -1, 1)] += 2.0;
        // The square of the weight 2.0.
        sd[bin_of(x, 5, -1, 1)] += 4.0;
    }

    // Made by SetBinContent, as the calibration histograms are.
    auto *hs = new TH1D("hs", "set by bin", 8, 0, 8);
    std::vector<double> cs(10, 0);
    // The loop includes cells 0 and 9, so the flow cells are set too: -2 in the first, 11.5 in the
    // last.
    for (int b = 0; b <= 9; ++b) {
        hs->SetBinContent(b, 1.5 * b - 2);
        cs[b] = 1.5 * b - 2;
    }

    auto *h2 = new TH2D("h2", "two dimensions", 6, 0, 6, 4, -2, 2);
    h2->GetYaxis()->SetTitle("y");
    // Six x bins and four y bins, each with two flow cells, give 8 * 6 = 48 cells. x runs fastest,
    // so the index is x cell + 8 * y cell: for i = 9, x = 0.5 and y = -1.6 are both in cell 1,
    // index 9.
    std::vector<double> c2(8 * 6, 0);
    for (int i = 0; i < 60; ++i) {
        const double x = -0.5 + (i % 8), y = -2.5 + 0.1 * i;
        h2->Fill(x, y);
        c2[bin_of(x, 6, 0, 6) + 8 * bin_of(y, 4, -2, 2)] += 1;
    }

    auto *p = new TProfile("p", "profile", 4, 0, 4);
    // A profile keeps three sums per cell: the weights, weight times y, and weight times y
    // squared. They are expected in fBinEntries, fArray and fSumw2.
    std::vector<double> pw(6, 0), pwy(6, 0), pwyy(6, 0);
    for (int i = 0; i < 30; ++i) {
        const double x = 0.15 * i - 0.2, y = 10 + (i % 5);
        p->Fill(x, y);
        const int b = bin_of(x, 4, 0, 4);
        pw[b] += 1;
        pwy[b] += y;
        pwyy[b] += y * y;
    }
    // The option "s" is what makes fErrorMode 1 in the expectation; the plain profile above has 0.
    auto *pw2 = new TProfile("pw", "weighted profile", 2, 0, 2, "s");
    pw2->Fill(0.5, 3, 2);
    pw2->Fill(0.5, 5, 1);
    pw2->Fill(1.5, 4, 0.5);

    auto *p2 = new TProfile2D("p2", "profile 2d", 3, 0, 3, 2, 0, 2);
    // Five x cells by four y cells. The largest y is 0.4 * 5 = 2, exactly the upper edge, and so
    // lands in overflow.
    std::vector<double> qw(5 * 4, 0), qwz(5 * 4, 0);
    for (int i = 0; i < 24; ++i) {
        const double x = 0.5 * (i % 7) - 0.5, y = 0.4 * (i % 6), z = i;
        p2->Fill(x, y, z);
        const int b = bin_of(x, 3, 0, 3) + 5 * bin_of(y, 2, 0, 2);
        qw[b] += 1;
        qwz[b] += z;
    }

    // Bins of their own widths, and one made by Add and Rebin of two fixed-bin histograms.
    const std::vector<double> edges = {0, 1, 3, 6, 10};
    auto *hv = new TH1D("hv", "variable bins", 4, edges.data());
    for (double x : {0.5, 2.0, 2.0, 7.0})
        hv->Fill(x);
    hv->GetXaxis()->SetBinLabel(1, "pedestal");
    hv->GetXaxis()->SetBinLabel(3, "source");
    // Labels bin 1 a second time: "dark" must replace "pedestal", leaving two labels in the list
    // and not three.
    hv->GetXaxis()->SetBinLabel(1, "dark");
    auto *ha = new TH1D("ha", "summed", 4, 0, 4);
    TH1D hb("hb", "b", 4, 0, 4);
    // Detached from the file, so that f->Write() does not store it; the key list below has no
    // "hb".
    hb.SetDirectory(nullptr);
    ha->Fill(0.5);
    hb.Fill(1.5);
    hb.Fill(3.5);
    // Before the rebinning the four bins hold 1, 2, 0, 2; merged in pairs they become 3 and 2.
    ha->Add(&hb, 2);
    ha->Rebin(2);

    f->Write();
    f->Close();
    delete f;

    // Cycle 1 of hd was written first; the newest cycle is listed in front of it.
    ex.key("hd", 2, "TH1D", "weighted doubles");
    ex.key("hd", 1, "TH1D", "weighted doubles");
    ex.key("hf", 1, "TH1F", "float histogram");
    ex.key("hs", 1, "TH1D", "set by bin");
    ex.key("h2", 1, "TH2D", "two dimensions");
    ex.key("p", 1, "TProfile", "profile");
    ex.key("pw", 1, "TProfile", "weighted profile");
    ex.key("p2", 1, "TProfile2D", "profile 2d");
    ex.key("hv", 1, "TH1D", "variable bins");
    ex.key("ha", 1, "TH1D", "summed");

    JsonOut &o = ex.object("hf", "TH1F");
    o.key("fName").value("hf").key("fTitle").value("float histogram");
    o.key("fNcells").value(12).key("fXaxis.fNbins").value(10).key("fXaxis.fXmin").value(0.0);
    o.key("fXaxis.fXmax").value(10.0).key("fXaxis.fTitle").value("x [cm]");
    o.key("fYaxis.fTitle").value("counts").key("fMinimum").value(-5.0).key("fMaximum").value(50.0);
    // Fills of weight 1 never switch on the squares, so fSumw2 has to be empty.
    o.key("fEntries").value(100).key("fArray").array(cf).key("fSumw2").array(std::vector<double>());
    ex.end();
    for (int cycle : {1, 2}) {
        JsonOut &d = ex.object("hd;" + std::to_string(cycle), "TH1D");
        d.key("fEntries").value(cycle == 1 ? 20 : 27);
        d.key("fArray").array(cycle == 1 ? cd1 : cd).key("fSumw2").array(cycle == 1 ? sd1 : sd);
        ex.end();
    }
    JsonOut &s = ex.object("hs", "TH1D");
    // The ten SetBinContent calls count as ten entries but add nothing to the sum of weights,
    // hence 0.
    s.key("fEntries").value(10).key("fTsumw").value(0.0).key("fArray").array(cs);
    ex.end();
    JsonOut &t = ex.object("h2", "TH2D");
    t.key("fNcells").value(48).key("fYaxis.fNbins").value(4).key("fYaxis.fXmin").value(-2.0);
    t.key("fYaxis.fTitle").value("y").key("fEntries").value(60).key("fArray").array(c2);
    ex.end();
    JsonOut &q = ex.object("p", "TProfile");
    q.key("fEntries").value(30).key("fArray").array(pwy).key("fSumw2").array(pwyy);
    q.key("fBinEntries").array(pw).key("fBinSumw2").array(std::vector<double>());
    q.key("fErrorMode").value(0);
    ex.end();
    JsonOut &w = ex.object("pw", "TProfile");
    // Worked by hand from the three fills. Bin 1 holds 2 * 3 + 1 * 5 = 11 with weights 2 + 1 = 3
    // and squares 4 + 1 = 5; bin 2 holds 0.5 * 4 = 2 with 0.5 and 0.25.
    w.key("fErrorMode").value(1).key("fArray").array(std::vector<double>{0, 11, 2, 0});
    w.key("fBinEntries").array(std::vector<double>{0, 3, 0.5, 0});
    w.key("fBinSumw2").array(std::vector<double>{0, 5, 0.25, 0});
    ex.end();
    JsonOut &v = ex.object("hv", "TH1D");
    v.key("fXaxis.fNbins").value(4).key("fXaxis.fXmax").value(10.0).key("fXaxis.fXbins").array(edges);
    v.key("fArray").array(std::vector<double>{0, 1, 2, 0, 1, 0}).key("fEntries").value(4);
    v.key("fXaxis.fLabels._typename").value("THashList");
    // fUniqueID carries the bin number of a label. The replaced label is expected to keep the
    // first place.
    v.key("fXaxis.fLabels.arr.0.fString").value("dark").key("fXaxis.fLabels.arr.0.fUniqueID").value(1);
    v.key("fXaxis.fLabels.arr.1.fString").value("source").key("fXaxis.fLabels.arr.1.fUniqueID").value(3);
    v.key("fXaxis.fLabels.arr.length").value(2);
    ex.end();
    JsonOut &a = ex.object("ha", "TH1D");
    a.key("fXaxis.fNbins").value(2).key("fXaxis.fXmax").value(4.0).key("fEntries").value(5);
    // One fill of weight 1 and two counted twice give 1 + 2 * 2 = 5, for the entries as for the
    // sum of weights.
    a.key("fArray").array(std::vector<double>{0, 3, 2, 0}).key("fTsumw").value(5.0);
    a.key("fTsumwx").value(0.5 + 2 * (1.5 + 3.5));
    ex.end();
    JsonOut &r = ex.object("p2", "TProfile2D");
    r.key("fEntries").value(24).key("fArray").array(qwz).key("fBinEntries").array(qw);
    ex.end();
    return true;
}

// A histogram above 16 MiB, stored as two compression blocks, beside a small one.
bool write_multiblock(const std::string &path, Expect &ex) {
    TFile *f = TFile::Open(path.c_str(), "RECREATE", "", 1);
    if (!f) return false;
    const int n = 2200000;
    auto *big = new TH1D("big", "two blocks", n, 0, n);
    // Sets every 997th bin and leaves the others zero, so that the array compresses well and a
    // shifted read shows up at once.
    for (int i = 0; i < n; i += 997)
        big->SetBinContent(i + 1, i % 13);
    big->Write();
    f->Close();
    delete f;
    ex.key("big", 1, "TH1D", "two blocks");
    JsonOut &o = ex.object("big", "TH1D");
    o.key("fNcells").value(n + 2).key("fArray.length").value(n + 2);
    // The samples lie in both blocks: element 2000 * 997 + 1 starts near byte 15.95 million of the
    // array, before the 16777215 limit, and 2199 * 997 + 1 near 17.54 million, after it. The
    // neighbour of each must be zero.
    for (int i : {0, 997, 1994, 2199 * 997, 2000 * 997}) {
        o.key("fArray." + std::to_string(i + 1)).value(static_cast<double>(i % 13));
        o.key("fArray." + std::to_string(i + 2)).value(0.0);
    }
    ex.end();
    return true;
}

// A file above 2 GiB: 64-bit seeks in header, keys, directory and free segments. Each
// histogram is written and deleted at once, so memory stays small.
int write_bigfile(const std::string &dir) {
    struct statvfs fs;
    // The product is formed in double, which cannot wrap round on a large disk.
    if (statvfs(dir.c_str(), &fs) != 0 || static_cast<double>(fs.f_bavail) * fs.f_frsize < 6e9) {
        std::printf("less than 6 GB free in %s: the file above 2 GiB is not written\n",
                    dir.c_str());
        // Differs from 0 for success and from 1 and 2 for errors, so the caller can tell a skipped
        // run apart.
        return 77;
    }
    const std::string path = dir + "/bigfile.root";
    TFile *f = TFile::Open(path.c_str(), "RECREATE", "", 0);
    if (!f) return 1;
    Expect ex;
    const int n = 2000000; // 16 MB per histogram, stored raw
    // 140 * 2000002 * 8 bytes come to about 2.24 GB, just above 2 GiB (2.147 GB). Fewer than 135
    // would not get there with bin data alone.
    const int count = 140;
    for (int i = 0; i < count; ++i) {
        auto *h = new TH1D(Form("h%03d", i), Form("part %d", i), n, 0, 1);
        h->SetBinContent(1, i);
        h->SetBinContent(n, 2.0 * i);
        h->Write();
        delete h;
    }
    // The end is read while the file is still open, and the error flag after Close, because Close
    // itself still writes. Both have to happen before the delete.
    const bool big = f->GetEND() > 2147483648LL;
    f->Close();
    const bool ok = !f->TestWriteError() && big;
    delete f;
    for (int i = 0; i < count; ++i)
        ex.key(Form("h%03d", i), 1, "TH1D", Form("part %d", i));
    // First, middle and last: the data of h139 begin beyond 2 GiB, so reading it needs a 64-bit
    // seek.
    for (int i : {0, 70, count - 1}) {
        JsonOut &o = ex.object(Form("h%03d", i), "TH1D");
        o.key("fTitle").value(Form("part %d", i)).key("fArray.length").value(n + 2);
        o.key("fArray.1").value(static_cast<double>(i)).key("fArray.2").value(0.0);
        o.key("fArray." + std::to_string(n)).value(2.0 * i);
        ex.end();
    }
    if (!ok || !ex.save(dir + "/bigfile.json")) return 1;
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 3 && std::string(argv[1]) == "--big") return write_bigfile(argv[2]);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s [--big] OUTDIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = true;
    {
        Expect ex;
        // If the ROOT file cannot be made, no expectation file is written for it. The trailing ok
        // in these steps keeps an earlier failure, while the later files are still attempted.
        ok = write_histograms(dir + "/histograms.root", 1, ex) &&
             ex.save(dir + "/histograms.json") && ok;
    }
    {
        Expect ex;
        ok = write_histograms(dir + "/uncompressed.root", 0, ex) &&
             ex.save(dir + "/uncompressed.json") && ok;
    }
    {
        // The 64-bit layout (header, keys, directory, free segments) on a small file.
        const rootlite::testing::BigFileThreshold small(3000);
        // `small` lives to the end of this block, so it covers the writing and is gone before the
        // multi-block file is made.
        Expect ex;
        ok = write_histograms(dir + "/biglayout.root", 1, ex) && ex.save(dir + "/biglayout.json") &&
             ok;
    }
    {
        Expect ex;
        ok = write_multiblock(dir + "/multiblock.root", ex) && ex.save(dir + "/multiblock.json") &&
             ok;
    }
    if (!ok) std::fprintf(stderr, "could not write the fixtures into %s\n", dir.c_str());
    return ok ? 0 : 1;
}
