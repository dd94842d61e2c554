// TTree::Draw, Project, Scan and GetEntries(selection) held against the same loops written by
// hand over the values the tree was filled with: every branch kind a converted run has (ints,
// doubles, vector<unsigned short>) and leaf-list arrays, fixed and counted.
#include "StdoutCapture.h"
#include "TempDir.h"

#include "TCanvas.h"
#include "TDirectory.h"
#include "TFile.h"
#include "TH1.h"
#include "TH2.h"
#include "TMath.h"
#include "TProfile.h"
#include "TROOT.h"
#include "TTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The expected contents of one entry. eventOf computes them from the entry number alone, so the
// hand loops never depend on anything read back from the file under test.
struct Event {
    Int_t n;
    Double_t TDCTime;
    std::vector<unsigned short> ADC;
    Float_t q[4];
    Int_t nh;
    UShort_t id;
    Int_t nx;
    // Five slots are enough because nx is e % 6 and so at most 5. The counted branch x[nx] reads
    // its elements straight from this array.
    Double_t x[5];
};

// Keeping this at 61 or below keeps the TDCTime values distinct, since eventOf takes them from e *
// 37 modulo 61. The literal 276 and the default-binning limits further down also depend on this
// number.
constexpr int kEvents = 60;

// Builds entry e by arithmetic only, so SetUp can call it once to fill the tree and again to fill
// the events list and get identical values. Changing a formula here shifts the spans, table rows
// and counts written out as literals in the tests.
Event eventOf(int e) {
    Event v{};
    v.n = e % 7;
    // The remainder runs from 0 to 60, giving a span of 0.3 to 9.7. Entry 0 has the lowest value
    // and entry 28 the highest (28 * 37 = 1036, remainder 60). Entry 1 gives 0.3 + 9.4 * 37 / 60 =
    // 6.0966667, the value in the Scan table.
    v.TDCTime = 0.3 + 9.4 * ((e * 37) % 61) / 60.0;
    // Entries 0, 11, 22, 33, 44 and 55 get an empty vector, the rest 1 to 9 values. Both extremes
    // matter: ADC[3] and ADC[n] must skip short vectors, and an empty one must give no rows. Entry
    // 1 has 1 + 5 = 6 values.
    const int size = e % 11 == 0 ? 0 : 1 + (e * 5) % 9;
    // The values wrap at 700, so they need not rise within an entry. Entry 7 starts at 659, 670,
    // 681, 692 and then drops to 403.
    for (int i = 0; i < size; ++i) v.ADC.push_back(static_cast<unsigned short>(400 + (e * 37 + i * 11) % 300));
    // These are multiples of one half, which a float holds exactly, so ADC-q gives the same number
    // whether it is worked out in float or in double.
    for (int i = 0; i < 4; ++i) v.q[i] = static_cast<Float_t>(0.5 * e - 3 * i);
    v.nh = e % 5;
    v.id = static_cast<UShort_t>(1000 + e);
    v.nx = e % 6;
    // Only the first nx elements are set; the others stay zero from the value initialisation and
    // are not part of the entry. Entry 5 gets 1.25, 2.25, 3.25, 4.25 and 5.25.
    for (int i = 0; i < v.nx; ++i) v.x[i] = 0.25 * e + i;
    return v;
}

// The q[4]/F:nh/I:id/s leaf list lies in memory as this struct does.
struct Hits {
    // The order and types must match the leaf list, which is read from the start of the struct: q
    // at byte 0, nh at 16, id at 20. Moving a field would store the wrong bytes under a leaf's
    // name.
    Float_t q[4];
    Int_t nh;
    UShort_t id;
};

