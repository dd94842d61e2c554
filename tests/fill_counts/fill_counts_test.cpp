// Counted fills must give the very bytes that one TH1::Fill per value gives: contents, entries
// and every statistic, in the conversion's histograms and at the edges (overflow, a float bin
// at 2^24, errors kept).

#include "CountsProbe.h"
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
#include <memory>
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
            const uint16_t one = static_cast<uint16_t>(v);
            counts.add_event(&one);
        }
        ASSERT_TRUE(counts.apply(0, counted)) << k.label;
        EXPECT_TRUE(bytes_of(filled) == bytes_of(counted)) << k.label;
        EXPECT_EQ(counted.GetEntries(), static_cast<double>(values.size())) << k.label;
        EXPECT_DOUBLE_EQ(counted.GetMean(), filled.GetMean()) << k.label;
    }
}

TEST(FillCounts, AllChannelsOfAnEventAsIfFilledOneByOne) {
    // 256 channels are counted 8 values at a time: each channel's histogram must still be
    // its own values' fills, at the edges of the single counts and of 16 bits too.
    TDirectory::TContext ctx(gROOT);
    orvgen::Config cfg;
    cfg.events = 2000;
    cfg.high_adc = true;
    const std::string path = testing::TempDir() + "/all_channels_" + std::to_string(getpid()) + ".orv";
    std::vector<std::vector<uint16_t>> events;
    const uint16_t edge[] = {0, 1, 1023, 1024, 1025, 32767, 32768, 65535};
    orvgen::write_run(path, cfg, nullptr, [&](const orvgen::EventTruth &e) {
        std::vector<uint16_t> v(256);
        for (int c = 0; c < 256; ++c)
            v[c] = static_cast<uint16_t>(e.adc[c]);
        const size_t k = events.size();
        v[k % 256] = edge[k % 8];
        v[(k * 11 + 5) % 256] = edge[(k / 8) % 8];
        events.push_back(v);
    });
    std::remove(path.c_str());
    for (uint32_t foldEvery : {UINT32_MAX, 7u}) {
        quindle::ChannelCounts counts(256, foldEvery);
        for (const auto &v : events)
            counts.add_event(v.data());
        int differ = 0;
        for (size_t c = 0; c < 256; ++c) {
            TH1D filled("ADC_ch_x", "ADC_ch_x", 1024, -0.5, 1023.5);
            TH1D counted("ADC_ch_x", "ADC_ch_x", 1024, -0.5, 1023.5);
            for (const auto &v : events)
                filled.Fill(v[c]);
            ASSERT_TRUE(counts.apply(c, counted));
            differ += bytes_of(filled) != bytes_of(counted);
        }
        EXPECT_EQ(differ, 0) << "channels whose histogram differs, folded every " << foldEvery;
    }
}

TEST(FillCounts, CountsFoldedAndMergedAsIfFilledOneByOne) {
    // Narrow counts go into wide ones every few events here (every 2^32 - 1 in a run), and
    // counts kept apart (a run read in pieces) are added: neither may change a histogram.
    TDirectory::TContext ctx(gROOT);
    orvgen::Config cfg;
    cfg.events = 5000;
    cfg.high_adc = true;
    const int channels[] = {3, 200, cfg.hot_channel};
    std::vector<std::vector<unsigned>> values;
    for (int c : channels)
        values.push_back(run_values(cfg, c));
    const struct {
        const char *label;
        uint32_t foldEvery;
        size_t split; // events counted apart from the first ones
    } cases[] = {{"never folded", UINT32_MAX, 0},
                 {"folded every event", 1, 0},
                 {"folded every 7 events", 7, 0},
                 {"two parts merged", UINT32_MAX, 1234},
                 {"two folded parts merged", 13, 4321}};
    for (const auto &k : cases) {
        quindle::ChannelCounts first(3, k.foldEvery), second(3, k.foldEvery);
        for (size_t e = 0; e < values[0].size(); ++e) {
            const uint16_t event[3] = {static_cast<uint16_t>(values[0][e]),
                                       static_cast<uint16_t>(values[1][e]),
                                       static_cast<uint16_t>(values[2][e])};
            (k.split && e >= k.split ? second : first).add_event(event);
        }
        if (k.split) quindle::CountsProbe::Merge(first, second);
        for (size_t c = 0; c < 3; ++c) {
            TH1D filled("ADC_ch_x", "ADC_ch_x", 1024, -0.5, 1023.5);
            TH1D counted("ADC_ch_x", "ADC_ch_x", 1024, -0.5, 1023.5);
            for (unsigned v : values[c])
                filled.Fill(v);
            ASSERT_TRUE(first.apply(c, counted)) << k.label;
            EXPECT_TRUE(bytes_of(filled) == bytes_of(counted)) << k.label << ", channel " << c;
        }
    }
}

