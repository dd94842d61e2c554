// Drawing options at the pixels ROOT puts them. One pad of 600 x 400 with ROOT's margins of
// 0.1: the frame spans x 60 ... 540 and y 360 (bottom) ... 40 (top). Ranges are worked out
// here from ROOT's rules (5 % headroom for histograms and functions, a tenth of the points'
// range around a graph), not taken from the painter.

#include "Picture.h"
#include "TCanvas.h"
#include "TF1.h"
#include "TGraph.h"
#include "TH1.h"
#include "TFile.h"
#include "TH2.h"
#include "TLine.h"
#include "TROOT.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kW = 600, kH = 400;
// The margins are single precision in ROOT, 0.1f, and so is 1 - margin.
const float kMargin = 0.1f, kFar = 1 - kMargin;
const double kX1 = static_cast<double>(kMargin) * kW, kX2 = static_cast<double>(kFar) * kW;
const double kY1 = (1 - static_cast<double>(kMargin)) * kH, kY2 = (1 - static_cast<double>(kFar)) * kH;

struct Scale {
    double xmin, xmax, ymin, ymax;
    double X(double x) const { return kX1 + (x - xmin) / (xmax - xmin) * (kX2 - kX1); }
    double Y(double y) const { return kY1 - (y - ymin) / (ymax - ymin) * (kY1 - kY2); }
};

unsigned r(unsigned c) { return (c >> 16) & 0xff; }
unsigned g(unsigned c) { return (c >> 8) & 0xff; }
unsigned b(unsigned c) { return c & 0xff; }
bool isRed(unsigned c) { return r(c) > 180 && g(c) < 110 && b(c) < 110; }
bool isBlue(unsigned c) { return b(c) > 110 && r(c) < 90 && g(c) < 90; } // 4 or 602
bool isGreen(unsigned c) { return g(c) > 180 && r(c) < 110 && b(c) < 110; }
bool isDark(unsigned c) { return r(c) < 100 && g(c) < 100 && b(c) < 100; }

// The pixel at (x, y), white outside the picture.
unsigned at(const Image &img, int x, int y) {
    return x < 0 || y < 0 || x >= img.w() || y >= img.h() ? 0xffffffu : img.rgb(x, y);
}

// Whether a pixel within `d` of (x, y) satisfies `is`.
bool near(const Image &img, double x, double y, bool (*is)(unsigned), int d = 1) {
    for (int dy = -d; dy <= d; ++dy)
        for (int dx = -d; dx <= d; ++dx)
            if (is(at(img, static_cast<int>(x) + dx, static_cast<int>(y) + dy))) return true;
    return false;
}

class DrawOptions : public testing::Test {
  protected:
    void SetUp() override { gROOT->SetBatch(kTRUE); }
    // Draws with `draw` on a fresh canvas and reads the picture back.
    std::unique_ptr<Image> picture(const std::string &name, const std::function<void()> &draw) {
        TCanvas c(name.c_str(), name.c_str(), kW, kH);
        c.cd();
        draw();
        const std::string png = dir.file(name + ".png");
        c.SaveAs(png.c_str());
        if (const char *keep = std::getenv("QUINDLE_KEEP_PICTURES"))
            c.SaveAs((std::string(keep) + "/" + name + ".png").c_str());
        auto img = std::make_unique<Image>(png);
        EXPECT_TRUE(img->ok());
        return img;
    }
    std::vector<std::unique_ptr<TObject>> keep;
    template <class T> T *own(T *o) {
        keep.emplace_back(o);
        return o;
    }
    TempDir dir;
};