// Writes the events to a file in a temporary directory, reopens it and hands the tests the tree as
// read from disk, beside the same events in memory. The reopened file is the current directory, so
// histograms made by Draw land in it and are found through gDirectory.
class TreeDraw : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.ok());
        path = dir.path() + "/events.root";
        {
            TFile f(path.c_str(), "RECREATE");
            TTree t("EventInfo", "EventInfo");
            // The branches keep the addresses of v and h, so both must outlive the fill loop and
            // be changed in place.
            Event v{};
            Hits h{};
            t.Branch("n", &v.n);
            t.Branch("TDCTime", &v.TDCTime);
            t.Branch("ADC", &v.ADC);
            t.Branch("hits", &h, "q[4]/F:nh/I:id/s");
            // The counter branch has to exist before x is declared, because the x[nx] leaf list
            // looks up nx by name in the tree.
            t.Branch("nx", &v.nx, "nx/I");
            t.Branch("x", v.x, "x[nx]/D");
            for (int e = 0; e < kEvents; ++e) {
                // Assigning to v replaces its contents but not its address, so the branch on v.ADC
                // stays valid even when the vector's own storage moves.
                v = eventOf(e);
                for (int i = 0; i < 4; ++i) h.q[i] = v.q[i];
                h.nh = v.nh;
                h.id = v.id;
                t.Fill();
            }
            t.Write();
            f.Close();
        }
        // Reopening means the tests go through stored baskets and not through the buffers of the
        // tree that was filled.
        file.reset(TFile::Open(path.c_str()));
        ASSERT_TRUE(file && !file->IsZombie());
        file->GetObject("EventInfo", tree);
        ASSERT_NE(tree, nullptr);
        for (int e = 0; e < kEvents; ++e) events.push_back(eventOf(e));
    }
    void TearDown() override {
        // Closing the file also destroys the tree and the histograms attached to it. The current
        // directory then goes back to gROOT, so that nothing later is registered in a file that is
        // gone.
        file.reset();
        gROOT->cd();
    }
    TempDir dir;
    std::string path;
    std::unique_ptr<TFile> file;
    // Owned by the file, so it must not be deleted, and it is invalid once the file is reset.
    TTree *tree = nullptr;
    std::vector<Event> events;
};

// What a hand loop gives for one event: (value, weight) pairs, or (y, x, weight).
using Emit1 = std::function<void(double, double)>;
// One expression and selection, with a loop that emits the rows Draw should produce in the same
// order. The entry number is passed along with the event because Entry$ cannot be worked out from
// the event's values.
struct Case1 {
    const char *label, *varexp, *selection;
    std::function<void(int e, const Event &, const Emit1 &)> hand;
};

