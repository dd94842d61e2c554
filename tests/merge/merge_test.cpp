// quindle-merge on files made here with known fills: every histogram class rootlite reads is
// the sum of the sources (contents, errors, entries, running sums) worked out by hand from
// the fills, profiles merged as profiles, trees' entries all present and in order with the
// values they were filled with, baskets copied as stored, directories, objects that cannot be
// merged, damaged and missing sources, -f, -T and -j.

#include "Merge.h"
#include "MergeTruth.h"
#include "RunProgram.h"
#include "TempDir.h"

#include "TFile.h"
#include "TH1.h"
#include "TH2.h"
#include "TNamed.h"
#include "TProfile.h"
#include "TProfile2D.h"
#include "TTree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Writes ROOT files from fills and tree rows given by small formulas, runs the merge program on
// them and compares the merged file with sums computed from the same formulas. fillsOf, valueOf
// and rowOf are the shared source of truth: writeSource puts their values into a file, while Truth
// and expectRows recompute them, so a change to a formula reaches both sides. Sources writes three
// such files and gathers their truth; expectHist, expectProfile and expectRows then check a
// result. Most tests start the program as a separate process and judge its exit status and error
// text, and one calls the library directly. The files must be complete and closed before a merge
// reads them.
const std::string kMerge = std::string(QUINDLE_BINARY_DIR) + "/quindle-merge";

// Cells are 0.5 wide in x and 2 wide in y. With the cells below and above, a 1D histogram has 22
// cells and a 2D one 22 * 7 = 154.
const Axis1 kX{20, -2.0, 8.0}, kY{5, 0.0, 10.0};

// The fills of source s: values on cell centres and beyond both ends of the axes, weights
// 0.5, 1 and 2 (whose sums are exact in any order) in the sources that keep errors.
std::vector<Fill> fillsOf(int s, bool weighted) {
    // Worked fill for s = 0, k = 1: cx = 7 % 22 - 1 = 6 and cy = 3 % 7 - 1 = 2, so x = -2 + 6.5 *
    // 0.5 = 1.25, y = 2.5 * 2 = 5 and the weight is 1 either way. Axis1::cell puts that x in cell
    // 7.
    std::vector<Fill> out;
    // The number of fills depends on the source (60, 67, 74), so a source merged twice or left out
    // also shows in the entries.
    for (int k = 0; k < 60 + 7 * s; ++k) {
        // 7 has no factor in common with the 22 cells, so any 22 fills in a row visit each x cell
        // once, the two outer ones included. The same holds for 3 and the 7 cells in y.
        const int cx = (k * 7 + s * 3) % (kX.n + 2) - 1; // -1 below, n above
        const int cy = (k * 3 + s) % (kY.n + 2) - 1;
        const double wx = (kX.hi - kX.lo) / kX.n, wy = (kY.hi - kY.lo) / kY.n;
        const double w = weighted ? (k % 3 == 0 ? 0.5 : k % 3 == 1 ? 1.0 : 2.0) : 1.0;
        out.push_back({kX.lo + (cx + 0.5) * wx, kY.lo + (cy + 0.5) * wy, w});
    }
    return out;
}

// The profiled value of fill k: a multiple of 0.25 from -3 to 6.75, exact in binary. For s = 1, k
// = 2 it is 0.25 * 31 - 3 = 4.75. k must be the fill's index in fillsOf, as writeSource and
// Truth::add both use it.
double valueOf(int s, size_t k) {
    return 0.25 * static_cast<double>((k * 13 + static_cast<size_t>(s) * 5) % 40) - 3.0;
}

// The value of each branch at the merged tree's entry g.
struct Row {
    int i;
    double x;
    std::vector<double> v;
    std::string s;
};
// Builds the row from its number alone, so writer and checker need no shared table. Entry 7 has i
// = 7, x = -3.5, v = {70, 71} and s = "entry 7". The length of v runs from 0 to 4, so entries of
// varying size and empty vectors are covered.
Row rowOf(long long g) {
    Row r;
    r.i = static_cast<int>(g);
    r.x = 0.5 * static_cast<double>(g) - 7;
    for (long long k = 0; k < g % 5; ++k) r.v.push_back(static_cast<double>(g * 10 + k));
    r.s = "entry " + std::to_string(g);
    return r;
}