namespace {

// The events of a generated run, with the extremes in some, and for given pedestals the
// double tests ADC - pedestal > 20, 40, 60: each channel's count and each event's bits.
struct LevelRun {
    std::vector<std::vector<uint16_t>> events;
    uint32_t first[3][256];
    uint64_t expected[3][256] = {};
    std::vector<unsigned> expectedBits;

    explicit LevelRun(const double *ped) {
        for (int l = 0; l < 3; ++l)
            for (int c = 0; c < 256; ++c)
                first[l][c] = quindle::first_above(ped[c], 20.0 * (l + 1));
        orvgen::Config cfg;
        cfg.events = 3000;
        const std::string path = testing::TempDir() + "/levels_" + std::to_string(getpid()) + ".orv";
        orvgen::write_run(path, cfg, nullptr, [&](const orvgen::EventTruth &e) {
            std::vector<uint16_t> v(256);
            for (int c = 0; c < 256; ++c)
                v[c] = static_cast<uint16_t>(e.adc[c]);
            if (events.size() % 97 == 5) v[events.size() % 256] = 65535;
            if (events.size() % 89 == 3) v[(events.size() * 7) % 256] = 0;
            // Channels 0 to 7 (the odd pedestals') also around the end of the single counts.
            const uint16_t edge[] = {1023, 1024, 1025, 65535};
            if (events.size() % 11 == 4) v[events.size() % 8] = edge[events.size() / 11 % 4];
            events.push_back(v);
        });
        std::remove(path.c_str());
        for (const auto &v : events) {
            unsigned bits = 0;
            for (int l = 0; l < 3; ++l)
                for (int c = 0; c < 256; ++c)
                    if (static_cast<double>(v[c]) - ped[c] > 20.0 * (l + 1)) {
                        ++expected[l][c];
                        bits |= 1u << l;
                    }
            expectedBits.push_back(bits);
        }
    }
};

} // namespace

TEST(FillCounts, LevelCountsAreTheDoubleTests) {
    // Each channel's count of ADC - pedestal > 20, 40, 60 as the double test gives it, and the
    // event's "some channel above" bits, for ordinary pedestals and ones where no value or
    // every value passes, through narrow counts folded often or never and counts merged.
    const double inf = std::numeric_limits<double>::infinity();
    const double odd[] = {std::nan(""), -inf, inf, 1e20, -1e20, 65535.5 - 20, 65476.0, -20.0};
    double ped[256];
    for (int c = 0; c < 256; ++c)
        ped[c] = c < 8 ? odd[c] : 480.0 + (c * 37 % 41) + (c % 3) / 3.0;
    const LevelRun run(ped);
    const struct {
        const char *label;
        uint16_t foldEvery;
        size_t split;
    } cases[] = {{"folded every 65535 events", 65535, 0},
                 {"folded every event", 1, 0},
                 {"folded every 10 events", 10, 0},
                 {"two parts merged", 65535, 1777}};
    for (const auto &k : cases) {
        auto a = std::make_unique<quindle::LevelCounts>(run.first, k.foldEvery);
        auto b = std::make_unique<quindle::LevelCounts>(run.first, k.foldEvery);
        int wrongBits = 0;
        for (size_t e = 0; e < run.events.size(); ++e)
            wrongBits += (k.split && e >= k.split ? *b : *a).add_event(run.events[e].data()) !=
                         run.expectedBits[e];
        EXPECT_EQ(wrongBits, 0) << k.label;
        if (k.split) quindle::CountsProbe::Merge(*a, *b);
        for (int l = 0; l < 3; ++l) {
            const uint64_t *got = a->totals(l);
            for (int c = 0; c < 256; ++c)
                EXPECT_EQ(got[c], run.expected[l][c])
                    << k.label << ", level " << l << ", pedestal " << ped[c];
        }
    }
}