// Shared by the fixed-binning and the default-binning tests, so a case added here is checked in
// both. A hand loop must leave out rows of weight zero, since its number of calls is compared with
// the row count Draw returns.
const Case1 kCases1[] = {
    {"int branch", "n", "", [](int, const Event &v, const Emit1 &f) { f(v.n, 1); }},
    {"double branch", "TDCTime", "", [](int, const Event &v, const Emit1 &f) { f(v.TDCTime, 1); }},
    {"vector loops over its values", "ADC", "",
     [](int, const Event &v, const Emit1 &f) { for (auto a : v.ADC) f(a, 1); }},
    {"vector element, skipped where too short", "ADC[3]", "",
     [](int, const Event &v, const Emit1 &f) { if (v.ADC.size() > 3) f(v.ADC[3], 1); }},
    {"index by a branch", "ADC[n]", "",
     [](int, const Event &v, const Emit1 &f) { if (static_cast<size_t>(v.n) < v.ADC.size()) f(v.ADC[v.n], 1); }},
    {"leaf-list array loops", "q", "", [](int, const Event &v, const Emit1 &f) { for (float a : v.q) f(a, 1); }},
    {"branch.leaf", "hits.id", "", [](int, const Event &v, const Emit1 &f) { f(v.id, 1); }},
    {"leaf by its own name", "nh", "", [](int, const Event &v, const Emit1 &f) { f(v.nh, 1); }},
    {"counted array", "x", "", [](int, const Event &v, const Emit1 &f) { for (int i = 0; i < v.nx; ++i) f(v.x[i], 1); }},
    {"two arrays in step, the shorter sets the count", "ADC-q", "",
     [](int, const Event &v, const Emit1 &f) {
         // Entry 1 has six ADC values against four in q and gives four rows; entry 2 has only two
         // ADC values and gives two.
         for (size_t i = 0; i < v.ADC.size() && i < 4; ++i) f(v.ADC[i] - v.q[i], 1);
     }},
    {"precedence", "n+2*TDCTime-6/3", "", [](int, const Event &v, const Emit1 &f) { f(v.n + 2 * v.TDCTime - 2, 1); }},
    {"parentheses and unary minus", "-(n+1)*(TDCTime-5)", "",
     [](int, const Event &v, const Emit1 &f) { f(-(v.n + 1) * (v.TDCTime - 5), 1); }},
    {"math functions", "sqrt(TDCTime)+TMath::Abs(n-3)+log10(id)+pow(n,2)+exp(-TDCTime)", "",
     [](int, const Event &v, const Emit1 &f) {
         f(std::sqrt(v.TDCTime) + std::abs(v.n - 3) + std::log10(v.id) + v.n * v.n + std::exp(-v.TDCTime), 1);
     }},
    {"scalar selection", "TDCTime", "n>2 && !(TDCTime<3) || n==0",
     [](int, const Event &v, const Emit1 &f) { if ((v.n > 2 && !(v.TDCTime < 3)) || v.n == 0) f(v.TDCTime, 1); }},
    {"selection weights", "TDCTime", "n*(TDCTime>5)",
     [](int, const Event &v, const Emit1 &f) { if (v.n * (v.TDCTime > 5)) f(v.TDCTime, v.n); }},
    {"array selection loops with the array", "ADC", "ADC>550",
     [](int, const Event &v, const Emit1 &f) { for (auto a : v.ADC) if (a > 550) f(a, 1); }},
    {"array selection over a scalar", "n", "ADC>550",
     [](int, const Event &v, const Emit1 &f) { for (auto a : v.ADC) if (a > 550) f(v.n, 1); }},
    {"Entry$ and Entries$", "Entries$-Entry$", "Entry$%3==0",
     [](int e, const Event &, const Emit1 &f) { if (e % 3 == 0) f(kEvents - e, 1); }},
    {"Iteration$", "ADC*(Iteration$<2)+Iteration$", "",
     [](int, const Event &v, const Emit1 &f) {
         // For entry 1 the values are 437 and 448 + 1 = 449, after which the comparison turns to 0
         // and only the index is left: 2, 3, 4, 5.
         for (size_t i = 0; i < v.ADC.size(); ++i) f(v.ADC[i] * (i < 2) + static_cast<double>(i), 1);
     }},
    {"Length$ and Sum$", "Length$(ADC)+Sum$(ADC>500)/100", "",
     [](int, const Event &v, const Emit1 &f) {
         // Both functions collapse the array, so an entry gives exactly one row, and an empty
         // vector still gives a row of value 0. Entry 3 has seven values, 511 to 577, all above
         // 500: 7 + 7 / 100 = 7.07.
         int above = 0;
         for (auto a : v.ADC) above += a > 500;
         f(v.ADC.size() + above / 100.0, 1);
     }},
    {"counted array against its counter", "x-nx", "x>5",
     [](int, const Event &v, const Emit1 &f) { for (int i = 0; i < v.nx; ++i) if (v.x[i] > 5) f(v.x[i] - v.nx, 1); }},
};

// Compares two histograms cell by cell and then by their statistics. A difference in cell count
// ends the comparison at once, as the loop below would otherwise index cells that one of them
// lacks.
void expectSame(const TH1 &got, const TH1 &want, const std::string &label) {
    ASSERT_EQ(got.GetNcells(), want.GetNcells()) << label;
    // Cells include underflow and overflow, so values outside the axis are compared too. In the
    // unary minus case entry 13 has n = 6 and TDCTime = 8.76, giving about -26.3, which falls into
    // cell 0 of an axis starting at -20.
    for (Int_t b = 0; b < want.GetNcells(); ++b)
        EXPECT_DOUBLE_EQ(got.GetBinContent(b), want.GetBinContent(b)) << label << " bin " << b;
    EXPECT_DOUBLE_EQ(got.GetEntries(), want.GetEntries()) << label;
    // The mean and spread come from the unbinned values, so they reveal a wrong value that happens
    // to fall in the right bin. They are running sums of rounded numbers, hence a tolerance and
    // not equality.
    EXPECT_NEAR(got.GetMean(), want.GetMean(), 1e-9) << label;
    EXPECT_NEAR(got.GetStdDev(), want.GetStdDev(), 1e-9) << label;
    EXPECT_NEAR(got.GetSumOfWeights(), want.GetSumOfWeights(), 1e-9) << label;
}

} // namespace