// What sets one source apart from another; the defaults give an unweighted source with the common
// binning, no tree and no note.
struct SourceSetup {
    int index = 0;
    bool weighted = false;
    // firstEntry is the row number this source's tree starts at, so that sources written with
    // consecutive ranges merge into rows 0, 1, 2 and so on. With entries at 0 no tree is written.
    long long firstEntry = 0, entries = 0;
    bool extraDir = false;   // a histogram in dir/sub that only some sources have
    // Applied to hd alone; the other histograms keep kX.n bins, so a refusal can be pinned to that
    // one name.
    int nbinsX = kX.n;       // another binning, for the refusal
    bool lessBranches = false;
    std::string note = "";   // a TNamed "note" with this title
};

// Writes a source: every histogram class with s's fills, a profile of each kind, the tree t
// (small baskets: several per branch), a directory, a note.
void writeSource(const std::string &path, const SourceSetup &setup) {
    TFile f(path.c_str(), "RECREATE");
    ASSERT_TRUE(f.IsOpen());
    const std::vector<Fill> fills = fillsOf(setup.index, setup.weighted);
    auto *hd = new TH1D("hd", "TH1D", setup.nbinsX, kX.lo, kX.hi);
    auto *hf = new TH1F("hf", "TH1F", kX.n, kX.lo, kX.hi);
    auto *hi = new TH1I("hi", "TH1I", kX.n, kX.lo, kX.hi);
    auto *h2d = new TH2D("h2d", "TH2D", kX.n, kX.lo, kX.hi, kY.n, kY.lo, kY.hi);
    auto *h2f = new TH2F("h2f", "TH2F", kX.n, kX.lo, kX.hi, kY.n, kY.lo, kY.hi);
    auto *p1 = new TProfile("p1", "TProfile", kX.n, kX.lo, kX.hi);
    auto *p2 = new TProfile2D("p2", "TProfile2D", kX.n, kX.lo, kX.hi, kY.n, kY.lo, kY.hi);
    // Called before the first fill, so the sums of squared weights cover all fills. h2f gets no
    // call here, yet it is later checked against the same weighted errors as h2d.
    if (setup.weighted) {
        hd->Sumw2();
        hf->Sumw2();
        h2d->Sumw2();
        p1->Sumw2();
    }
    for (size_t k = 0; k < fills.size(); ++k) {
        const Fill &q = fills[k];
        hd->Fill(q.x, q.w);
        hf->Fill(q.x, q.w);
        hi->Fill(q.x); // integer cells: weight 1
        h2d->Fill(q.x, q.y, q.w);
        h2f->Fill(q.x, q.y, q.w);
        p1->Fill(q.x, valueOf(setup.index, k), q.w);
        // p2 is filled without a weight even in weighted sources; Truth::add matches this by
        // giving it the fill with weight 1.
        p2->Fill(q.x, q.y, valueOf(setup.index, k));
    }
    if (setup.extraDir) {
        TDirectory *d = f.mkdir("dir");
        TDirectory *sub = d->mkdir("sub");
        sub->cd();
        auto *deep = new TH1D("deep", "deep", 4, 0, 4);
        deep->Fill(setup.index % 4);
        // Back to the top directory; otherwise what is made next would land in dir/sub.
        f.cd();
    }
    // kTRUE returns dir if it is already there, as it is when extraDir has just made it.
    TDirectory *always = f.mkdir("dir", "", kTRUE);
    always->cd();
    auto *inner = new TH1D("inner", "inner", 3, 0, 3);
    // One fill of weight 2 into bin 2: three merged sources must give a content of 6 but only 3
    // entries.
    inner->Fill(1.5, 2);
    f.cd();
    if (!setup.note.empty()) {
        TNamed note("note", setup.note.c_str());
        // A TNamed on the stack belongs to no directory, so f.Write() would not pick it up; it is
        // written explicitly while it still exists.
        f.WriteTObject(&note);
    }
    if (setup.entries > 0) {
        auto *t = new TTree("t", "merged tree");
        Row r;
        // The branches keep the addresses of r's members, so r must outlive the filling and be
        // assigned to, never replaced by another object. The third argument is the basket size in
        // bytes, small enough to be filled several times over by a few dozen entries.
        t->Branch("i", &r.i, 160);
        t->Branch("x", &r.x, 200);
        if (!setup.lessBranches) {
            t->Branch("v", &r.v, 400);
            t->Branch("s", &r.s, 400);
        }
        for (long long g = setup.firstEntry; g < setup.firstEntry + setup.entries; ++g) {
            r = rowOf(g);
            t->Fill();
        }
    }
    f.Write();
    f.Close();
}