// A histogram of a quarter drawn "same" is a quarter as tall, on the first one's scale, and
// has no error bars: its option's E belongs to the word SAME.
TEST_F(DrawOptions, SameDrawsOnTheFirstHistogramsScaleWithoutErrorBars) {
    auto img = picture("same", [&] {
        auto *big = own(new TH1D("big", "big", 10, 0, 10));
        auto *small = own(new TH1D("small", "small", 10, 0, 10));
        for (int i = 1; i <= 10; ++i) {
            big->SetBinContent(i, i == 10 ? 0 : 100);
            small->SetBinContent(i, 25);
        }
        small->SetLineColor(2);
        big->Draw();
        small->Draw("same");
    });
    const Scale s{0, 10, 0, 105}; // 100 and 5 % above; the minimum stays at 0
    EXPECT_TRUE(near(*img, s.X(4.3), s.Y(25), isRed));
    EXPECT_TRUE(near(*img, s.X(4.3), s.Y(100), isBlue));
    // Nothing red above or below the line at a bin's centre: no error bar (sqrt 25 = 5).
    for (double y : {20.5, 22.0, 28.0, 29.5, 60.0, 98.0})
        EXPECT_FALSE(near(*img, s.X(4.5), s.Y(y), isRed, 0)) << "y " << y;
}

// Whether error bars are drawn, by option: letters of SAME, TEXT and HIST are not E.
TEST_F(DrawOptions, OptionWordsAreReadAsWholeWords) {
    const struct {
        const char *option;
        bool bars;
    } cases[] = {{"same", false}, {"same hist", false}, {"same text", false},
                 {"e same", true}, {"SAME E1", true},   {"histsame", false}};
    int k = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.option);
        auto img = picture("words" + std::to_string(k++), [&] {
            auto *frame = own(new TH1D(("frame" + std::to_string(k)).c_str(), "", 10, 0, 10));
            frame->SetMinimum(0);
            frame->SetMaximum(100);
            frame->SetLineColor(0);
            auto *h = own(new TH1D(("h" + std::to_string(k)).c_str(), "", 10, 0, 10));
            for (int i = 1; i <= 10; ++i)
                h->SetBinContent(i, 49);
            h->SetLineColor(2);
            frame->Draw();
            h->Draw(c.option);
        });
        const Scale s{0, 10, 0, 100};
        // The bar of bin 5 reaches 49 +- 7; the line, if any, stays at 49.
        EXPECT_EQ(near(*img, s.X(4.5), s.Y(54), isRed, 0), c.bars);
        EXPECT_EQ(near(*img, s.X(4.5), s.Y(44), isRed, 0), c.bars);
    }
}

// A graph alone: frame and axes a tenth of the points' range beyond them, x 0.7 ... 4.3 and
// y 1.4 ... 8.6 for points from (1, 2) to (4, 8).
TEST_F(DrawOptions, GraphsAloneHaveTheirFrameMarkersLinesAndCurves) {
    const double xs[] = {1, 2, 3, 4}, ys[] = {2, 8, 3, 6};
    const Scale s{0.7, 4.3, 1.4, 8.6};
    for (const char *option : {"AP", "AL", "AC", "ALP"}) {
        SCOPED_TRACE(option);
        const std::string opt = option;
        auto img = picture(std::string("graph") + option, [&] {
            auto *gr = own(new TGraph(4, xs, ys));
            gr->SetTitle("points;x;y");
            gr->SetMarkerStyle(20);
            gr->SetMarkerSize(2);
            gr->SetMarkerColor(2);
            gr->SetLineColor(4);
            gr->Draw(option);
        });
        EXPECT_TRUE(isDark(img->rgb(static_cast<int>(kX1), 200)));
        EXPECT_TRUE(isDark(img->rgb(300, static_cast<int>(kY1))));
        const bool markers = opt.find('P') != std::string::npos;
        const bool lines = opt.find('L') != std::string::npos || opt.find('C') != std::string::npos;
        for (int i = 0; i < 4; ++i) {
            const double x = s.X(xs[i]), y = s.Y(ys[i]);
            // A full circle of size 2: 16 pixels across.
            EXPECT_EQ(near(*img, x, y, isRed, 0), markers) << "point " << i;
            EXPECT_EQ(near(*img, x + 6, y, isRed, 0), markers) << "point " << i;
            EXPECT_FALSE(near(*img, x + 11, y, isRed, 0)) << "point " << i;
            if (!markers) EXPECT_EQ(near(*img, x, y, isBlue), lines) << "point " << i;
        }
        // Half way between the first two points a straight line passes.
        const double mx = (s.X(1) + s.X(2)) / 2, my = (s.Y(2) + s.Y(8)) / 2;
        if (opt.find('L') != std::string::npos) EXPECT_TRUE(near(*img, mx, my, isBlue));
        if (opt == "AP") EXPECT_FALSE(near(*img, mx, my, isBlue, 3));
    }
}

