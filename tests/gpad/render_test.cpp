// Pictures of a canvas divided 2 x 3 with six kinds of drawing, written as PNG, SVG and PDF.
// Positions are computed here from ROOT's geometry (Divide's margins of 0.01, pad margins
// of 0.1, the 5 % headroom above a histogram's maximum), not taken from the painter.

#include "TCanvas.h"
#include "TH1.h"
#include "TH2.h"
#include "TProfile.h"
#include "TROOT.h"
#include "Picture.h"
#include "TempDir.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/resource.h>

namespace {

constexpr int kW = 700, kH = 800;

// Pad k (1 ... 6) of Divide(2, 3): its NDC corners.
struct Rect {
    double x1, y1, x2, y2;
};
Rect padNdc(int k) {
    const int col = (k - 1) % 2, row = (k - 1) / 2;
    const double x1 = col * 0.5 + 0.01, x2 = x1 + 0.5 - 0.02;
    const double y2 = 1 - row / 3.0 - 0.01, y1 = y2 - 1 / 3.0 + 0.02;
    return {x1, y1, x2, y2};
}
// The frame of pad k in device pixels (y downwards), inside margins of 0.1.
Rect framePixels(int k) {
    const Rect p = padNdc(k);
    const double w = p.x2 - p.x1, h = p.y2 - p.y1;
    return {(p.x1 + 0.1 * w) * kW, (1 - (p.y1 + 0.1 * h)) * kH, (p.x1 + 0.9 * w) * kW,
            (1 - (p.y1 + 0.9 * h)) * kH};
}

bool dark(unsigned c) {
    return ((c >> 16) & 0xff) < 80 && ((c >> 8) & 0xff) < 80 && (c & 0xff) < 80;
}
bool histBlue(unsigned c) { // ROOT's default line colour 602, rgb(0, 0, 153), blended a little
    return ((c >> 16) & 0xff) < 60 && ((c >> 8) & 0xff) < 60 && (c & 0xff) > 110;
}
// Drawn on whole pixels: the line may sit on the pixel below or above the exact position.
bool histBlueNear(const Image &img, int x, int y);

// The six drawings; their histograms are left for the canvas to show.
struct SixPads {
    TCanvas c{"render", "render", kW, kH};
    SixPads() {
        c.Divide(2, 3);
        // 1: a flat histogram of 10 with one bin of 100 (bin 31, 30 ... 31).
        auto *peak = new TH1D("peak", "One peak", 100, 0, 100);
        for (int b = 1; b <= 100; ++b)
            peak->SetBinContent(b, b == 31 ? 100 : 10);
        c.cd(1);
        peak->Draw();
        // 2: a Gaussian shape on a grid, fitted (the fit draws the histogram and its curve).
        auto *gaus = new TH1F("gaus", "Gaussian", 50, -5, 5);
        for (int b = 1; b <= 50; ++b)
            gaus->SetBinContent(b, 1000 * std::exp(-0.5 * std::pow(gaus->GetBinCenter(b), 2)));
        c.cd(2)->SetGrid(1, 1);
        gaus->Fit("gaus", "Q");
        // 3: colour cells with their palette; 4: boxes.
        auto *col = new TH2D("col", "Colour map", 20, 0, 20, 20, 0, 20);
        auto *box = new TH2D("box", "Boxes", 10, 0, 10, 10, 0, 10);
        for (int i = 1; i <= 20; ++i)
            for (int j = 1; j <= 20; ++j) {
                col->SetBinContent(i, j, 40 - std::abs(i - 5) - std::abs(j - 5));
                if (i <= 10 && j <= 10) box->SetBinContent(i, j, i * j);
            }
        c.cd(3);
        col->Draw("colz");
        c.cd(4)->SetTicks(1, 1);
        box->Draw("box");
        // 5: a profile (error bars); 6: a fixed range of +-300 as the spy display has.
        auto *prof = new TProfile("prof", "Profile", 10, 0, 10);
        for (int i = 0; i < 1000; ++i)
            prof->Fill(0.01 * i, 0.1 * i + (i % 7));
        c.cd(5);
        prof->Draw();
        auto *fixed = new TH1D("fixed", "Fixed range", 256, -0.5, 255.5);
        fixed->SetBinContent(201, 250);
        fixed->SetMinimum(-300);
        fixed->SetMaximum(300);
        c.cd(6);
        fixed->Draw();
    }
    ~SixPads() {
        for (const char *n : {"peak", "gaus", "col", "box", "prof", "fixed"})
            delete gROOT->FindObject(n);
    }
};

std::string slurp(const std::string &path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool histBlueNear(const Image &img, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
        if (histBlue(img.rgb(x, y + dy))) return true;
    return false;
}

} // namespace

class Render : public testing::Test {
  protected:
    void SetUp() override { gROOT->SetBatch(kTRUE); }
    TempDir dir;
};

TEST_F(Render, PngHasTheCanvasSizeAFrameInEveryPadAndThePeakAtItsBin) {
    SixPads six;
    const std::string png = dir.file("six.png");
    six.c.SaveAs(png.c_str());
    if (const char *keep = std::getenv("QUINDLE_KEEP_PICTURES")) six.c.SaveAs((std::string(keep) + "/six.png").c_str());
    Image img(png);
    ASSERT_TRUE(img.ok());
    EXPECT_EQ(img.w(), kW);
    EXPECT_EQ(img.h(), kH);
    for (int k = 1; k <= 6; ++k) {
        SCOPED_TRACE(testing::Message() << "pad " << k);
        const Rect f = framePixels(k);
        const int ym = static_cast<int>((f.y1 + f.y2) / 2), xm = static_cast<int>((f.x1 + f.x2) / 2);
        // The frame's four sides are dark lines; the pad outside them is white.
        EXPECT_TRUE(dark(img.rgb(static_cast<int>(f.x1), ym)));
        EXPECT_TRUE(dark(img.rgb(static_cast<int>(f.x2), ym)));
        EXPECT_TRUE(dark(img.rgb(xm, static_cast<int>(f.y1))));
        EXPECT_TRUE(dark(img.rgb(xm, static_cast<int>(f.y2))));
        EXPECT_EQ(img.rgb(static_cast<int>(padNdc(k).x1 * kW) + 2, ym), 0xffffffu);
    }
    // Pad 1: y from 5.5 to 104.5 (10 and 100, each moved out by 5 % of the span).
    const Rect f = framePixels(1);
    auto X = [&](double x) { return f.x1 + x / 100 * (f.x2 - f.x1); };
    auto Y = [&](double y) { return f.y1 - (y - 5.5) / 99.0 * (f.y1 - f.y2); };
    const int xpeak = static_cast<int>(X(30.5)), ypeak = static_cast<int>(Y(100));
    EXPECT_TRUE(histBlueNear(img, xpeak, ypeak));
    // Nothing of the histogram above the peak in that column, nor at that height elsewhere.
    for (int y = static_cast<int>(f.y2) + 2; y < ypeak - 1; ++y)
        EXPECT_FALSE(histBlue(img.rgb(xpeak, y))) << "y " << y;
    EXPECT_FALSE(histBlueNear(img, static_cast<int>(X(60.5)), ypeak));
    EXPECT_TRUE(histBlueNear(img, static_cast<int>(X(60.5)), static_cast<int>(Y(10))));
    // Pad 2: the fitted curve, ROOT's red, through the top of the Gaussian (1000 at x = 0)
    // in a range of 0 ... 1.05 x 995.0 (the highest bin, at x = +-0.1).
    const Rect g2 = framePixels(2);
    const int x2 = static_cast<int>((g2.x1 + g2.x2) / 2);
    const double y2 = g2.y1 - 1000 / (1.05 * 1000 * std::exp(-0.005)) * (g2.y1 - g2.y2);
    bool red = false;
    for (int y = static_cast<int>(y2) - 2; y <= static_cast<int>(y2) + 2; ++y) {
        const unsigned v = img.rgb(x2, y);
        red = red || (((v >> 16) & 0xff) > 200 && ((v >> 8) & 0xff) < 90 && (v & 0xff) < 90);
    }
    EXPECT_TRUE(red);
    // Pad 6: the bin of 250 in a range of -300 ... 300.
    const Rect g = framePixels(6);
    const int x6 = static_cast<int>(g.x1 + (200 + 0.5) / 256 * (g.x2 - g.x1));
    const int y6 = static_cast<int>(g.y1 - 550.0 / 600 * (g.y1 - g.y2));
    EXPECT_TRUE(histBlueNear(img, x6, y6));
    // Pad 3: cells take the palette's colours; the highest content the palette's last (yellow).
    const Rect h = framePixels(3);
    const unsigned top = img.rgb(static_cast<int>(h.x1 + 4.5 / 20 * (h.x2 - h.x1)),
                                 static_cast<int>(h.y1 - 4.5 / 20 * (h.y1 - h.y2)));
    EXPECT_GT((top >> 16) & 0xff, 200u);
    EXPECT_GT((top >> 8) & 0xff, 200u);
    EXPECT_LT(top & 0xff, 60u);
}

TEST_F(Render, SvgHasTheCanvasSizeAndThePeakAtItsBin) {
    SixPads six;
    const std::string svg = dir.file("six.svg");
    six.c.SaveAs(svg.c_str());
    const std::string text = slurp(svg);
    EXPECT_NE(text.find("width=\"700\""), std::string::npos);
    EXPECT_NE(text.find("height=\"800\""), std::string::npos);
    // The histogram's outline has a step at the peak's height from x(30) to x(31).
    const Rect f = framePixels(1);
    const double x30 = f.x1 + 0.30 * (f.x2 - f.x1), x31 = f.x1 + 0.31 * (f.x2 - f.x1);
    const double ypeak = f.y1 - 94.5 / 99.0 * (f.y1 - f.y2);
    std::regex path("stroke:rgb\\(0%,0%,60%\\);[^\"]*\" d=\"([^\"]*)\"");
    bool found = false;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), path); it != std::sregex_iterator(); ++it) {
        std::istringstream d((*it)[1].str());
        std::vector<std::pair<double, double>> pts;
        std::string cmd;
        double x, y;
        while (d >> cmd >> x >> y)
            pts.push_back({x, y});
        for (size_t i = 1; i < pts.size(); ++i)
            if (std::fabs(pts[i - 1].first - x30) < 1.1 && std::fabs(pts[i].first - x31) < 1.1 &&
                std::fabs(pts[i].second - ypeak) < 1.1 && pts[i - 1].second == pts[i].second)
                found = true;
    }
    EXPECT_TRUE(found);
}