// Runs the shared cases with the binning given in the expression, first through Draw and then
// through Project, and holds both against one histogram filled by hand.
TEST_F(TreeDraw, OneDimensionAgainstTheHandLoop) {
    int k = 0;
    for (const Case1 &c : kCases1) {
        // A new name for each case keeps Draw from finding and reusing the histogram of the case
        // before.
        const std::string name = "h" + std::to_string(k++);
        const std::string v = std::string(c.varexp) + ">>" + name + "(57,-20,1100)";
        const Long64_t rows = tree->Draw(v.c_str(), c.selection, "goff");
        auto *h = dynamic_cast<TH1F *>(gDirectory->FindObject(name.c_str()));
        ASSERT_NE(h, nullptr) << c.label;
        TH1F want("want", "want", 57, -20, 1100);
        // Detached from the directory so that looking up a name there can only find what Draw or
        // the test put in on purpose.
        want.SetDirectory(nullptr);
        Long64_t count = 0;
        for (int e = 0; e < kEvents; ++e)
            c.hand(e, events[e], [&](double x, double w) {
                want.Fill(x, w);
                ++count;
            });
        // Without this a case selecting nothing would pass by comparing two empty histograms.
        EXPECT_GT(count, 0) << c.label;
        EXPECT_EQ(rows, count) << c.label;
        expectSame(*h, want, c.label);
        // Project gives the same.
        TH1F p(("p" + name).c_str(), "p", 57, -20, 1100);
        // Project fills an existing histogram found by name, which is why p, unlike want, stays
        // attached to the current directory.
        EXPECT_EQ(tree->Project(p.GetName(), c.varexp, c.selection), count) << c.label;
        expectSame(p, want, std::string(c.label) + " (Project)");
    }
}

// Checks that in y:x the first expression goes to the vertical axis, for a two-dimensional
// histogram and for a profile. The hand loops therefore fill with n first.
TEST_F(TreeDraw, TwoDimensionsAndProfilesYColonX) {
    const Long64_t rows = tree->Draw("ADC:n>>h2(7,0,7,30,400,700)", "TDCTime>2", "goff");
    auto *h2 = dynamic_cast<TH2F *>(gDirectory->FindObject("h2"));
    ASSERT_NE(h2, nullptr);
    TH2F want("w2", "w2", 7, 0, 7, 30, 400, 700);
    want.SetDirectory(nullptr);
    Long64_t count = 0;
    for (const Event &v : events)
        if (v.TDCTime > 2)
            for (auto a : v.ADC) want.Fill(v.n, a), ++count;
    EXPECT_EQ(rows, count);
    expectSame(*h2, want, "ADC:n");
    // expectSame looks at the mean along x only, so the y axis needs its own check.
    EXPECT_NEAR(h2->GetMean(2), want.GetMean(2), 1e-9);

    const Long64_t prow = tree->Draw("TDCTime:n>>hp(7,0,7)", "", "prof goff");
    auto *hp = dynamic_cast<TProfile *>(gDirectory->FindObject("hp"));
    ASSERT_NE(hp, nullptr);
    TProfile wp("wp", "wp", 7, 0, 7);
    wp.SetDirectory(nullptr);
    for (const Event &v : events) wp.Fill(v.n, v.TDCTime);
    EXPECT_EQ(prow, kEvents);
    // Seven bins plus underflow at 0 and overflow at 8. Content is the mean of TDCTime in the bin,
    // so the number of entries and the error are compared as well to pin down what went into it.
    for (Int_t b = 0; b <= 8; ++b) {
        EXPECT_DOUBLE_EQ(hp->GetBinContent(b), wp.GetBinContent(b)) << b;
        EXPECT_DOUBLE_EQ(hp->GetBinEntries(b), wp.GetBinEntries(b)) << b;
        EXPECT_NEAR(hp->GetBinError(b), wp.GetBinError(b), 1e-12) << b;
    }
}

// Draw finds hadd by name in the current directory. A plain >> empties it first, so two draws
// leave 60 entries, while >>+ keeps them and ends at 120; the returned count is that of the single
// draw, 60, in all three calls.
TEST_F(TreeDraw, ExistingHistogramsAreResetOrAddedTo) {
    TH1F h("hadd", "hadd", 10, 0, 10);
    TH1F want("want", "want", 10, 0, 10);
    want.SetDirectory(nullptr);
    for (const Event &v : events) want.Fill(v.TDCTime);
    EXPECT_EQ(tree->Draw("TDCTime>>hadd", "", "goff"), kEvents);
    EXPECT_EQ(tree->Draw("TDCTime>>hadd", "", "goff"), kEvents); // reset first
    expectSame(h, want, ">>h");
    EXPECT_EQ(tree->Draw("TDCTime>>+hadd", "", "goff"), kEvents);
    for (const Event &v : events) want.Fill(v.TDCTime);
    expectSame(h, want, ">>+h");
}