// What is drawn in user coordinates after a graph (a line at y = 5) lands on the graph's
// frame, and the pad's range is the graph's.
TEST_F(DrawOptions, AGraphSetsThePadsRangeForWhatFollows) {
    const double xs[] = {1, 2, 3, 4}, ys[] = {2, 8, 3, 6};
    const Scale s{0.7, 4.3, 1.4, 8.6};
    auto img = picture("graphline", [&] {
        auto *gr = own(new TGraph(4, xs, ys));
        gr->SetLineColor(4);
        gr->Draw("AL");
        auto *line = own(new TLine(1, 5, 4, 5));
        line->SetLineColor(3);
        line->Draw();
    });
    {
        TFile out(dir.file("graph.root").c_str(), "RECREATE");
        TCanvas c("gc", "gc", kW, kH);
        auto *gr = own(new TGraph(4, xs, ys));
        gr->Draw("AL");
        c.Write();
        out.Close();
    }
    TFile in(dir.file("graph.root").c_str());
    auto *c = dynamic_cast<TCanvas *>(in.Get("gc"));
    ASSERT_NE(c, nullptr);
    // The pad's range as written: the frame's 1.4 ... 8.6 widened by the margins of 0.1.
    EXPECT_NEAR(c->GetY1(), 1.4 - 7.2 * 0.1 / 0.8, 1e-5);
    EXPECT_NEAR(c->GetY2(), 8.6 + 7.2 * 0.1 / 0.8, 1e-5);
    EXPECT_NEAR(c->GetX1(), 0.7 - 3.6 * 0.1 / 0.8, 1e-5);
    delete c;
    for (double x : {1.5, 2.5, 3.5})
        EXPECT_TRUE(near(*img, s.X(x), s.Y(5), isGreen)) << "x " << x;
}

// A function alone: ROOT's histogram of its 100 points (values at the bins' centres), from 0
// (the lowest value, 1e-4, less 5 % of the span is below 0) to the highest, 1.99^2, plus 5 %.
TEST_F(DrawOptions, AFunctionAloneHasItsFrameAndCurve) {
    auto img = picture("tf1", [&] {
        auto *f = own(new TF1("square", "x*x", 0, 2));
        f->Draw();
    });
    const double hi = 1.99 * 1.99, lo = 0.01 * 0.01;
    const Scale s{0, 2, 0, hi + 0.05 * (hi - lo)};
    EXPECT_TRUE(isDark(img->rgb(static_cast<int>(kX1), 200)));
    EXPECT_TRUE(isDark(img->rgb(300, static_cast<int>(kY1))));
    for (double x : {0.5, 1.0, 1.5, 1.9})
        EXPECT_TRUE(near(*img, s.X(x), s.Y(x * x), isRed)) << "x " << x;
    EXPECT_FALSE(near(*img, s.X(1.0), s.Y(2.0), isRed, 3));
}

