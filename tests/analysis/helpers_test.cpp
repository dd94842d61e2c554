// Canvas, histogram and profile helpers: what they make and what they replace.
#include "utils.h"

#include "TCanvas.h"
#include "TDirectory.h"
#include "TH1.h"
#include "TH2.h"
#include "TList.h"
#include "TProfile.h"
#include "TProfile2D.h"
#include "TROOT.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Walks the whole collection and counts each name match, where FindObject would stop at the first
// one. A leftover duplicate therefore shows up as 2 in the tests below.
int count_named(const TCollection *list, const std::string &name) {
    int n = 0;
    TIter next(list);
    while (TObject *o = next())
        n += name == o->GetName();
    return n;
}

// Creates a histogram and then a canvas twice under one name, with different titles, binning and
// limits. A helper that handed back the earlier object would fail on those values, and one that
// kept both would fail on the count.
TEST(Helpers, SameNameReplacesTheEarlierObject) {
    TH1D *first = create_h1("h_twice", "first", 10, 0.0, 10.0);
    ASSERT_NE(first, nullptr);
    TH1D *second = create_h1("h_twice", "second", 20, -1.0, 1.0);
    EXPECT_EQ(count_named(gDirectory->GetList(), "h_twice"), 1);
    EXPECT_EQ(gROOT->FindObject("h_twice"), second);
    EXPECT_STREQ(second->GetTitle(), "second");
    EXPECT_EQ(second->GetNbinsX(), 20);
    EXPECT_EQ(second->GetXaxis()->GetXmin(), -1.0);
    EXPECT_EQ(second->GetXaxis()->GetXmax(), 1.0);
    EXPECT_EQ(second->GetDirectory(), gDirectory);

    TCanvas *c1 = create_canvas("c_twice", "one", 300, 200);
    // The pointer c1 must not be dereferenced from here on, since this call replaces the canvas it
    // points to.
    TCanvas *c2 = create_canvas("c_twice", "two", 400, 300);
    EXPECT_EQ(count_named(gROOT->GetListOfCanvases(), "c_twice"), 1);
    EXPECT_EQ(gROOT->FindObject("c_twice"), c2);
    EXPECT_STREQ(c2->GetTitle(), "two");
    (void)c1;
    delete c2;
    delete second;
}

// Histograms register in gDirectory and canvases in gROOT's list of canvases, so a helper that
// cleared just its own kind of list would leave the old object behind. The name passes from canvas
// to histogram, back to a canvas, then through the 2D histogram and both profiles.
TEST(Helpers, AnObjectOfAnotherClassIsDeletedToo) {
    create_canvas("shared", "a canvas", 300, 200);
    TH1D *h = create_h1("shared", "a histogram", 5, 0.0, 5.0);
    EXPECT_EQ(count_named(gROOT->GetListOfCanvases(), "shared"), 0);
    EXPECT_EQ(gROOT->FindObject("shared"), h);
    TCanvas *c = create_canvas("shared", "a canvas again", 300, 200);
    EXPECT_EQ(count_named(gDirectory->GetList(), "shared"), 0);
    EXPECT_EQ(gROOT->FindObject("shared"), c);
    // The next two calls stay within gDirectory but change class, so the count of 1 shows that the
    // TProfile took the place of the TH2D.
    TH2D *h2 = create_h2("shared", "2d", 2, 0, 2, 2, 0, 2);
    TProfile *p = create_profile("shared", "profile", 4, 0, 4, -1, 1);
    EXPECT_EQ(count_named(gDirectory->GetList(), "shared"), 1);
    EXPECT_EQ(gROOT->FindObject("shared"), p);
    (void)h2;
    TProfile2D *p2 = create_profile2d("shared", "profile 2d", 3, 0, 3, 3, 0, 3);
    EXPECT_EQ(gROOT->FindObject("shared"), p2);
    EXPECT_EQ(count_named(gDirectory->GetList(), "shared"), 1);
    delete p2;
}

TEST(Helpers, CanvasSizes) {
    struct Case {
        int width, height;
        int expect_w, expect_h;
    };
    // One negative dimension replaces both: -1 x 400 gives 700 x 500, and the valid 400 is
    // dropped. Zero is not negative and passes through, so 0 x 300 stays 0 x 300.
    const Case cases[] = {
        {600, 400, 600, 400}, {-1, 400, 700, 500}, {600, -1, 700, 500},
        {-5, -5, 700, 500},   {0, 0, 0, 0},        {0, 300, 0, 300},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        // The name is the same on each pass, so each call also replaces the canvas of the pass
        // before, and one delete after the loop is enough.
        TCanvas *canvas = create_canvas("sized", "sized", c.width, c.height);
        ASSERT_NE(canvas, nullptr);
        EXPECT_STREQ(canvas->GetName(), "sized");
        EXPECT_STREQ(canvas->GetTitle(), "sized");
        EXPECT_EQ(canvas->GetWindowWidth(), c.expect_w);
        EXPECT_EQ(canvas->GetWindowHeight(), c.expect_h);
        EXPECT_EQ(gROOT->GetListOfCanvases()->FindObject("sized"), canvas);
    }
    delete gROOT->FindObject("sized");
}

