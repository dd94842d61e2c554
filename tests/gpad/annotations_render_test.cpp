// Annotations and the style as the painter draws them, at pixels worked out here from ROOT's
// geometry: a 700 x 500 canvas, a frame inside margins of 0.1 (x 70 ... 630, y 450 ... 50 on
// the device) showing x 0 ... 10 and y 0 ... 100, so that x maps to 70 + 56 x and y to
// 450 - 4 y.

#include "Picture.h"
#include "TempDir.h"

#include "TArrow.h"
#include "TCanvas.h"
#include "TF1.h"
#include "TH1.h"
#include "TH2.h"
#include "TLatex.h"
#include "TLegend.h"
#include "TLegendEntry.h"
#include "TList.h"
#include "TLine.h"
#include "TPaveText.h"
#include "TROOT.h"
#include "TStyle.h"
#include "gpad/Painter.h"
#include "gpad/StatsBox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int kW = 700, kH = 500;
int X(double x) { return static_cast<int>(70 + 56 * x); }
int Y(double y) { return static_cast<int>(450 - 4 * y); }

bool dark(unsigned c) {
    return ((c >> 16) & 0xff) < 100 && ((c >> 8) & 0xff) < 100 && (c & 0xff) < 100;
}
bool white(unsigned c) { return c == 0xffffffu; }
bool red(unsigned c) { return ((c >> 16) & 0xff) > 200 && ((c >> 8) & 0xff) < 80 && (c & 0xff) < 80; }
bool blue(unsigned c) { return ((c >> 16) & 0xff) < 80 && ((c >> 8) & 0xff) < 80 && (c & 0xff) > 200; }
bool green(unsigned c) { return ((c >> 16) & 0xff) < 80 && ((c >> 8) & 0xff) > 200 && (c & 0xff) < 80; }

// A canvas with an empty frame of the range above, no title and no statistics box.
struct Framed {
    TCanvas c{"framed", "framed", kW, kH};
    TH1D h{"frameh", "", 10, 0, 10};
    Framed() {
        h.SetMinimum(0);
        h.SetMaximum(100);
        h.SetStats(kFALSE);
        h.Draw();
    }
};

class Annotations : public testing::Test {
  protected:
    void SetUp() override {
        gROOT->SetBatch(kTRUE);
        gStyle->Reset();
    }
    void TearDown() override { gStyle->Reset(); }
    std::string save(TCanvas &c, const char *name) {
        const std::string png = dir.file(name);
        c.SaveAs(png.c_str());
        return png;
    }
    TempDir dir;
};

// Text drawn alone on a white image, for looking at where its ink lies.
struct Ink {
    int top = 1 << 30, bottom = -1, count = 0;
};
Ink inkOf(const std::string &latex, int align = 11) {
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 400, 200);
    cairo_t *cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    rootlite::gpad::Painter p(cr);
    p.Text(50, 100, latex, 40, align);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    Ink ink;
    const unsigned char *d = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 400; ++x)
            if (d[y * stride + 4 * x + 1] < 128) {
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
                ++ink.count;
            }
    cairo_surface_destroy(s);
    return ink;
}

double cairoWidth(const std::string &utf8) {
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 10, 10);
    cairo_t *cr = cairo_create(s);
    cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 40);
    cairo_text_extents_t e;
    cairo_text_extents(cr, utf8.c_str(), &e);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return e.x_advance;
}

} // namespace

TEST_F(Annotations, LinesInUserCoordinatesAndInNdc) {
    Framed f;
    auto *user = new TLine(2, 25, 8, 25);
    user->SetLineColor(4);
    user->SetLineWidth(3);
    user->Draw();
    TLine proto;
    proto.SetLineColor(2);
    proto.SetLineWidth(3);
    proto.DrawLineNDC(0.2, 0.95, 0.8, 0.95);
    Image img(save(f.c, "lines.png"));
    ASSERT_TRUE(img.ok());
    EXPECT_TRUE(blue(img.rgb(X(5), Y(25))));
    EXPECT_TRUE(blue(img.rgb(X(2) + 3, Y(25))));
    EXPECT_FALSE(blue(img.rgb(X(1.5), Y(25))));
    EXPECT_FALSE(blue(img.rgb(X(8.5), Y(25))));
    EXPECT_TRUE(red(img.rgb(350, 25))); // v = 0.95: 500 x 0.05 from the top
    EXPECT_FALSE(red(img.rgb(100, 25)));
    delete user;
}