// ROOT's default binning: 100 bins for one dimension, limits widened by a tenth and rounded
// (worked out by hand from THLimitsFinder's rule); integer quantities get whole-number bins.
TEST_F(TreeDraw, DefaultBinningIntoHtemp) {
    struct Case {
        const char *varexp;
        Int_t bins;
        double lo, hi;
    } cases[] = {
        // TDCTime spans [0.3, 9.7]: [0, 10.64] in bins of 0.2, cut to the values: [0, 10.6].
        {"TDCTime", 100, 0, 10.6},
        // n spans 0..6, an integer: [0, 7] in whole bins.
        {"n", 7, 0, 7},
        // ADC spans 402..699, an integer: widened by 5 * 297 / 100 either side to
        // [387.15, 713.85], rounded to bins of 5 within it, [390, 710]; then bins of
        // int(320 / 100) = 3 grown to cover the widened range: 108 bins over [387, 711].
        {"ADC", 108, 387, 711},
    };
    for (const Case &c : cases) {
        EXPECT_GT(tree->Draw(c.varexp, "", "goff"), 0) << c.varexp;
        auto *h = dynamic_cast<TH1F *>(gDirectory->FindObject("htemp"));
        ASSERT_NE(h, nullptr) << c.varexp;
        EXPECT_EQ(h->GetNbinsX(), c.bins) << c.varexp;
        EXPECT_NEAR(h->GetXaxis()->GetXmin(), c.lo, 1e-9) << c.varexp;
        EXPECT_NEAR(h->GetXaxis()->GetXmax(), c.hi, 1e-9) << c.varexp;
        EXPECT_STREQ(h->GetXaxis()->GetTitle(), c.varexp);
        // Empty underflow and overflow show that the limits found cover all the values.
        EXPECT_EQ(h->GetBinContent(0) + h->GetBinContent(h->GetNbinsX() + 1), 0) << c.varexp;
        // The limits as computed (10.6 is 53 * 0.2 there, a value may sit on an edge).
        TH1F want("want", "want", c.bins, h->GetXaxis()->GetXmin(), h->GetXaxis()->GetXmax());
        want.SetDirectory(nullptr);
        const std::string v = c.varexp;
        for (const Event &e : events) {
            if (v == "TDCTime") want.Fill(e.TDCTime);
            else if (v == "n") want.Fill(e.n);
            else for (auto a : e.ADC) want.Fill(a);
        }
        expectSame(*h, want, c.varexp);
    }
    // Past GetEstimate() values the limits come from all of them (ROOT would extend the axis
    // instead): the same histogram as when every value is kept.
    EXPECT_EQ(tree->Draw("ADC", "", "goff"), 276);
    auto *kept = dynamic_cast<TH1F *>(gDirectory->FindObject("htemp"));
    ASSERT_NE(kept, nullptr);
    // The next Draw makes another htemp in the same directory. Taking this one out of the
    // directory and into a unique_ptr keeps it alive for the comparison.
    kept->SetDirectory(nullptr);
    std::unique_ptr<TH1F> whole(kept);
    tree->SetEstimate(10);
    // With room for only 10 values the 276 cannot all be kept. The figure 276 is the total length
    // of the ADC vectors: 297 by the size formula, less 21 for the six entries that are left
    // empty.
    EXPECT_EQ(tree->Draw("ADC", "", "goff"), 276);
    // Called without an argument to go back to the default, so the draws that follow are not run
    // with the limit of 10.
    tree->SetEstimate();
    auto *twice = dynamic_cast<TH1F *>(gDirectory->FindObject("htemp"));
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice->GetXaxis()->GetXmin(), 387);
    expectSame(*twice, *whole, "past the estimate");
    // An 'e' anywhere in the option gives the new histogram its sums of squared weights.
    EXPECT_EQ(tree->Draw("n", "", "goff e"), kEvents);
    auto *withErrors = dynamic_cast<TH1F *>(gDirectory->FindObject("htemp"));
    ASSERT_NE(withErrors, nullptr);
    // One sum per cell, the two outside the axis included: 7 bins give 9. The draw after it,
    // without the 'e', must come back to none, which shows the setting is not carried over.
    EXPECT_EQ(withErrors->GetSumw2N(), withErrors->GetNbinsX() + 2);
    EXPECT_EQ(tree->Draw("n", "", "goff"), kEvents);
    EXPECT_EQ(dynamic_cast<TH1F *>(gDirectory->FindObject("htemp"))->GetSumw2N(), 0);
    // Two dimensions: 40 by 40.
    EXPECT_EQ(tree->Draw("TDCTime:n", "", "goff"), kEvents);
    auto *h2 = dynamic_cast<TH2F *>(gDirectory->FindObject("htemp"));
    ASSERT_NE(h2, nullptr);
    EXPECT_EQ(h2->GetNbinsY(), 40);
    EXPECT_EQ(h2->GetEntries(), kEvents);
}