// The hand-made truth of the sum of the sources' histograms.
struct Truth {
    HistTruth h1{kX, kX, false}, hi{kX, kX, false}, h2{kX, kY, true}, p1{kX, kX, false},
        p2{kX, kY, true};
    void add(int s, bool weighted) {
        const std::vector<Fill> fills = fillsOf(s, weighted);
        for (size_t k = 0; k < fills.size(); ++k) {
            Fill q = fills[k];
            h1.add(q);
            h2.add(q);
            p1.addProfile(q, valueOf(s, k));
            // TH1I and TProfile2D are filled with weight 1 in writeSource, so their truth drops
            // the weight of the shared fill.
            Fill one = q;
            one.w = 1;
            hi.add(one);
            p2.addProfile(one, valueOf(s, k));
        }
    }
};

// Compares all cells, the outer ones included, then the entries and the running sums. The running
// sums leave out fills beyond the axes, so they can't be derived from the cells and are checked on
// their own. A failed assertion returns from here only; the calling test goes on.
void expectHist(const TH1 *h, const HistTruth &t, const char *what) {
    ASSERT_NE(h, nullptr) << what;
    SCOPED_TRACE(what);
    ASSERT_EQ(h->GetNcells(), static_cast<Int_t>(t.sumw.size()));
    for (Int_t c = 0; c < h->GetNcells(); ++c) {
        // Contents can be compared this tightly even for TH1F: they are sums of 0.5, 1 and 2,
        // which a float holds exactly at this size.
        EXPECT_DOUBLE_EQ(h->GetBinContent(c), t.sumw[static_cast<size_t>(c)]) << "cell " << c;
        EXPECT_NEAR(h->GetBinError(c), std::sqrt(t.sumw2[static_cast<size_t>(c)]), 1e-12) << "cell " << c;
    }
    EXPECT_DOUBLE_EQ(h->GetEntries(), t.entries);
    Double_t s[TH1::kNstat] = {0};
    h->GetStats(s);
    // A 1D histogram has four sums (w, w^2, wx, wx^2); a 2D one adds those for y, y^2 and xy.
    for (int i = 0; i < (t.twoD ? 7 : 4); ++i) EXPECT_NEAR(s[i], t.stats[i], 1e-9) << "stat " << i;
}

// twoD must match the real class of h, because it selects the cast used to read the entries of a
// cell. Had the merge added profiles as plain histograms, the cells would hold sums of means
// instead of the mean over all fills, and the content check would fail.
void expectProfile(const TH1 *h, const HistTruth &t, const char *what, bool twoD) {
    ASSERT_NE(h, nullptr) << what;
    SCOPED_TRACE(what);
    ASSERT_EQ(h->GetNcells(), static_cast<Int_t>(t.sumw.size()));
    for (Int_t c = 0; c < h->GetNcells(); ++c) {
        const double n = t.sumw[static_cast<size_t>(c)];
        const double entries = twoD ? static_cast<const TProfile2D *>(h)->GetBinEntries(c)
                                    : static_cast<const TProfile *>(h)->GetBinEntries(c);
        EXPECT_DOUBLE_EQ(entries, n) << "cell " << c;
        const double mean = n > 0 ? t.sumwy[static_cast<size_t>(c)] / n : 0;
        EXPECT_NEAR(h->GetBinContent(c), mean, 1e-12) << "cell " << c;
        if (n > 0 && !twoD) {
            // kERRORMEAN: the spread over the square root of the effective entries.
            const double spread = std::sqrt(std::max(0.0, t.sumwy2[static_cast<size_t>(c)] / n - mean * mean));
            // For weights 0.5 and 2 in one cell: n = 2.5, the squares add up to 4.25, so neff =
            // 6.25 / 4.25, about 1.47 fills rather than 2.
            const double neff = n * n / t.sumw2[static_cast<size_t>(c)];
            EXPECT_NEAR(h->GetBinError(c), spread / std::sqrt(neff), 1e-9) << "cell " << c;
        }
    }
    EXPECT_DOUBLE_EQ(h->GetEntries(), t.entries);
    Double_t s[TH1::kNstat] = {0};
    h->GetStats(s);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(s[i], t.stats[i], 1e-9) << "stat " << i;
    // A 1D profile keeps the sums of its values in slots 4 and 5. In a TProfile2D those slots
    // don't hold them, and addProfile keeps no y sums to compare with, so there the check stops at
    // the first four.
    if (!twoD) {
        EXPECT_NEAR(s[4], t.pstats[0], 1e-9);
        EXPECT_NEAR(s[5], t.pstats[1], 1e-9);
    }
}