// Arrows from (1, 75) to (9, 75), heads 0.05 of the pad's 500 pixels long with ROOT's 60
// degrees: 25 pixels, half as wide as tan(30) x 25. A point 18 pixels behind a tip and 5 off
// the shaft lies inside its head; a filled head covers it, an open one leaves it white.
TEST_F(Annotations, ArrowHeadsAsTheOptionNamesThem) {
    struct Case {
        const char *option;
        bool startHead, startFilled, endHead, endFilled;
    } cases[] = {
        {"->", false, false, true, false}, {"|>", false, false, true, true},
        {"<|>", true, true, true, true},   {"<|", true, true, false, false},
        {"<->", true, false, true, false},
    };
    const int tip2 = X(9), tip1 = X(1), y = Y(75);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.option);
        Framed f;
        auto *a = new TArrow(1, 75, 9, 75, 0.05, k.option);
        a->Draw();
        Image img(save(f.c, "arrow.png"));
        ASSERT_TRUE(img.ok());
        EXPECT_TRUE(dark(img.rgb(X(5), y))); // the shaft
        EXPECT_EQ(dark(img.rgb(tip2 - 18, y + 5)), k.endFilled);
        EXPECT_EQ(dark(img.rgb(tip1 + 18, y + 5)), k.startFilled);
        // An open or filled head has its sides 10.4 pixels off the shaft there.
        auto side = [&](int x) {
            for (int dy = 8; dy <= 13; ++dy)
                if (dark(img.rgb(x, y + dy))) return true;
            return false;
        };
        EXPECT_EQ(side(tip2 - 18), k.endHead);
        EXPECT_EQ(side(tip1 + 18), k.startHead);
        delete a;
    }
}

// TLatex's # names give the characters they stand for (their widths those of the UTF-8
// characters in the same font), #frac{a}{b} reads a/b, #sqrt puts a bar over its argument,
// and indices sit above and below the line.
TEST_F(Annotations, LatexSymbolsIndicesAndRoots) {
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 10, 10);
    cairo_t *cr = cairo_create(s);
    rootlite::gpad::Painter p(cr);
    const struct {
        const char *latex, *utf8;
    } symbols[] = {{"#mu", "\xCE\xBC"},     {"#sigma", "\xCF\x83"}, {"#Omega", "\xCE\xA9"},
                   {"#Delta", "\xCE\x94"},  {"#pm", "\xC2\xB1"},    {"#epsilon", "\xCE\xB5"},
                   {"#pi", "\xCF\x80"},     {"#Sigma", "\xCE\xA3"}, {"#frac{a}{b}", "a/b"},
                   {"#leq 3", "\xE2\x89\xA4 3"}};
    for (const auto &sym : symbols) {
        SCOPED_TRACE(sym.latex);
        EXPECT_NEAR(p.TextWidth(sym.latex, 40), cairoWidth(sym.utf8), 1e-6);
        EXPECT_GT(cairoWidth(sym.utf8), 0);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    const Ink plain = inkOf("x2"), sub = inkOf("x_{2}"), sup = inkOf("x^{2}");
    EXPECT_GT(sub.bottom, plain.bottom + 3);
    EXPECT_LT(sup.top, plain.top - 3);
    // The bar over "xx": at least its width in more ink than the bare radical and "xx".
    const Ink root = inkOf("#sqrt{xx}"), bare = inkOf("\xE2\x88\x9Axx");
    EXPECT_GE(root.count - bare.count, static_cast<int>(cairoWidth("xx") * 0.9));
    EXPECT_LT(root.top, bare.top + 1);
}