TEST_F(Render, PdfHasOnePageThatPopplerRenders) {
    if (std::system("command -v pdftoppm > /dev/null 2>&1 && command -v pdfinfo > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "poppler-utils (pdftoppm, pdfinfo) not installed";
    SixPads six;
    const std::string pdf = dir.file("six.pdf");
    six.c.SaveAs(pdf.c_str());
    const std::string info = dir.file("info.txt");
    ASSERT_EQ(std::system(("pdfinfo '" + pdf + "' > '" + info + "'").c_str()), 0);
    EXPECT_TRUE(std::regex_search(slurp(info), std::regex("Pages:\\s+1\\n")));
    ASSERT_EQ(std::system(("pdftoppm -png -r 72 '" + pdf + "' '" + dir.file("page") + "'").c_str()), 0);
    Image page(dir.file("page-1.png"));
    ASSERT_TRUE(page.ok());
    EXPECT_EQ(page.w(), kW);
    EXPECT_EQ(page.h(), kH);
    const Rect f = framePixels(1);
    EXPECT_TRUE(dark(page.rgb(static_cast<int>(f.x1), static_cast<int>((f.y1 + f.y2) / 2))));
}

TEST_F(Render, UnknownFormatsAndUnwritableFilesFailWithAnError) {
    SixPads six;
    testing::internal::CaptureStderr();
    six.c.SaveAs(dir.file("six.bmpx").c_str());
    six.c.SaveAs((dir.path() + "/no/such/folder/six.png").c_str());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Error in <TPad::SaveAs>: unknown picture format"), std::string::npos) << err;
    EXPECT_NE(err.find("Error in <TPad::SaveAs>: cannot write"), std::string::npos) << err;
    EXPECT_EQ(err.find("has been created"), std::string::npos) << err;
}

// A picture that cannot be written completely (a full disk: a file-size limit of 2 kB, with
// SIGXFSZ ignored, so writes fail with EFBIG) leaves the earlier picture under its name as it
// was, and nothing else beside it.
TEST_F(Render, AFailedPictureKeepsTheOldOne) {
    SixPads six;
    const std::vector<unsigned char> earlier(100, 'x'); // written here, not by a canvas
    for (const char *ext : {"png", "svg", "pdf", "eps"}) {
        SCOPED_TRACE(ext);
        const std::string path = dir.file(std::string("old.") + ext);
        ASSERT_TRUE(write_file(path, earlier));
        struct rlimit before;
        getrlimit(RLIMIT_FSIZE, &before);
        struct rlimit small = before;
        small.rlim_cur = 2048;
        void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
        testing::internal::CaptureStderr();
        setrlimit(RLIMIT_FSIZE, &small);
        six.c.SaveAs(path.c_str());
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, previous);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("Error in <TPad::SaveAs>: cannot write " + path), std::string::npos) << err;
        EXPECT_EQ(err.find("has been created"), std::string::npos) << err;
        EXPECT_TRUE(read_file(path) == earlier) << "the earlier picture was lost";
    }
    int parts = 0;
    if (DIR *d = opendir(dir.path().c_str())) {
        while (dirent *e = readdir(d)) parts += std::strstr(e->d_name, ".part") != nullptr;
        closedir(d);
    }
    EXPECT_EQ(parts, 0) << "temporary files left";
}