// Reads every entry of the merged tree t and compares it with the rows it was filled with.
void expectRows(TFile &f, long long entries) {
    TTree *t = nullptr;
    f.GetObject("t", t);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->GetEntries(), entries);
    Int_t i = 0;
    Double_t x = 0;
    // Left null so that reading allocates the objects; they are then this function's to delete.
    std::vector<double> *v = nullptr;
    std::string *s = nullptr;
    ASSERT_EQ(t->SetBranchAddress("i", &i), 0);
    ASSERT_EQ(t->SetBranchAddress("x", &x), 0);
    ASSERT_EQ(t->SetBranchAddress("v", &v), 0);
    ASSERT_EQ(t->SetBranchAddress("s", &s), 0);
    for (long long g = 0; g < entries; ++g) {
        ASSERT_GT(t->GetEntry(g), 0) << g;
        const Row r = rowOf(g);
        ASSERT_EQ(i, r.i) << g;
        ASSERT_EQ(x, r.x) << g;
        ASSERT_EQ(*v, r.v) << g;
        ASSERT_EQ(*s, r.s) << g;
    }
    delete v;
    delete s;
}

// The stored sizes of each branch's baskets, in order.
std::map<std::string, std::vector<Int_t>> basketBytes(const std::string &path) {
    std::map<std::string, std::vector<Int_t>> out;
    TFile f(path.c_str());
    TTree *t = nullptr;
    f.GetObject("t", t);
    if (!t) return out;
    for (TObject *o : *t->GetListOfBranches()) {
        auto *b = static_cast<TBranch *>(o);
        // The size table can be longer than the number of baskets written, so only the first
        // GetWriteBasket() values count.
        out[b->GetName()].assign(b->GetBasketBytes().begin(),
                                 b->GetBasketBytes().begin() + b->GetWriteBasket());
    }
    return out;
}

bool exists(const std::string &p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

// Three sources: weighted, plain, weighted; 40 + 55 + 70 entries of t.
struct Sources {
    TempDir dir;
    std::vector<std::string> paths;
    Truth truth;
    long long entries = 0;
    Sources() {
        const long long n[3] = {40, 55, 70};
        for (int s = 0; s < 3; ++s) {
            SourceSetup setup;
            setup.index = s;
            setup.weighted = s != 1;
            // The running total makes the rows consecutive: the trees start at 0, 40 and 95 and
            // end at 165, so merged entry g must equal rowOf(g), provided the sources are given in
            // this order.
            setup.firstEntry = entries;
            setup.entries = n[s];
            setup.extraDir = s == 1; // first met in the second source
            setup.note = "note of source " + std::to_string(s);
            paths.push_back(dir.file("src" + std::to_string(s) + ".root"));
            writeSource(paths.back(), setup);
            truth.add(s, setup.weighted);
            entries += n[s];
        }
    }
};

ProgramResult merge(const std::vector<std::string> &args) {
    return run_program(kMerge, args);
}

} // namespace

TEST(Merge, HistogramsProfilesTreesAndDirectoriesAreTheSumOfTheSources) {
    Sources src;
    const std::string out = src.dir.file("merged.root");
    // The target comes first on the command line, then the sources in order.
    std::vector<std::string> args{out};
    args.insert(args.end(), src.paths.begin(), src.paths.end());
    const ProgramResult r = merge(args);
    ASSERT_EQ(r.status, 0) << r.err;
    // The note cannot be merged: it is the first source's, and the merge says so.
    EXPECT_NE(r.err.find("note (TNamed) cannot be merged: kept from " + src.paths[0]), std::string::npos)
        << r.err;

    TFile f(out.c_str());
    ASSERT_TRUE(f.IsOpen());
    TH1 *h = nullptr;
    f.GetObject("hd", h);
    expectHist(h, src.truth.h1, "TH1D");
    f.GetObject("hf", h);
    expectHist(h, src.truth.h1, "TH1F");
    f.GetObject("hi", h);
    expectHist(h, src.truth.hi, "TH1I");
    f.GetObject("h2d", h);
    expectHist(h, src.truth.h2, "TH2D");
    f.GetObject("h2f", h);
    expectHist(h, src.truth.h2, "TH2F");
    f.GetObject("p1", h);
    expectProfile(h, src.truth.p1, "TProfile", false);
    f.GetObject("p2", h);
    expectProfile(h, src.truth.p2, "TProfile2D", true);
    EXPECT_STREQ(h->ClassName(), "TProfile2D");

    // Directories: dir/inner in every source, dir/sub/deep in the second only.
    f.GetObject("dir/inner", h);
    ASSERT_NE(h, nullptr);
    // Bin 2 holds 2 from each of the three sources.
    EXPECT_DOUBLE_EQ(h->GetBinContent(2), 6.0);
    EXPECT_DOUBLE_EQ(h->GetEntries(), 3.0);
    f.GetObject("dir/sub/deep", h);
    ASSERT_NE(h, nullptr);
    // The second source fills the value 1, which lies in bin 2 of four unit bins.
    EXPECT_DOUBLE_EQ(h->GetBinContent(2), 1.0);
    EXPECT_DOUBLE_EQ(h->GetEntries(), 1.0);

    TNamed *note = nullptr;
    f.GetObject("note", note);
    ASSERT_NE(note, nullptr);
    EXPECT_STREQ(note->GetTitle(), "note of source 0");
    delete note; // a TNamed read back is the caller's, as in ROOT

    expectRows(f, src.entries);
    f.Close();

    // The baskets are the sources' records as they were stored, one after the other.
    const auto merged = basketBytes(out);
    ASSERT_EQ(merged.size(), 4u);
    for (const auto &kv : merged) {
        std::vector<Int_t> want;
        for (const std::string &p : src.paths) {
            const auto one = basketBytes(p).at(kv.first);
            want.insert(want.end(), one.begin(), one.end());
        }
        // More than three baskets from three sources means at least one source has several, so the
        // order within a source is tested too.
        EXPECT_GT(want.size(), 3u) << kv.first;
        EXPECT_EQ(kv.second, want) << kv.first;
    }

    // The independent inspector finds the file sound.
    const ProgramResult inspect = run_program(std::string(QUINDLE_BINARY_DIR) + "/quindle-rootinspect", {out});
    EXPECT_EQ(inspect.status, 0) << inspect.out << inspect.err;
    EXPECT_NE(inspect.out.find("structure: ok"), std::string::npos) << inspect.out;
}