TEST_F(Annotations, LatexInNdcAtItsAlignment) {
    Framed f;
    TLatex proto;
    proto.SetTextSize(0.08);
    proto.SetTextAlign(22);
    proto.SetTextColor(2);
    proto.DrawLatexNDC(0.5, 0.3, "#mu_{x}");
    Image img(save(f.c, "latex.png"));
    ASSERT_TRUE(img.ok());
    // Centred on (350, 350): red ink near the centre, none 60 pixels left or right of it.
    int near = 0, far = 0;
    for (int y = 320; y <= 380; ++y)
        for (int x = 290; x <= 410; ++x) {
            if (!red(img.rgb(x, y))) continue;
            (std::abs(x - 350) <= 30 ? near : far)++;
        }
    EXPECT_GT(near, 20);
    EXPECT_EQ(far, 0);
}

// DrawLatex and DrawText copy the text's NDC bit with its attributes, as ROOT does: a copy of
// an NDC text at (0.5, 0.3) is centred on (350, 350), one of a user-coordinate text at (5, 50)
// on (X(5), Y(50)); where the other reading would put it (when on the canvas) stays free of red.
TEST_F(Annotations, DrawnCopiesKeepTheirTextsNdc) {
    struct Case {
        const char *label;
        bool latex, ndc;
        double x, y;
        int px, py, otherX, otherY;
    } cases[] = {
        {"TLatex::DrawLatex on an NDC latex", true, true, 0.5, 0.3, 350, 350, X(0.5), Y(0.3)},
        {"TText::DrawText on an NDC text", false, true, 0.5, 0.3, 350, 350, X(0.5), Y(0.3)},
        {"TLatex::DrawLatex in user coordinates", true, false, 5, 50, X(5), Y(50), -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Framed f;
        TLatex latex;
        TText text;
        TText &proto = c.latex ? static_cast<TText &>(latex) : text;
        proto.SetNDC(c.ndc);
        proto.SetTextSize(0.08);
        proto.SetTextAlign(22);
        proto.SetTextColor(2);
        TText *drawn = c.latex ? latex.DrawLatex(c.x, c.y, "Mx") : text.DrawText(c.x, c.y, "Mx");
        ASSERT_NE(drawn, nullptr);
        EXPECT_EQ(drawn->GetNDC(), c.ndc);
        Image img(save(f.c, "copy.png"));
        ASSERT_TRUE(img.ok());
        auto redAround = [&](int cx, int cy) {
            int n = 0;
            for (int y = cy - 25; y <= cy + 25; ++y)
                for (int x = cx - 40; x <= cx + 40; ++x)
                    if (x >= 0 && x < kW && y >= 0 && y < kH && red(img.rgb(x, y))) ++n;
            return n;
        };
        EXPECT_GT(redAround(c.px, c.py), 20);
        if (c.otherX >= 0) {
            EXPECT_EQ(redAround(c.otherX, c.otherY), 0);
        }
    }
}

// A legend at NDC 0.55 ... 0.85 x 0.6 ... 0.85 (x 385 ... 595, y 200 ... 75) with two entries in
// rows of 62.5 pixels; the symbols take the first quarter of the width, centred at x 411.
TEST_F(Annotations, LegendBorderSymbolsAndLabels) {
    Framed f;
    TH1D line("legline", "", 10, 0, 10), fill("legfill", "", 10, 0, 10);
    line.SetLineColor(2);
    line.SetLineWidth(3);
    fill.SetFillColor(3);
    fill.SetFillStyle(1001);
    auto *leg = new TLegend(0.55, 0.6, 0.85, 0.85);
    leg->AddEntry(&line, "first", "l");
    leg->AddEntry(&fill, "second", "f");
    leg->Draw();
    Image img(save(f.c, "legend.png"));
    ASSERT_TRUE(img.ok());
    EXPECT_TRUE(red(img.rgb(411, 106)));
    EXPECT_TRUE(green(img.rgb(411, 168)));
    EXPECT_TRUE(white(img.rgb(411, 137)));
    EXPECT_TRUE(dark(img.rgb(385, 137)));
    EXPECT_TRUE(dark(img.rgb(595, 137)));
    EXPECT_TRUE(dark(img.rgb(490, 75)));
    EXPECT_TRUE(dark(img.rgb(490, 200)));
    // Each label's ink in its row, right of the symbols.
    for (int row = 0; row < 2; ++row) {
        int ink = 0;
        for (int y = 75 + 62 * row + 5; y < 75 + 62 * (row + 1) - 5; ++y)
            for (int x = 440; x < 590; ++x)
                ink += dark(img.rgb(x, y));
        EXPECT_GT(ink, 30) << "row " << row;
    }
    delete leg;
}

// A pave at NDC 0.15 ... 0.45 x 0.55 ... 0.75 (x 105 ... 315, y 225 ... 125), border 4, its
// shadow 4 pixels to the right and below ("br"); its line of text inside.
TEST_F(Annotations, PaveTextShadowAndText) {
    Framed f;
    auto *pave = new TPaveText(0.15, 0.55, 0.45, 0.75, "brNDC");
    pave->AddText("S/N = 21.5");
    pave->Draw();
    Image img(save(f.c, "pave.png"));
    ASSERT_TRUE(img.ok());
    EXPECT_TRUE(dark(img.rgb(317, 175)));
    EXPECT_TRUE(dark(img.rgb(210, 227)));
    EXPECT_TRUE(white(img.rgb(102, 175)));
    EXPECT_TRUE(white(img.rgb(210, 122)));
    int ink = 0;
    for (int y = 130; y < 220; ++y)
        for (int x = 110; x < 310; ++x)
            ink += dark(img.rgb(x, y));
    EXPECT_GT(ink, 100);
    delete pave;
}

// SetOptStat's digits and letters, against a histogram filled by hand: 3 x 0.5 and 1 x 2.5 in
// range (mean 1, std dev sqrt(0.75) = 0.866), 2 below, 1 above: 7 entries, integral 4.
TEST_F(Annotations, OptStatDigitsChooseTheLines) {
    TH1D h("stath", "", 4, 0, 4);
    for (double x : {0.5, 0.5, 0.5, 2.5, -1.0, -1.0, 5.0})
        h.Fill(x);
    using Lines = rootlite::gpad::StatLines;
    const struct {
        const char *name;
        int opt;
        Lines lines;
    } cases[] = {
        {"0: none", 0, {}},
        {"1111: ROOT's default", 1111, {{"stath", ""}, {"Entries", "7"}, {"Mean", "1"}, {"Std Dev", "0.866"}}},
        {"11: name and entries", 11, {{"stath", ""}, {"Entries", "7"}}},
        {"1000010: entries and integral", 1000010, {{"Entries", "7"}, {"Integral", "4"}}},
        {"110000: underflow and overflow", 110000, {{"Underflow", "2"}, {"Overflow", "1"}}},
        {"2200: with errors", 2200, {{"Mean", "1 #pm 0.3273"}, {"Std Dev", "0.866 #pm 0.2315"}}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(rootlite::gpad::StatsOf(h, k.opt, 0), k.lines);
    }
    gStyle->SetOptStat("ne");
    EXPECT_EQ(gStyle->GetOptStat(), 11);
    gStyle->SetOptStat("nemrou");
    EXPECT_EQ(gStyle->GetOptStat(), 111111);
    gStyle->SetOptStat("MR");
    EXPECT_EQ(gStyle->GetOptStat(), 2200);
    gStyle->SetOptStat(1);
    EXPECT_EQ(gStyle->GetOptStat(), 1111);
}

// SetOptFit adds the fit's chi2 / ndf, probability and parameters, as the function has them.
TEST_F(Annotations, OptFitShowsTheFittedFunction) {
    TH1D h("fith", "", 40, -4, 4);
    for (int b = 1; b <= 40; ++b)
        h.SetBinContent(b, 100 * std::exp(-0.5 * std::pow(h.GetBinCenter(b) / 1.2, 2)) + (b % 3));
    h.Fit("gaus", "Q0");
    const TF1 *f = h.GetFunction("gaus");
    ASSERT_NE(f, nullptr);
    auto fmt = [](double v) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%5.4g", v);
        std::string s(buf);
        return s.substr(s.find_first_not_of(' '));
    };
    // pcev = 1111: all; 111 (ROOT's SetOptFit(1)) leaves the probability out; 11 chi2 too;
    // 1 the errors too.
    EXPECT_EQ(rootlite::gpad::StatsOf(h, 0, 111).size(), 4u);
    EXPECT_EQ(rootlite::gpad::StatsOf(h, 0, 11).size(), 3u);
    const rootlite::gpad::StatLines values = rootlite::gpad::StatsOf(h, 0, 1);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[1], std::make_pair(std::string(f->GetParName(1)), fmt(f->GetParameter(1))));
    EXPECT_EQ(rootlite::gpad::StatsOf(h, 0, 1100).size(), 2u);
    const rootlite::gpad::StatLines lines = rootlite::gpad::StatsOf(h, 0, 1111);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], std::make_pair(std::string("#chi^{2} / ndf"), fmt(f->GetChisquare()) + " / " + std::to_string(f->GetNDF())));
    EXPECT_EQ(lines[1], std::make_pair(std::string("Prob"), fmt(f->GetProb())));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lines[2 + i], std::make_pair(std::string(f->GetParName(i)),
                                               fmt(f->GetParameter(i)) + " #pm " + fmt(f->GetParError(i))));
    EXPECT_TRUE(rootlite::gpad::StatsOf(h, 0, 0).empty());
}