// Without binning the values are kept until the limits are known and filled from there: the
// same contents as the hand loop filled over the limits found, weights and y:x order included.
TEST_F(TreeDraw, DefaultBinningFillsAsTheHandLoop) {
    for (const Case1 &c : kCases1) {
        const Long64_t rows = tree->Draw(c.varexp, c.selection, "goff");
        auto *h = dynamic_cast<TH1F *>(gDirectory->FindObject("htemp"));
        ASSERT_NE(h, nullptr) << c.label;
        // The axis is taken from the result itself, so this test judges only how the kept values
        // are filled; the limits are checked in the test before.
        const TAxis *ax = h->GetXaxis();
        TH1F want("want", "want", ax->GetNbins(), ax->GetXmin(), ax->GetXmax());
        want.SetDirectory(nullptr);
        Long64_t count = 0;
        for (int e = 0; e < kEvents; ++e)
            c.hand(e, events[e], [&](double x, double w) {
                want.Fill(x, w);
                ++count;
            });
        EXPECT_EQ(rows, count) << c.label;
        expectSame(*h, want, std::string(c.label) + " (default binning)");
    }
    struct Case2 {
        const char *label, *varexp, *selection, *option;
    } cases2[] = {
        {"y:x", "TDCTime:n", "", "goff"},
        {"y:x weighted", "TDCTime:n", "n*(TDCTime>5)", "goff"},
        {"profile weighted", "TDCTime:n", "n*(TDCTime>5)", "prof goff"},
    };
    for (const Case2 &c : cases2) {
        const std::string sel = c.selection;
        EXPECT_GT(tree->Draw(c.varexp, c.selection, c.option), 0) << c.label;
        auto *h = dynamic_cast<TH1 *>(gDirectory->FindObject("htemp"));
        ASSERT_NE(h, nullptr) << c.label;
        const TAxis *ax = h->GetXaxis(), *ay = h->GetYaxis();
        std::unique_ptr<TH1> want;
        // The result's own type decides what is built by hand, and the equal cell count asserted
        // below must hold before the cells are compared by index.
        if (dynamic_cast<TProfile *>(h)) {
            want = std::make_unique<TProfile>("want", "want", ax->GetNbins(), ax->GetXmin(), ax->GetXmax());
        } else {
            want = std::make_unique<TH2F>("want", "want", ax->GetNbins(), ax->GetXmin(), ax->GetXmax(),
                                          ay->GetNbins(), ay->GetXmin(), ay->GetXmax());
        }
        want->SetDirectory(nullptr);
        for (const Event &v : events) {
            const double w = sel.empty() ? 1 : v.n * (v.TDCTime > 5);
            // A row whose selection gives 0 is dropped. Entry 3 has n = 3 and TDCTime = 8.13 and
            // counts with weight 3; entry 7 has n = 0 and is left out.
            if (w != 0) want->Fill(v.n, v.TDCTime, w);
        }
        ASSERT_EQ(h->GetNcells(), want->GetNcells()) << c.label;
        for (Int_t b = 0; b < want->GetNcells(); ++b) {
            EXPECT_DOUBLE_EQ(h->GetBinContent(b), want->GetBinContent(b)) << c.label << " bin " << b;
            // The error depends on the squared weights, so it catches a weight applied wrongly in
            // a way that the content alone may not show.
            EXPECT_NEAR(h->GetBinError(b), want->GetBinError(b), 1e-12) << c.label << " bin " << b;
        }
        EXPECT_NEAR(h->GetMean(1), want->GetMean(1), 1e-9) << c.label;
        EXPECT_NEAR(h->GetMean(2), want->GetMean(2), 1e-9) << c.label;
    }
}