TEST(Merge, ParallelProcessesGiveTheSameSums) {
    Sources src;
    const std::string out = src.dir.file("merged.root");
    // Each source twice: 6 sources in 3 parts of 2.
    std::vector<std::string> args{"-j", "3", out};
    // The list is 0, 1, 2, 0, 1, 2, so the middle part joins the end of the first round to the
    // start of the second.
    for (int k = 0; k < 2; ++k) args.insert(args.end(), src.paths.begin(), src.paths.end());
    const ProgramResult r = merge(args);
    ASSERT_EQ(r.status, 0) << r.err;
    TFile f(out.c_str());
    TH1 *h = nullptr;
    f.GetObject("hd", h);
    // All the sums are linear in the fills, so doubling them, those of w^2 included, is the same
    // as adding each source twice.
    HistTruth twice = src.truth.h1;
    for (size_t c = 0; c < twice.sumw.size(); ++c) {
        twice.sumw[c] *= 2;
        twice.sumw2[c] *= 2;
    }
    twice.entries *= 2;
    for (double &s : twice.stats) s *= 2;
    expectHist(h, twice, "TH1D, sources twice, in parts");
    TTree *t = nullptr;
    f.GetObject("t", t);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetEntries(), 2 * src.entries);
    Int_t i = -1;
    t->SetBranchAddress("i", &i);
    for (long long g = 0; g < 2 * src.entries; ++g) {
        ASSERT_GT(t->GetEntry(g), 0);
        // Entries must follow the order of the arguments, whichever part finishes first: entry 165
        // is row 0 again.
        ASSERT_EQ(i, g % src.entries) << g;
    }
    // No part is left beside the target.
    EXPECT_EQ(TempDir::entries(src.dir.path()), 4u);
}