TEST_F(Render, OddContentsAndTitlesStillGiveTheWholePicture) {
    // A title in Latin-1 (not UTF-8), contents that are not numbers, an empty histogram and
    // one whose axis has no width: each pad still gets its frame.
    TCanvas c("odd", "odd", kW, kH);
    c.Divide(2, 3);
    auto *latin = new TH1D("latin", "Temp\xe9rature \xb0", 10, 0, 10);
    latin->SetBinContent(3, 5);
    auto *nan = new TH1D("nanh", "not numbers", 10, 0, 10);
    nan->SetBinContent(2, std::nan(""));
    nan->SetBinContent(4, INFINITY);
    auto *empty = new TH1D("emptyh", "empty", 10, 0, 10);
    auto *flat = new TH1D("flat", "no width", 10, 5, 5);
    TH1 *hs[] = {latin, nan, empty, flat};
    for (int k = 0; k < 4; ++k) {
        c.cd(k + 1);
        hs[k]->Draw();
    }
    const std::string png = dir.file("odd.png");
    c.SaveAs(png.c_str());
    Image img(png);
    ASSERT_TRUE(img.ok());
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(testing::Message() << "pad " << k);
        const Rect f = framePixels(k);
        EXPECT_TRUE(dark(img.rgb(static_cast<int>(f.x1), static_cast<int>((f.y1 + f.y2) / 2))));
        EXPECT_TRUE(dark(img.rgb(static_cast<int>((f.x1 + f.x2) / 2), static_cast<int>(f.y1))));
    }
    for (TH1 *h : hs)
        delete h;
}