// The statistics box is 0.25 x 0.16 of the pad per line high from y 0.935 down (500 pixels:
// 20 per line from 32.5), 0.78 ... 0.98 wide; the title sits at the top centre.
TEST_F(Annotations, StyleChoosesStatsBoxAndTitle) {
    const struct {
        int optStat, optTitle;
        int boxBottom; // -1: no box
        bool title;
    } cases[] = {{1111, 1, 112, true}, {11, 1, 72, true}, {0, 0, -1, false}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.optStat);
        gStyle->SetOptStat(k.optStat);
        gStyle->SetOptTitle(k.optTitle);
        TCanvas c("style", "style", kW, kH);
        TH1D h("styleh", "A title", 10, 0, 10);
        h.Fill(3);
        h.Draw();
        Image img(save(c, "style.png"));
        ASSERT_TRUE(img.ok());
        const int x = 616;
        bool line112 = false, line72 = false, right = false;
        for (int dy = -1; dy <= 1; ++dy) {
            line112 = line112 || dark(img.rgb(x, 112 + dy));
            line72 = line72 || dark(img.rgb(x, 72 + dy));
        }
        for (int dx = -1; dx <= 1; ++dx)
            right = right || dark(img.rgb(686 + dx, 50));
        EXPECT_EQ(right, k.boxBottom > 0);
        EXPECT_EQ(line112, k.boxBottom == 112);
        EXPECT_EQ(line72, k.boxBottom == 72);
        int ink = 0;
        for (int y = 2; y < 24; ++y)
            for (int xx = 300; xx < 400; ++xx)
                ink += dark(img.rgb(xx, y));
        EXPECT_EQ(ink > 10, k.title);
    }
}