// An entry counts once however many of its array elements pass. Entry 7 has four ADC values above
// 650 and still adds 1, where Draw would report four rows.
TEST_F(TreeDraw, GetEntriesCountsEntriesWithAnySelectedInstance) {
    struct Case {
        const char *selection;
        std::function<bool(const Event &)> hand;
    } cases[] = {
        {"n>3", [](const Event &v) { return v.n > 3; }},
        {"ADC>650", [](const Event &v) { for (auto a : v.ADC) if (a > 650) return true; return false; }},
        {"x>4 && n<5", [](const Event &v) { for (int i = 0; i < v.nx; ++i) if (v.x[i] > 4 && v.n < 5) return true; return false; }},
    };
    for (const Case &c : cases) {
        Long64_t want = 0;
        for (const Event &v : events) want += c.hand(v);
        // The count must lie strictly between none and all, so the selection is seen both to
        // accept and to reject.
        EXPECT_GT(want, 0) << c.selection;
        EXPECT_LT(want, kEvents) << c.selection;
        EXPECT_EQ(tree->GetEntries(c.selection), want) << c.selection;
    }
    EXPECT_EQ(tree->GetEntries(""), kEvents);
}

// Compares the printed table character by character for scalars, then checks the Instance column
// that appears when an array is scanned.
TEST_F(TreeDraw, ScanPrintsRootsTable) {
    StdoutCapture out;
    out.start();
    const Long64_t rows = tree->Scan("n:TDCTime", "Entry$<2");
    const std::string text = out.text();
    EXPECT_EQ(rows, 2);
    // Values in ten characters at most, cut to nine as ROOT cuts them (6.09666667).
    const std::string want =
        "************************************\n"
        "*    Row   *         n *   TDCTime *\n"
        "************************************\n"
        "*        0 *         0 *       0.3 *\n"
        "*        1 *         1 * 6.0966666 *\n"
        "************************************\n"
        "==> 2 selected entries\n";
    EXPECT_EQ(text, want);
    StdoutCapture out2;
    out2.start();
    EXPECT_EQ(tree->Scan("ADC", "Entry$==1"), static_cast<Long64_t>(events[1].ADC.size()));
    const std::string t2 = out2.text();
    EXPECT_NE(t2.find("*    Row   * Instance *       ADC *"), std::string::npos) << t2;
    // Entry 1 has six values, so its last instance is 5, with the value 437 + 5 * 11 = 492.
    EXPECT_NE(t2.find("*        1 *        5 *       " + std::to_string(events[1].ADC[5]) + " *"), std::string::npos) << t2;
}