TEST(Helpers, ShapesOfWhatTheyMake) {
    TH2D *h2 = create_h2("shape_h2", "t2", 8, -0.5, 7.5, 16, 0.0, 32.0);
    EXPECT_STREQ(h2->GetTitle(), "t2");
    EXPECT_EQ(h2->GetNbinsX(), 8);
    EXPECT_EQ(h2->GetXaxis()->GetXmin(), -0.5);
    EXPECT_EQ(h2->GetXaxis()->GetXmax(), 7.5);
    EXPECT_EQ(h2->GetNbinsY(), 16);
    EXPECT_EQ(h2->GetYaxis()->GetXmin(), 0.0);
    EXPECT_EQ(h2->GetYaxis()->GetXmax(), 32.0);

    // The last two arguments are limits on the filled y values, not a second binned axis.
    TProfile *p = create_profile("shape_p", "tp", 10, 0.0, 5.0, -2.0, 2.0);
    EXPECT_STREQ(p->GetTitle(), "tp");
    EXPECT_EQ(p->GetNbinsX(), 10);
    EXPECT_EQ(p->GetXaxis()->GetXmax(), 5.0);
    EXPECT_EQ(p->GetYmin(), -2.0);
    EXPECT_EQ(p->GetYmax(), 2.0);
    EXPECT_STREQ(p->GetErrorOption(), "");
    // Values outside the y limits are not taken.
    p->Fill(1.0, 1.0);
    p->Fill(1.0, 3.0);
    // Bins are 0.5 wide from 0, so x = 1.0 falls in bin 3. The fill with y = 3.0 lies above the
    // limit of 2.0 and leaves the count at 1.
    EXPECT_EQ(p->GetBinEntries(3), 1.0);

    TProfile2D *p2 = create_profile2d("shape_p2", "tp2", 4, 0.0, 4.0, 6, -3.0, 3.0);
    EXPECT_STREQ(p2->GetTitle(), "tp2");
    EXPECT_EQ(p2->GetNbinsX(), 4);
    EXPECT_EQ(p2->GetNbinsY(), 6);
    EXPECT_EQ(p2->GetYaxis()->GetXmin(), -3.0);
    // The lookup is by object, not by name, so it shows that these very objects are registered in
    // the current directory. The casts give the list one common element type.
    for (TObject *o :
         {static_cast<TObject *>(h2), static_cast<TObject *>(p), static_cast<TObject *>(p2)})
        EXPECT_EQ(gDirectory->GetList()->FindObject(o), o);
    delete h2;
    delete p;
    delete p2;
}

TEST(Helpers, ADrawnHistogramLeavesItsCanvasWhenReplaced) {
    TCanvas *canvas = create_canvas("drawn_c", "drawn", 300, 200);
    TH1D *h = create_h1("drawn_h", "old", 4, 0.0, 4.0);
    // Draw adds the histogram to the current pad, so the canvas has to be made current first.
    canvas->cd();
    h->Draw("");
    ASSERT_EQ(canvas->GetListOfPrimitives()->GetSize(), 1);
    TH1D *fresh = create_h1("drawn_h", "new", 4, 0.0, 4.0);
    // The pad holds a plain pointer to what is drawn on it, so the replaced histogram has to leave
    // the list or the next paint would use a deleted object. The new one is not drawn for the
    // caller, hence 0 and not 1.
    EXPECT_EQ(canvas->GetListOfPrimitives()->GetSize(), 0);
    EXPECT_EQ(gROOT->FindObject("drawn_h"), fresh);
    delete fresh;
    delete canvas;
}

TEST(Helpers, AnObjectNotOnTheHeapIsLeftToItsOwner) {
    // This histogram lives on the stack under the name requested next. If create_h1 deleted it,
    // its destructor would run a second time at the end of the scope.
    TH1D local("local_h", "local", 3, 0.0, 3.0);
    TH1D *made = create_h1("local_h", "made", 3, 0.0, 3.0);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->GetTitle(), "made");
    EXPECT_STREQ(local.GetTitle(), "local"); // still alive
    delete made;
}

} // namespace