// The highest cell of a colour map takes the palette's last colour: ROOT's stops at 1.
TEST_F(Annotations, PaletteChosenByNumber) {
    const struct {
        int palette;
        unsigned last; // 0xRRGGBB of the stop at 1
    } cases[] = {{0, 0xf9fb0e}, {kBird, 0xf9fb0e}, {kGreyScale, 0xffffff}, {kRainBow, 0x6e0002},
                 {kDarkBodyRadiator, 0xf2f3e6}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.palette);
        gStyle->SetPalette(k.palette);
        TCanvas c("pal", "pal", kW, kH);
        TH2D h("palh", "", 2, 0, 2, 1, 0, 1);
        h.SetStats(kFALSE);
        h.SetBinContent(1, 1, 1);
        h.SetBinContent(2, 1, 10);
        h.Draw("col");
        Image img(save(c, "pal.png"));
        ASSERT_TRUE(img.ok());
        const unsigned got = img.rgb(490, 250); // the middle of cell (2, 1)
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(static_cast<int>((got >> shift) & 0xff), static_cast<int>((k.last >> shift) & 0xff), 3);
    }
    testing::internal::CaptureStderr();
    gStyle->SetPalette(kRainBow);
    gStyle->SetPalette(999);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("palette 999"), std::string::npos) << err;
    EXPECT_EQ(gStyle->GetPalette(), kRainBow);
}

