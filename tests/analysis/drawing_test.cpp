// The calibration's pictures: load_pedestals draws what it read on "Pedcanvas", and the
// pedestal and noise histograms draw on any canvas. Positions follow from ROOT's layout:
// margins of 0.1 and 5 % headroom beyond the contents.

#include "AsciiRoot.h"
#include "StdoutCapture.h"
#include "TempDir.h"

#include "TCanvas.h"
#include "TH1.h"
#include "TROOT.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

namespace {

struct Png {
    cairo_surface_t *s;
    explicit Png(const std::string &path) : s(cairo_image_surface_create_from_png(path.c_str())) {}
    ~Png() { cairo_surface_destroy(s); }
    bool ok() const { return cairo_surface_status(s) == CAIRO_STATUS_SUCCESS; }
    int w() const { return cairo_image_surface_get_width(s); }
    int h() const { return cairo_image_surface_get_height(s); }
    // ROOT's histogram blue (602) at or next to (x, y).
    bool blueNear(int x, int y) const {
        const unsigned char *d = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        for (int dy = -1; dy <= 1; ++dy) {
            unsigned v;
            std::memcpy(&v, d + (y + dy) * stride + 4 * x, 4);
            if (((v >> 16) & 0xff) < 60 && ((v >> 8) & 0xff) < 60 && (v & 0xff) > 110) return true;
        }
        return false;
    }
};

} // namespace

TEST(Drawing, LoadedPedestalsAreDrawnOnPedcanvas) {
    gROOT->SetBatch(kTRUE);
    TempDir dir;
    {
        std::ofstream ped(dir.file("ped.txt"));
        for (int c = 0; c < 256; ++c)
            ped << (c == 100 ? 900 : 500) << '\t' << 3 << '\n';
    }
    AsciiRoot r;
    StdoutCapture cap;
    cap.start();
    r.load_pedestals(dir.file("ped.txt").c_str());
    cap.text();
    auto *c = dynamic_cast<TCanvas *>(gROOT->FindObject("Pedcanvas"));
    ASSERT_NE(c, nullptr);
    const std::string png = dir.file("ped.png");
    c->SaveAs(png.c_str());
    Png img(png);
    ASSERT_TRUE(img.ok());
    EXPECT_EQ(img.w(), 600);
    EXPECT_EQ(img.h(), 400);
    // Filled with the pedestals as weights, the histogram keeps squared weights and is drawn
    // with error bars, as in ROOT: each channel a bar from 0 to twice its pedestal. Frame
    // 60 ... 540 by 40 ... 360 pixels; x from -0.5 to 255.5, y from 0 to 1.05 x 1800.
    auto X = [](double ch) { return static_cast<int>(60 + (ch + 0.5) / 256 * 480); };
    auto Y = [](double v) { return static_cast<int>(360 - v / 1890 * 320); };
    EXPECT_TRUE(img.blueNear(X(100), Y(1700)));
    EXPECT_FALSE(img.blueNear(X(50), Y(1400)));
    EXPECT_TRUE(img.blueNear(X(50), Y(900)));
    EXPECT_FALSE(img.blueNear(X(50) + 1, Y(1050)));
    delete c;
}

TEST(Drawing, PedestalAndNoisePlotsDrawTheirChannels) {
    gROOT->SetBatch(kTRUE);
    TempDir dir;
    {
        std::ofstream ped(dir.file("ped.txt"));
        for (int c = 0; c < 256; ++c)
            ped << 500 << '\t' << (c == 200 ? 10 : 2) << '\n';
    }
    AsciiRoot r;
    StdoutCapture cap;
    cap.start();
    r.load_pedestals(dir.file("ped.txt").c_str());
    cap.text();
    TCanvas c("pn", "pn", 600, 400);
    c.cd();
    r.show_noise()->Draw();
    const std::string png = dir.file("noise.png");
    c.SaveAs(png.c_str());
    Png img(png);
    ASSERT_TRUE(img.ok());
    // Noise 2 everywhere but 10 on channel 200: y from 1.6 to 10.4 (5 % of the span more on
    // each side; the minimum stays above 0).
    auto X = [](double ch) { return static_cast<int>(60 + (ch + 0.5) / 256 * 480); };
    auto Y = [](double v) { return static_cast<int>(360 - (v - 1.6) / 8.8 * 320); };
    EXPECT_TRUE(img.blueNear(X(200), Y(10)));
    EXPECT_TRUE(img.blueNear(X(100), Y(2)));
    EXPECT_FALSE(img.blueNear(X(100), Y(10)));
    delete gROOT->FindObject("Pedcanvas");
}