// Fill colours, bars, markers and lines of a histogram: 50 in bin 3, 80 in bin 7 (y to 84).
TEST_F(DrawOptions, FillsBarsMarkersAndLinesOfAHistogram) {
    const Scale s{0, 10, 0, 84};
    auto make = [&](const char *name) {
        auto *h = own(new TH1D(name, "", 10, 0, 10));
        h->SetBinContent(3, 50);
        h->SetBinContent(7, 80);
        return h;
    };
    {
        SCOPED_TRACE("fill colour");
        auto img = picture("fill", [&] {
            TH1D *h = make("filled");
            h->SetFillColor(3);
            h->Draw();
        });
        EXPECT_TRUE(isGreen(img->rgb(static_cast<int>(s.X(2.5)), static_cast<int>(s.Y(25)))));
        EXPECT_TRUE(isGreen(img->rgb(static_cast<int>(s.X(6.5)), static_cast<int>(s.Y(70)))));
        EXPECT_EQ(img->rgb(static_cast<int>(s.X(4.5)), static_cast<int>(s.Y(25))), 0xffffffu);
    }
    {
        SCOPED_TRACE("bar");
        auto img = picture("bar", [&] {
            TH1D *h = make("bars");
            h->SetFillColor(4);
            h->SetBarWidth(0.5);
            h->SetBarOffset(0.25);
            h->Draw("bar");
        });
        EXPECT_TRUE(isBlue(img->rgb(static_cast<int>(s.X(2.5)), static_cast<int>(s.Y(25)))));
        EXPECT_TRUE(isBlue(img->rgb(static_cast<int>(s.X(6.3)), static_cast<int>(s.Y(79)))));
        // The bar covers the middle half of its bin only.
        EXPECT_EQ(img->rgb(static_cast<int>(s.X(2.1)), static_cast<int>(s.Y(25))), 0xffffffu);
        EXPECT_EQ(img->rgb(static_cast<int>(s.X(2.9)), static_cast<int>(s.Y(25))), 0xffffffu);
    }
    {
        SCOPED_TRACE("markers");
        auto img = picture("markers", [&] {
            TH1D *h = make("marked");
            h->SetMarkerStyle(21);
            h->SetMarkerSize(1.5);
            h->SetMarkerColor(2);
            h->Draw("P");
        });
        // A full square of size 1.5: 12 pixels across, at each bin's centre and content.
        EXPECT_TRUE(isRed(img->rgb(static_cast<int>(s.X(2.5)), static_cast<int>(s.Y(50)))));
        EXPECT_TRUE(isRed(img->rgb(static_cast<int>(s.X(2.5)) + 4, static_cast<int>(s.Y(50)) - 4)));
        EXPECT_TRUE(isRed(img->rgb(static_cast<int>(s.X(4.5)), static_cast<int>(s.Y(0)) - 2)));
        // No histogram outline beside the marker.
        EXPECT_FALSE(near(*img, s.X(2.5) + 15, s.Y(50), isBlue));
    }
    {
        SCOPED_TRACE("line");
        auto img = picture("line", [&] {
            TH1D *h = make("lined");
            h->Draw("L");
        });
        // From (2.5, 50) to (3.5, 0): at the bin edge 3 it passes 25.
        EXPECT_TRUE(near(*img, s.X(3.0), s.Y(25), isBlue));
        EXPECT_FALSE(near(*img, s.X(2.1), s.Y(50), isBlue, 0));
    }
}

// TEXT: the content as a number above its bin, and neither the outline nor error bars.
TEST_F(DrawOptions, TextDrawsTheContentsAsNumbers) {
    auto img = picture("text", [&] {
        auto *h = own(new TH1D("numbers", "", 5, 0, 5));
        h->SetBinContent(2, 1234);
        h->SetBinContent(4, 600);
        h->Draw("TEXT");
    });
    const Scale s{0, 5, 0, 1234 * 1.05};
    auto darkIn = [&](double xa, double xb, double ya, double yb) {
        int n = 0;
        for (int y = static_cast<int>(ya); y <= static_cast<int>(yb); ++y)
            for (int x = static_cast<int>(xa); x <= static_cast<int>(xb); ++x)
                n += isDark(img->rgb(x, y));
        return n;
    };
    // Text of 8 pixels (0.02 of the pad's 400) just above the contents, centred on the bin.
    EXPECT_GT(darkIn(s.X(1.5) - 20, s.X(1.5) + 20, s.Y(1234) - 12, s.Y(1234) - 1), 15);
    EXPECT_GT(darkIn(s.X(3.5) - 15, s.X(3.5) + 15, s.Y(600) - 12, s.Y(600) - 1), 10);
    EXPECT_EQ(darkIn(s.X(1.5) - 20, s.X(1.5) + 20, s.Y(1234) + 3, s.Y(1234) + 60), 0);
    int blue = 0;
    for (int y = static_cast<int>(kY2) + 2; y < kY1 - 1; ++y)
        for (int x = static_cast<int>(kX1) + 2; x < kX2 - 1; ++x)
            blue += isBlue(img->rgb(x, y));
    EXPECT_EQ(blue, 0);
}