TEST(Merge, DamagedAndMissingSources) {
    Sources src;
    // A source cut short, as a copy that stopped half way.
    const std::string cut = src.dir.file("cut.root");
    {
        // Both damaged files derive from source 1, which they stand in for below, so the good
        // sources are always 0 and 2.
        std::ifstream in(src.paths[1], std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    // A basket whose record no longer says what its branch's tables say.
    const std::string basket = src.dir.file("basket.root");
    {
        std::ifstream in(src.paths[1], std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        TFile f(src.paths[1].c_str());
        TTree *t = nullptr;
        f.GetObject("t", t);
        ASSERT_NE(t, nullptr);
        // The position of the second basket of x, taken from the branch's own table; the whole
        // file was already copied into bytes.
        const Long64_t seek = t->GetBranch("x")->GetBasketSeek()[1];
        // A record starts with its length as a big-endian 4-byte number, so this is its lowest
        // byte and the length changes by 16. The rest of the file stays readable.
        bytes[static_cast<size_t>(seek) + 3] ^= 0x10; // fNbytes
        std::ofstream(basket, std::ios::binary) << bytes;
    }
    const std::string missing = src.dir.file("missing.root");
    const std::string out = src.dir.file("merged.root");
    struct Case {
        const char *label;
        std::string bad;
    } cases[] = {{"cut short", cut}, {"a basket damaged", basket}, {"missing", missing}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The bad source sits between two good ones, so the failure comes after some input has
        // already been accepted; even so no target may remain.
        ProgramResult r = merge({out, src.paths[0], c.bad, src.paths[2]});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(c.bad), std::string::npos) << r.err;
        EXPECT_FALSE(exists(out));

        // With -k the bad source is skipped with a message and the run counts as a success.
        r = merge({"-k", out, src.paths[0], c.bad, src.paths[2]});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("skipping " + c.bad), std::string::npos) << r.err;
        TFile f(out.c_str());
        TH1 *h = nullptr;
        f.GetObject("hd", h);
        Truth two;
        two.add(0, true);
        two.add(2, true);
        expectHist(h, two.h1, "TH1D of the good sources");
        TTree *t = nullptr;
        f.GetObject("t", t);
        ASSERT_NE(t, nullptr);
        // Only the count is checked: the rows of source 1 are absent, so entry g is no longer
        // rowOf(g) from 40 on.
        EXPECT_EQ(t->GetEntries(), 40 + 70);
        f.Close();
        // The next case starts without -f and expects no target, so this one must go.
        std::remove(out.c_str());
    }
}

TEST(Merge, TargetIsReplacedOnlyWithForceAndNeverASource) {
    Sources src;
    const std::string out = src.dir.file("merged.root");
    { std::ofstream(out) << "old"; }
    ProgramResult r = merge({out, src.paths[0]});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("exists"), std::string::npos) << r.err;
    std::ifstream old(out);
    std::string text;
    old >> text;
    EXPECT_EQ(text, "old");

    r = merge({"-f", out, src.paths[0]});
    ASSERT_EQ(r.status, 0) << r.err;
    TFile f(out.c_str());
    EXPECT_TRUE(f.IsOpen());
    f.Close();

    // The force option doesn't extend to a target that is also read as a source.
    r = merge({"-f", src.paths[0], src.paths[0], src.paths[1]});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("is also a source"), std::string::npos) << r.err;

    // Compression: -f0 stores the objects as they are; an algorithm rootlite lacks is refused.
    r = merge({"-f0", out, src.paths[0]});
    ASSERT_EQ(r.status, 0) << r.err;
    TFile g(out.c_str());
    // The setting is 100 times the algorithm plus the level, so the remainder is the level; 505
    // below is algorithm 5 at level 5.
    EXPECT_EQ(g.GetCompressionSettings() % 100, 0);
    g.Close();
    r = merge({"-f505", out, src.paths[0]});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("compression algorithm 5"), std::string::npos) << r.err;
    r = merge({"-x", out, src.paths[0]});
    // Status 2 marks a wrong command line, status 1 a merge that was refused or failed.
    EXPECT_EQ(r.status, 2);
}