TEST(FillCounts, SignalLevelsAreTheDoubleTests) {
    // The levels' counts taken from the channel counts, or counted on their own when a level
    // starts among the values counted together (above 1024): the same as the double tests.
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char *label;
        double ped[8]; // channels 0 to 7; the rest ordinary
        bool fromChannels;
    } cases[] = {
        {"ordinary pedestals", {480, 481.5, 470.25, 499, 500, 510, 520, 530}, true},
        {"no value or every value passes", {std::nan(""), -inf, inf, 1e20, -1e20, -20.0, 0, 1}, true},
        {"a level starting at 1024, the overflow count", {1024.0 - 61, 480, 480, 480, 480, 480, 480, 480}, true},
        {"a level starting at 1025", {1024.0 - 60, 480, 480, 480, 480, 480, 480, 480}, false},
        {"levels far above the counts", {65535.5 - 20, 65476.0, 2000, 480, 480, 480, 480, 480}, false},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.label);
        double ped[256];
        for (int c = 0; c < 256; ++c)
            ped[c] = c < 8 ? k.ped[c] : 480.0 + (c * 37 % 41) + (c % 3) / 3.0;
        const LevelRun run(ped);
        for (int watched = 0; watched < 3; ++watched) {
            auto levels = std::make_unique<quindle::SignalLevels>(run.first, watched);
            EXPECT_EQ(quindle::CountsProbe::FromChannelCounts(*levels), k.fromChannels);
            quindle::ChannelCounts channels(256, 7); // folded often
            int wrongBits = 0;
            for (size_t e = 0; e < run.events.size(); ++e) {
                channels.add_event(run.events[e].data());
                wrongBits += levels->add_event(run.events[e].data()) !=
                             static_cast<bool>((run.expectedBits[e] >> watched) & 1u);
            }
            EXPECT_EQ(wrongBits, 0) << "watched level " << watched;
            for (int l = 0; l < 3; ++l) {
                const std::vector<uint64_t> got = levels->totals(l, channels);
                ASSERT_EQ(got.size(), 256u);
                for (int c = 0; c < 256; ++c)
                    EXPECT_EQ(got[c], run.expected[l][c]) << "level " << l << ", pedestal " << ped[c];
            }
        }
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
        ASSERT_TRUE(quindle::apply_counts(counted, counts.data(), counts.size()));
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
        ASSERT_TRUE(quindle::apply_counts(counted, counts.data(), counts.size()));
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
        ASSERT_TRUE(quindle::apply_counts(counted, counts.data(), counts.size()));
        EXPECT_TRUE(bytes_of(filled) == bytes_of(counted)) << "with errors";
    }
    // A histogram that already holds fills is refused and left as it is.
    {
        TH1D h("r", "r", 4, 0, 4);
        h.Fill(1);
        const std::vector<uint8_t> before = bytes_of(h);
        std::vector<uint64_t> counts(4, 1);
        EXPECT_FALSE(quindle::apply_counts(h, counts.data(), counts.size()));
        EXPECT_TRUE(bytes_of(h) == before);
    }
}

TEST(FillCounts, FirstAboveIsTheSameTestForEveryValue) {
    const double inf = std::numeric_limits<double>::infinity();
    const double peds[] = {500.3,  499.99999999999994, 0.0,  -3.25, 1e-300, 65535.5,
                           1e20,   -1e20,              -inf, inf,   std::nan(""), 1023.0 / 3.0};
    for (double ped : peds)
        for (double t : {20.0, 40.0, 60.0}) {
            const uint32_t first = quindle::first_above(ped, t);
            int wrong = 0;
            for (uint32_t v = 0; v < 65536; ++v)
                wrong += (v >= first) != (static_cast<double>(v) - ped > t);
            EXPECT_EQ(wrong, 0) << "pedestal " << ped << ", threshold " << t;
        }
}