// Cells of 1, 10^1.5 and 1000: on a logarithmic z the middle one sits halfway up the palette
// (kBird at 140 / 254: rgb(82, 186, 145) by the stops at 0.5 and 0.625), on a linear z at its
// bottom (dark blue).
TEST_F(Annotations, LogzSpreadsTheColours) {
    for (int logz : {0, 1}) {
        SCOPED_TRACE(logz);
        TCanvas c("logz", "logz", kW, kH);
        c.SetLogz(logz);
        TH2D h("logzh", "", 3, 0, 3, 1, 0, 1);
        h.SetStats(kFALSE);
        h.SetBinContent(1, 1, 1);
        h.SetBinContent(2, 1, std::pow(10, 1.5));
        h.SetBinContent(3, 1, 1000);
        h.Draw("col");
        Image img(save(c, "logz.png"));
        ASSERT_TRUE(img.ok());
        const unsigned mid = img.rgb(350, 250);
        const int r = (mid >> 16) & 0xff, g = (mid >> 8) & 0xff, b = mid & 0xff;
        if (logz) {
            EXPECT_NEAR(r, 82, 4);
            EXPECT_NEAR(g, 186, 4);
            EXPECT_NEAR(b, 145, 4);
        } else {
            EXPECT_GT(b, g);
            EXPECT_LT(r, 80);
        }
    }
}

// A histogram deleted while drawn and named by a legend leaves both: the pad no longer draws
// it, the entry points at nothing, and the canvas still paints and writes.
TEST_F(Annotations, ADeletedObjectLeavesItsPadAndLegend) {
    TCanvas c("gone", "gone", kW, kH);
    auto *h = new TH1D("goneh", "", 10, 0, 10);
    h->Draw();
    auto *leg = new TLegend(0.6, 0.7, 0.9, 0.9);
    TLegendEntry *e = leg->AddEntry(h, "gone", "l");
    leg->Draw();
    TLine line(1, 1, 2, 2);
    line.Draw();
    delete h;
    EXPECT_EQ(e->GetObject(), nullptr);
    EXPECT_EQ(c.GetListOfPrimitives()->GetSize(), 2);
    Image img(save(c, "gone.png"));
    EXPECT_TRUE(img.ok());
    delete leg; // leaves the pad too
    EXPECT_EQ(c.GetListOfPrimitives()->GetSize(), 1);
}

// An entry copies its object's line, fill and marker attributes; a null label takes the
// object's title and an empty one stays empty, as ROOT's TLegendEntry does.
TEST_F(Annotations, LegendEntriesTakeTheObjectsAttributes) {
    TH1D h("entryh", "Entry title", 10, 0, 10);
    h.SetLineColor(6);
    h.SetFillColor(7);
    h.SetMarkerStyle(24);
    TLegend leg(0.1, 0.1, 0.3, 0.3);
    TLegendEntry *empty = leg.AddEntry(&h);
    TLegendEntry *titled = leg.AddEntry(&h, nullptr, "l");
    TLegendEntry *none = leg.AddEntry(static_cast<TObject *>(nullptr), "none", "f");
    EXPECT_STREQ(empty->GetLabel(), "");
    EXPECT_STREQ(empty->GetOption(), "lpf");
    EXPECT_STREQ(titled->GetLabel(), "Entry title");
    EXPECT_EQ(titled->GetLineColor(), 6);
    EXPECT_EQ(titled->GetFillColor(), 7);
    EXPECT_EQ(titled->GetMarkerStyle(), 24);
    EXPECT_EQ(none->GetFillStyle(), 0);
    EXPECT_EQ(none->GetMarkerStyle(), 21);
    EXPECT_EQ(leg.GetNRows(), 3);
    leg.SetNColumns(2);
    EXPECT_EQ(leg.GetNRows(), 2);
    leg.SetHeader("Header");
    EXPECT_STREQ(leg.GetHeader(), "Header");
    EXPECT_EQ(leg.GetListOfPrimitives()->GetSize(), 4);
}