// Each bad expression must return -1, report the cause and leave the directory as it was.
// Positions count from 0 over the whole string and not per column: in n:TDCTime+foo the name foo
// starts at 10. An expression that breaks off is reported at its length, as with 8 for "TDCTime>".
TEST_F(TreeDraw, ErrorsNameWhatAndWhereAndFillNothing) {
    struct Case {
        const char *varexp, *selection, *message;
    } cases[] = {
        {"nope+1", "", "unknown name \"nope\" (no branch or leaf of tree EventInfo has it) at position 0"},
        {"n+*2", "", "a value is expected, not \"*\" at position 2"},
        {"n:TDCTime+foo", "", "unknown name \"foo\" at position 10"},
        {"sqrt(n", "", "missing \")\" after the arguments of sqrt at position 6"},
        {"frobnicate(n)", "", "unknown function \"frobnicate\" at position 0"},
        {"n[2]", "", "\"n\" holds one value per entry and takes no index at position 1"},
        {"n", "TDCTime>", "in the selection \"TDCTime>\": expression ends where a value is expected at position 8"},
        {"n)", "", "unexpected \")\" at position 1"},
        {"hits", "", "branch \"hits\" holds several leaves: name one (hits.q)"},
        {"n>>h(0,1)", "", "cannot read the histogram"},
        {"n:n:n:n", "", "has 4 columns"},
        {"", "", "no expression to draw"},
        {"n:", "", "empty expression at position 2"},
    };
    for (const Case &c : cases) {
        // The number of objects is taken before the draw, so a histogram left behind by a failed
        // one would show as a difference.
        const Int_t before = gDirectory->GetList()->GetSize();
        testing::internal::CaptureStderr();
        const Long64_t r = tree->Draw(c.varexp, c.selection, "goff");
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(r, -1) << c.varexp;
        EXPECT_NE(err.find("Error in <TTree::Draw>"), std::string::npos) << err;
        const std::string m = c.message;
        // The unknown-name message names the tree; the position follows it.
        const std::string head = m.substr(0, m.find(" at position"));
        // The text and the position are searched for separately, and the part in parentheses about
        // the tree is cut off first. Messages without these parts are compared whole, because a
        // find that fails makes substr take the full string.
        EXPECT_NE(err.find(head.substr(0, head.find(" (no branch"))), std::string::npos) << c.varexp << ": " << err;
        if (m.find(" at position") != std::string::npos)
            EXPECT_NE(err.find(m.substr(m.find(" at position"))), std::string::npos) << c.varexp << ": " << err;
        EXPECT_EQ(gDirectory->GetList()->GetSize(), before) << c.varexp;
    }
    // The other two entry points fail in the same way, and each message has to carry the name of
    // the method that was called.
    testing::internal::CaptureStderr();
    EXPECT_EQ(tree->GetEntries("n>"), -1);
    EXPECT_EQ(tree->Scan("m"), -1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Error in <TTree::GetEntries>"), std::string::npos) << err;
    EXPECT_NE(err.find("Error in <TTree::Scan>"), std::string::npos) << err;
}

// Draw reads into buffers of its own: the caller's addresses get the caller's values after it.
TEST_F(TreeDraw, CallersAddressesAreKept) {
    // Starts at a value no entry has, and adc starts null, so the comparisons can only succeed if
    // GetEntry fills the caller's variables after Draw has run.
    Int_t n = -1;
    std::vector<unsigned short> *adc = nullptr;
    ASSERT_EQ(tree->SetBranchAddress("n", &n), 0);
    ASSERT_EQ(tree->SetBranchAddress("ADC", &adc), 0);
    ASSERT_GT(tree->Draw("ADC:n", "", "goff"), 0);
    for (int e = 0; e < kEvents; ++e) {
        ASSERT_GT(tree->GetEntry(e), 0);
        EXPECT_EQ(n, events[e].n);
        EXPECT_EQ(*adc, events[e].ADC);
    }
    // The vector was allocated during reading because the pointer started null; the test holds it
    // and frees it.
    delete adc;
}

// A basket that cannot be read stops Draw: -1, an error, and no histogram made.
TEST(TreeDrawRead, ADamagedBasketFailsLoudlyAndLeavesNothing) {
    TempDir dir;
    const std::string path = dir.path() + "/damaged.root";
    {
        TFile f(path.c_str(), "RECREATE");
        TTree t("t", "t");
        Double_t x = 0;
        t.Branch("x", &x);
        for (int e = 0; e < 20000; ++e) {
            // The sine gives values with little repetition, so the 160000 bytes of data stay large
            // in the file and a third of the way in lies among the baskets.
            x = std::sin(e);
            t.Fill();
        }
        t.Write();
    }
    // The baskets fill the file after its first record; spoil bytes in the middle of them.
    FILE *fp = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(fp, nullptr);
    std::fseek(fp, 0, SEEK_END);
    const long size = std::ftell(fp);
    std::fseek(fp, size / 3, SEEK_SET);
    const std::vector<char> junk(512, '\x5a');
    std::fwrite(junk.data(), 1, junk.size(), fp);
    std::fclose(fp);
    std::unique_ptr<TFile> f(TFile::Open(path.c_str()));
    ASSERT_TRUE(f && !f->IsZombie());
    TTree *t = nullptr;
    f->GetObject("t", t);
    ASSERT_NE(t, nullptr);
    // The two forms create their histogram at different times: with binning given it can exist
    // before reading starts, without it only after the limits are known. Neither may remain after
    // the failure.
    for (const char *v : {"x>>hbad(10,-1,1)", "x"}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(t->Draw(v, "", "goff"), -1) << v;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("stopped at an entry that could not be read"), std::string::npos) << err;
        EXPECT_NE(err.find("Error in <TBranch::GetEntry>"), std::string::npos) << err;
    }
    EXPECT_EQ(f->FindObject("hbad"), nullptr);
    EXPECT_EQ(f->FindObject("htemp"), nullptr);
}