TEST(Merge, WithoutTreesAndRefusals) {
    TempDir dir;
    SourceSetup a;
    a.entries = 30;
    SourceSetup otherBins = a;
    otherBins.index = 1;
    otherBins.firstEntry = 30;
    otherBins.nbinsX = kX.n + 1;
    SourceSetup otherTree = a;
    otherTree.index = 1;
    otherTree.firstEntry = 30;
    otherTree.lessBranches = true;
    writeSource(dir.file("a.root"), a);
    writeSource(dir.file("bins.root"), otherBins);
    writeSource(dir.file("tree.root"), otherTree);
    const std::string out = dir.file("merged.root");

    // says is the name of the object that doesn't fit, which the message must contain so that a
    // user can find it.
    struct Case {
        const char *label, *source, *says;
    } cases[] = {{"other bins", "bins.root", "hd"}, {"other branches", "tree.root", "tree t"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const ProgramResult r = merge({out, dir.file("a.root"), dir.file(c.source)});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(exists(out));
    }
    // -T: no tree; then the sources of other branches merge.
    const ProgramResult r = merge({"-T", out, dir.file("a.root"), dir.file("tree.root")});
    ASSERT_EQ(r.status, 0) << r.err;
    TFile f(out.c_str());
    TTree *t = nullptr;
    f.GetObject("t", t);
    // t starts as null and GetObject leaves it null when the file has no such tree.
    EXPECT_EQ(t, nullptr);
    TH1 *h = nullptr;
    f.GetObject("hi", h);
    ASSERT_NE(h, nullptr);
    Truth both;
    both.add(0, false);
    both.add(1, false);
    expectHist(h, both.hi, "TH1I");
}

// Leaves a merged file and what JSROOT must find in it, for tests/js/check_merge.mjs.
TEST(MergeJsroot, WritesMergedFileAndExpectations) {
    Sources src;
    const std::string folder = std::string(QUINDLE_BINARY_DIR) + "/tests/merge/jsroot";
    ::mkdir(folder.c_str(), 0755);
    const std::string out = folder + "/merged.root";
    // The folder is kept from one run to the next, so the target may already exist and -f is
    // needed.
    std::vector<std::string> args{"-f", out};
    args.insert(args.end(), src.paths.begin(), src.paths.end());
    const ProgramResult r = merge(args);
    ASSERT_EQ(r.status, 0) << r.err;
    std::ostringstream j;
    // 17 significant digits are enough for a double to be read back unchanged.
    j.precision(17);
    auto list = [&](const std::vector<double> &v) {
        j << "[";
        for (size_t k = 0; k < v.size(); ++k) j << (k ? "," : "") << v[k];
        j << "]";
    };
    j << "{\"file\":\"merged.root\",\"hists\":{";
    const std::pair<const char *, const HistTruth *> hists[] = {
        {"hd", &src.truth.h1}, {"hf", &src.truth.h1}, {"hi", &src.truth.hi}, {"h2d", &src.truth.h2}};
    for (size_t k = 0; k < 4; ++k) {
        j << (k ? "," : "") << "\"" << hists[k].first << "\":{\"entries\":" << hists[k].second->entries
          << ",\"array\":";
        list(hists[k].second->sumw);
        j << ",\"sumw2\":";
        // The TH1I never had Sumw2 called and was filled with weight 1, so the expected list is
        // empty rather than a copy of the contents.
        list(std::string(hists[k].first) == "hi" ? std::vector<double>{} : hists[k].second->sumw2);
        j << "}";
    }
    j << "},\"profile\":{\"name\":\"p1\",\"entries\":";
    // Here entries is a list with the sum of weights per cell, unlike the single number given for
    // the histograms above.
    list(src.truth.p1.sumw);
    j << ",\"sums\":";
    list(src.truth.p1.sumwy);
    j << "},\"tree\":{\"name\":\"t\",\"i\":[";
    for (long long g = 0; g < src.entries; ++g) j << (g ? "," : "") << rowOf(g).i;
    j << "],\"x\":[";
    for (long long g = 0; g < src.entries; ++g) j << (g ? "," : "") << rowOf(g).x;
    j << "],\"v\":[";
    for (long long g = 0; g < src.entries; ++g) {
        j << (g ? "," : "");
        list(rowOf(g).v);
    }
    j << "],\"s\":[";
    // The strings go out without escaping, which holds only as long as rowOf makes them from plain
    // letters, spaces and digits.
    for (long long g = 0; g < src.entries; ++g) j << (g ? "," : "") << "\"" << rowOf(g).s << "\"";
    j << "]}}";
    std::ofstream(folder + "/expect.json") << j.str() << "\n";
}

TEST(Merge, GroupsOfRunsAndListedSources) {
    Sources src;
    // Per chosen groups: two runs, then one, through the library the campaign uses.
    const auto groups = quindle::GroupOutputs(src.paths, src.dir.file("group_%d.root"), 2);
    ASSERT_EQ(groups.size(), 2u);
    std::ostringstream log;
    quindle::MergeOptions opt;
    opt.verbosity = 0;
    const auto results = quindle::MergeGroups(groups, opt, log);
    ASSERT_EQ(results.size(), 2u);
    const long long entries[2] = {40 + 55, 70};
    for (size_t g = 0; g < 2; ++g) {
        SCOPED_TRACE(groups[g].target);
        ASSERT_TRUE(results[g].ok) << log.str();
        EXPECT_EQ(results[g].entries, entries[g] + 0);
        TFile f(groups[g].target.c_str());
        TTree *t = nullptr;
        f.GetObject("t", t);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->GetEntries(), entries[g]);
        TH1 *h = nullptr;
        f.GetObject("hi", h);
        Truth want;
        // Group g covers sources 2g and 2g + 1, cut off at 3: g = 1 gives s = 2 alone.
        for (size_t s = 2 * g; s < std::min<size_t>(3, 2 * g + 2); ++s) want.add(static_cast<int>(s), s != 1);
        expectHist(h, want.hi, "TH1I of the group");
    }
    // Per campaign: every run's output, listed in a file as "@FILE" names it.
    const std::string list = src.dir.file("runs.txt");
    {
        std::ofstream l(list);
        // The comment line and the leading spaces must be ignored by the reader of the list, or
        // the merge would look for files of those names.
        l << "# the campaign's outputs\n";
        for (const std::string &p : src.paths) l << "  " << p << "\n";
    }
    const std::string out = src.dir.file("all.root");
    const ProgramResult r = merge({out, "@" + list});
    ASSERT_EQ(r.status, 0) << r.err;
    TFile f(out.c_str());
    expectRows(f, src.entries);
    // An unreadable list is a command line error, reported as 2 although the target also exists
    // already and -f is absent.
    EXPECT_EQ(merge({out, "@" + src.dir.file("no-such-list")}).status, 2);
}