// A title wider than its pad is shrunk into ROOT's title box, at most 0.7 of the pad wide.
TEST_F(DrawOptions, ALongTitleIsShrunkIntoThePad) {
    auto img = picture("title", [&] {
        auto *h = own(new TH1D("histo_Signal20", "Signal of the 20 most significant strips "
                                                  "after pedestal and common mode subtraction",
                               10, 0, 10));
        h->SetStats(false);
        h->Draw();
    });
    int dark = 0, left = kW, right = -1;
    for (int y = 0; y < static_cast<int>(0.08 * kH); ++y)
        for (int x = 0; x < kW; ++x)
            if (isDark(img->rgb(x, y))) {
                ++dark;
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_GT(dark, 100);
    EXPECT_GE(left, 0.15 * kW - 1);
    EXPECT_LE(right, 0.85 * kW + 1);
}

// The Y title beside labels of five digits: moved out by their width, so no column holds
// both title and label pixels. The title's pixels are those the untitled picture lacks.
TEST_F(DrawOptions, TheYTitleStaysClearOfWideLabels) {
    auto draw = [&](const char *name, const char *title) {
        return picture(name, [&] {
            auto *h = own(new TH1D((std::string("h_") + name).c_str(), "", 10, 0, 10));
            h->SetBinContent(5, 54321);
            h->GetYaxis()->SetTitle(title);
            h->SetStats(false);
            h->Draw();
        });
    };
    auto with = draw("ytitle", "Entries per bin"), without = draw("nytitle", "");
    int titleRight = -1, labelsLeft = kW, titlePixels = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < static_cast<int>(kX1) - 2; ++x) {
            const bool a = isDark(with->rgb(x, y)), b = isDark(without->rgb(x, y));
            if (b) labelsLeft = std::min(labelsLeft, x);
            if (a && !b) {
                ++titlePixels;
                titleRight = std::max(titleRight, x);
            }
        }
    EXPECT_GT(titlePixels, 50);
    EXPECT_LT(labelsLeft, 40); // five digits reach well into the margin
    EXPECT_LT(titleRight, labelsLeft);
}

// Boxes of a dense map (256 x 200 cells in 480 x 320 pixels, every other row filled): every
// column of cells shows, and the empty rows stay empty.
TEST_F(DrawOptions, BoxesOnADenseMapKeepColumnsAndRows) {
    const int nx = 256, ny = 200;
    auto img = picture("boxes", [&] {
        auto *h = own(new TH2D("dense", "", nx, 0, nx, ny, 0, ny));
        for (int i = 1; i <= nx; ++i)
            for (int j = 2; j <= ny; j += 2)
                h->SetBinContent(i, j, 1);
        h->SetStats(false);
        h->Draw("box");
    });
    const Scale s{0, nx, 0, ny};
    int missing = 0, falseRows = 0;
    for (int i = 0; i < nx; ++i) {
        // Pixels whose centre lies in the cell's column, over the frame's height.
        bool seen = false;
        for (int x = static_cast<int>(std::ceil(s.X(i) - 0.5)); x + 0.5 < s.X(i + 1); ++x)
            for (int y = static_cast<int>(kY2) + 2; y < kY1 - 1 && !seen; ++y)
                seen = isBlue(img->rgb(x, y));
        missing += !seen;
    }
    // Empty rows: bins 1, 3, ... (j - 1 ... j), away from the axes' ticks (a tenth of the
    // frame's width and height from its left and lower sides).
    for (int j = 21; j <= ny; j += 2) {
        for (int y = static_cast<int>(std::ceil(s.Y(j) - 0.5)); y + 0.5 < s.Y(j - 1); ++y)
            for (int x = static_cast<int>(kX1) + 50; x < kX2 - 1; ++x)
                falseRows += img->rgb(x, y) != 0xffffffu;
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(falseRows, 0);
}

} // namespace
