// Counted fills must give the very bytes that one TH1::Fill per value gives: contents, entries
// and every statistic, in the conversion's histograms and at the edges (overflow, a float bin
// at 2^24, errors kept).

#include "FillCounts.h"
#include "OrvGen.h"
#include "io/Buffer.h"
#include "io/ClassDesc.h"

#include "TClass.h"
#include "TDirectory.h"
#include "TH1.h"
#include "TROOT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<uint8_t> bytes_of(const TH1 &h) {
    rootlite::WBuffer b(100);
    rootlite::StreamObject(b, *h.IsA(), dynamic_cast<const void *>(&h));
    return b.Flatten();
}

// Channel c's ADC values of a generated run, in event order.
std::vector<unsigned> run_values(const orvgen::Config &cfg, int c) {
    std::vector<unsigned> v;
    const std::string path =
        testing::TempDir() + "/fill_counts_" + std::to_string(getpid()) + ".orv";
    orvgen::write_run(path, cfg, nullptr,
                      [&](const orvgen::EventTruth &e) { v.push_back(e.adc[c]); });
    std::remove(path.c_str());
    return v;
}

} // namespace

TEST(FillCounts, ChannelHistogramsAsIfFilledOneByOne) {
    TDirectory::TContext ctx(gROOT);
    orvgen::Config normal, high, none;
    normal.events = 20000;
    high.events = 3000;
    high.high_adc = true; // a channel far above 1023: the overflow bin
    none.events = 0;
    const struct {
        const char *label;
        orvgen::Config cfg;
        int channel;
    } cases[] = {{"ordinary channel", normal, 17},
                 {"channel 200", normal, 200},
                 {"hot channel above the range", high, high.hot_channel},
                 {"run without events", none, 3}};
    for (const auto &k : cases) {
        const std::vector<unsigned> values = run_values(k.cfg, k.channel);
        TH1D filled("ADC_ch_x", "ADC_ch_x", 1024, -0.5, 1023.5);
        TH1D counted("ADC_ch_x", "ADC_ch_x", 1024, -0.5, 1023.5);
        quindle::ChannelCounts counts(1);
        for (unsigned v : values) {
            filled.Fill(v);
            counts.Add(0, v);
        }
        ASSERT_TRUE(counts.Apply(0, counted)) << k.label;
        EXPECT_TRUE(bytes_of(filled) == bytes_of(counted)) << k.label;
        EXPECT_EQ(counted.GetEntries(), static_cast<double>(values.size())) << k.label;
        EXPECT_DOUBLE_EQ(counted.GetMean(), filled.GetMean()) << k.label;
    }
}

TEST(FillCounts, StripHistogramsAndEdges) {
    TDirectory::TContext ctx(gROOT);
    // Strip numbers as the signal histograms receive them: several per event, some never.
    {
        TH1F filled("s", "s", 256, 0, 256), counted("s", "s", 256, 0, 256);
        std::vector<uint64_t> counts(256, 0);
        for (int e = 0; e < 5000; ++e)
            for (int i = (e * 7) % 13; i < 256; i += 1 + (e + i) % 29) {
                filled.Fill(i);
                ++counts[i];
            }
        ASSERT_TRUE(quindle::ApplyCounts(counted, counts.data(), counts.size()));
        EXPECT_TRUE(bytes_of(filled) == bytes_of(counted)) << "strip counts";
    }
    // A float bin stops at 2^24 when filled one by one; the counted one must stop there too.
    {
        TH1F filled("f", "f", 8, 0, 8), counted("f", "f", 8, 0, 8);
        const uint64_t many = (1u << 24) + 5;
        for (uint64_t k = 0; k < many; ++k)
            filled.Fill(3);
        std::vector<uint64_t> counts(8, 0);
        counts[3] = many;
        ASSERT_TRUE(quindle::ApplyCounts(counted, counts.data(), counts.size()));
        EXPECT_EQ(filled.GetBinContent(4), 16777216.0);
        EXPECT_TRUE(bytes_of(filled) == bytes_of(counted)) << "float bin at 2^24";
    }
    // Errors kept from the start (TH1::SetDefaultSumw2): the squared weights too.
    {
        TH1::SetDefaultSumw2(true);
        TH1D filled("w", "w", 10, -0.5, 9.5), counted("w", "w", 10, -0.5, 9.5);
        TH1::SetDefaultSumw2(false);
        std::vector<uint64_t> counts(12, 0);
        for (unsigned x = 0; x < 12; ++x)
            for (unsigned k = 0; k < x * 3 + 1; ++k) {
                filled.Fill(x);
                ++counts[x];
            }
        ASSERT_TRUE(quindle::ApplyCounts(counted, counts.data(), counts.size()));
        EXPECT_TRUE(bytes_of(filled) == bytes_of(counted)) << "with errors";
    }
    // A histogram that already holds fills is refused and left as it is.
    {
        TH1D h("r", "r", 4, 0, 4);
        h.Fill(1);
        const std::vector<uint8_t> before = bytes_of(h);
        std::vector<uint64_t> counts(4, 1);
        EXPECT_FALSE(quindle::ApplyCounts(h, counts.data(), counts.size()));
        EXPECT_TRUE(bytes_of(h) == before);
    }
}

TEST(FillCounts, FirstAboveIsTheSameTestForEveryValue) {
    const double inf = std::numeric_limits<double>::infinity();
    const double peds[] = {500.3,  499.99999999999994, 0.0,  -3.25, 1e-300, 65535.5,
                           1e20,   -1e20,              -inf, inf,   std::nan(""), 1023.0 / 3.0};
    for (double ped : peds)
        for (double t : {20.0, 40.0, 60.0}) {
            const uint32_t first = quindle::FirstAbove(ped, t);
            int wrong = 0;
            for (uint32_t v = 0; v < 65536; ++v)
                wrong += (v >= first) != (static_cast<double>(v) - ped > t);
            EXPECT_EQ(wrong, 0) << "pedestal " << ped << ", threshold " << t;
        }
}
