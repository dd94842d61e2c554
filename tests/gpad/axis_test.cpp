// Axis labels as ROOT chooses them. Each row was worked out by hand from ROOT's rules: about
// ndiv % 100 primary divisions of width 1, 2 or 5 x 10^k, labels inside the range only,
// decimals as the width needs, and a x10^n factor (n a multiple of 3) for numbers of more
// than five digits.

#include "gpad/AxisLabels.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

using rootlite::gpad::AxisTicks;
using rootlite::gpad::LinearTicks;
using rootlite::gpad::LogTicks;
using rootlite::gpad::OptimizeDivisions;

namespace {

struct Row {
    const char *what;
    double wmin, wmax;
    int ndiv;
    std::vector<std::string> labels;
    int exponent;
};

const Row kRows[] = {
    {"spy display channels", -0.5, 255.0, 510, {"0", "50", "100", "150", "200", "250"}, 0},
    {"channels 0 to 256", 0, 256, 510, {"0", "50", "100", "150", "200", "250"}, 0},
    {"fixed range +-300", -300, 300, 510, {"-300", "-200", "-100", "0", "100", "200", "300"}, 0},
    {"common mode", -100, 100, 510,
     {"-100", "-80", "-60", "-40", "-20", "0", "20", "40", "60", "80", "100"}, 0},
    {"unit interval", 0, 1, 510,
     {"0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1"}, 0},
    {"gaussian x", -4, 4, 510, {"-4", "-3", "-2", "-1", "0", "1", "2", "3", "4"}, 0},
    {"counts with margin", 0, 367.5, 510,
     {"0", "50", "100", "150", "200", "250", "300", "350"}, 0},
    {"millions", 0, 2e6, 510,
     {"0", "200", "400", "600", "800", "1000", "1200", "1400", "1600", "1800", "2000"}, 3},
    {"small decimals", 0, 0.001, 510,
     {"0", "0.0001", "0.0002", "0.0003", "0.0004", "0.0005", "0.0006", "0.0007", "0.0008",
      "0.0009", "0.001"}, 0},
    {"micro range", 0, 5e-6, 510, {"0", "0.5", "1", "1.5", "2", "2.5", "3", "3.5", "4", "4.5", "5"},
     -6},
    {"pedestals", 440, 560, 510, {"440", "460", "480", "500", "520", "540", "560"}, 0},
    {"five divisions", 0, 10, 505, {"0", "2", "4", "6", "8", "10"}, 0},
};

} // namespace

TEST(AxisLabels, NumbersAsRootChoosesThem) {
    for (const Row &r : kRows) {
        SCOPED_TRACE(r.what);
        const AxisTicks t = LinearTicks(r.wmin, r.wmax, r.ndiv);
        EXPECT_EQ(t.labels, r.labels);
        EXPECT_EQ(t.exponent, r.exponent);
        ASSERT_EQ(t.major.size(), t.labels.size());
        for (double v : t.major) {
            EXPECT_GE(v, r.wmin - 1e-12 * (r.wmax - r.wmin));
            EXPECT_LE(v, r.wmax + 1e-12 * (r.wmax - r.wmin));
        }
    }
}

TEST(AxisLabels, SecondaryTicksSplitEachDivisionAndFillTheEnds) {
    // -0.5 ... 255: divisions of 50, each split in five, and ticks of 10 down to 0 and up
    // to 250 only (the range ends before 260).
    const AxisTicks t = LinearTicks(-0.5, 255.0, 510);
    std::vector<double> expect;
    for (int v = 10; v < 250; v += 10)
        if (v % 50 != 0) expect.push_back(v);
    ASSERT_EQ(t.minor.size(), expect.size());
    for (size_t i = 0; i < expect.size(); ++i)
        EXPECT_NEAR(t.minor[i], expect[i], 1e-9);
    // 0 ... 367.5: above the last label (350) one more secondary tick at 360.
    const AxisTicks u = LinearTicks(0, 367.5, 510);
    ASSERT_FALSE(u.minor.empty());
    EXPECT_NEAR(u.minor.back(), 360, 1e-9);
}

TEST(AxisLabels, DivisionWidthsAreOneTwoOrFiveTimesAPowerOfTen) {
    struct {
        double a1, a2;
        int ndiv;
        double low, high, width;
        int nbins;
    } rows[] = {
        {0, 256, 10, 0, 250, 50, 5},   {-300, 300, 10, -300, 300, 100, 6},
        {0, 1, 10, 0, 1, 0.1, 10},     {0, 50, 5, 0, 50, 10, 5},
        {3, 97, 10, 10, 90, 10, 8},    {0, 20, 5, 0, 20, 5, 4},
        {-1e-3, 1e-3, 10, -1e-3, 1e-3, 2e-4, 10},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << r.a1 << " ... " << r.a2 << " in " << r.ndiv);
        const auto d = OptimizeDivisions(r.a1, r.a2, r.ndiv);
        EXPECT_NEAR(d.low, r.low, 1e-12);
        EXPECT_NEAR(d.high, r.high, 1e-12);
        EXPECT_NEAR(d.width, r.width, 1e-12);
        EXPECT_EQ(d.nbins, r.nbins);
    }
}

TEST(AxisLabels, LogarithmicAxesLabelTheDecades) {
    const AxisTicks t = LogTicks(0.5, 2e4);
    EXPECT_EQ(t.labels, (std::vector<std::string>{"1", "10", "10^{2}", "10^{3}", "10^{4}"}));
    // 2 ... 9 times each decade within the range: 0.5 ... 0.9, 8 for each full decade, 2e4.
    EXPECT_EQ(t.minor.size(), 5u + 4 * 8 + 1);
}

TEST(AxisLabels, RangesBeyondTheNumbersResolutionEnd) {
    // Steps smaller than the spacing of doubles near 1e16 never move a value: the ticks
    // must still come to an end. A range that is not a number has none.
    const AxisTicks big = LinearTicks(1e16, 1e16 + 10, 510);
    EXPECT_LT(big.major.size() + big.minor.size(), 200u);
    const AxisTicks nan = LinearTicks(0, std::nan(""), 510);
    EXPECT_TRUE(nan.major.empty());
    EXPECT_TRUE(nan.labels.empty());
    const AxisTicks inf = LinearTicks(-1e308, 1e308, 510);
    EXPECT_LT(inf.major.size(), 40u);
}