// Files ROOT wrote (tests/rootlite/reference, see its README): a tree merged with itself holds
// its entries twice, as ROOT's reader reads them; a split object's tree is refused.
TEST(Merge, TreesRootWrote) {
    TempDir dir;
    const std::string ref = std::string(QUINDLE_SOURCE_DIR) + "/tests/rootlite/reference/";
    const std::string sample = ref + "uproot-sample-6.20.04-zlib.root";
    const std::string out = dir.file("twice.root");
    ProgramResult r = merge({out, sample, sample});
    ASSERT_EQ(r.status, 0) << r.err;
    TFile a(sample.c_str()), m(out.c_str());
    TTree *ta = nullptr, *tm = nullptr;
    a.GetObject("sample", ta);
    m.GetObject("sample", tm);
    ASSERT_NE(ta, nullptr);
    ASSERT_NE(tm, nullptr);
    ASSERT_EQ(tm->GetEntries(), 2 * ta->GetEntries());
    Int_t ia = 0, im = 0;
    Double_t da = 0, dm = 0;
    ASSERT_EQ(ta->SetBranchAddress("i4", &ia), 0);
    ASSERT_EQ(tm->SetBranchAddress("i4", &im), 0);
    ASSERT_EQ(ta->SetBranchAddress("f8", &da), 0);
    ASSERT_EQ(tm->SetBranchAddress("f8", &dm), 0);
    for (Long64_t g = 0; g < tm->GetEntries(); ++g) {
        // The original is read round again from its start, so entry n of the merged tree, with n
        // the original's count, is compared with entry 0.
        ASSERT_GT(ta->GetEntry(g % ta->GetEntries()), 0);
        ASSERT_GT(tm->GetEntry(g), 0);
        ASSERT_EQ(im, ia) << g;
        ASSERT_EQ(dm, da) << g;
    }
    r = merge({dir.file("split.root"), ref + "uproot-small-evnt-tree-fullsplit.root"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("branch evt holds a Event, whose class description"), std::string::npos) << r.err;
}

// Labelled bins: the same labels add up; others are refused (ROOT would match them by label).
TEST(Merge, LabelledBins) {
    TempDir dir;
    // Writes one histogram with contents 1, 2 and 3 in bins 1 to 3. Position fixes the contents
    // and only the labels vary, so adding abc and acb bin by bin would mix b with c.
    auto write = [&](const std::string &name, std::vector<const char *> labels) {
        TFile f(dir.file(name).c_str(), "RECREATE");
        auto *h = new TH1D("lab", "lab", 3, 0, 3);
        for (int i = 0; i < 3; ++i) {
            h->GetXaxis()->SetBinLabel(i + 1, labels[static_cast<size_t>(i)]);
            h->Fill(i + 0.5, i + 1);
        }
        f.Write();
        f.Close();
    };
    write("abc.root", {"a", "b", "c"});
    write("abc2.root", {"a", "b", "c"});
    write("acb.root", {"a", "c", "b"});
    const std::string out = dir.file("merged.root");
    ProgramResult r = merge({out, dir.file("abc.root"), dir.file("acb.root")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("lab"), std::string::npos) << r.err;
    EXPECT_FALSE(exists(out));
    // The same target works without -f because the refused merge left no file behind.
    r = merge({out, dir.file("abc.root"), dir.file("abc2.root")});
    ASSERT_EQ(r.status, 0) << r.err;
    TFile f(out.c_str());
    TH1 *h = nullptr;
    f.GetObject("lab", h);
    ASSERT_NE(h, nullptr);
    // Twice the contents 1, 2 and 3 gives 2, 4 and 6.
    for (int i = 1; i <= 3; ++i) EXPECT_DOUBLE_EQ(h->GetBinContent(i), 2.0 * i);
    EXPECT_STREQ(h->GetXaxis()->GetBinLabel(3), "c");
}
