// Common mode of a list and of each chip, and the signals and S/N of process_event.
#include "Probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double kPed = 100.0;

// Channels 0 to 127 carry v = data - pedestal as given (the rest of the chip is masked when
// mask_rest is set); pedestals 100, noise 3.
void load_chip0(Probe &r, const std::vector<int> &v, bool mask_rest) {
    r.fill_all(kPed, 3.0, static_cast<unsigned short>(kPed));
    for (int c = 0; c < 128; ++c) {
        bool have = c < static_cast<int>(v.size());
        r.set_adc(c, static_cast<unsigned short>(kPed + (have ? v[c] : 0)));
        if (!have && mask_rest) r.set_mask(c, true);
    }
}

std::vector<int> with_hit() {
    std::vector<int> v;
    for (int c = 0; c < 125; ++c)
        v.push_back(c % 3 - 1);
    v.insert(v.end(), {80, 120, 60});
    return v;
}

TEST(CommonMode, PassesAndCut) {
    struct Case {
        const char *what;
        std::vector<int> v; // channels 0 .. v.size() - 1, the rest of chip 0 masked
        double cm, noise;
    };
    const Case cases[] = {
        {"nothing unmasked", {}, 0.0, 0.0},
        {"one channel", {7}, 7.0, 0.0},
        {"equal whole numbers", std::vector<int>(128, 5), 5.0, 0.0},
        {"equal negative numbers", std::vector<int>(40, -3), -3.0, 0.0},
        // Pass 0: cm 1, noise 2; the 6 lies exactly 2.5 noise off and is dropped; then 2/7.
        {"the 2.5 boundary", {0, 0, 0, 0, 0, 0, 2, 6}, 2.0 / 7.0, std::sqrt(24.0) / 7.0},
        // Pass 0 keeps all (cm 4.2), pass 1 drops 38, pass 2 drops 3; a fourth pass would
        // drop the 1 as well.
        {"three passes", {0, 0, 0, 0, 0, 0, 0, 1, 3, 38}, 0.125, std::sqrt(7.0) / 8.0},
        // A particle's three strips on a baseline of -1, 0, 1: all three leave the estimate
        // after pass 0, whose mean they pull up to 2.02.
        {"a hit", with_hit(), -1.0 / 125.0, std::sqrt(10374.0) / 125.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Probe r;
        load_chip0(r, c.v, true);
        ChanList list("0-127");
        list.CommonMode(-99.0).Noise(-99.0);
        r.common_mode(list, false);
        EXPECT_DOUBLE_EQ(list.CommonMode(), c.cm);
        EXPECT_DOUBLE_EQ(list.Noise(), c.noise);
        if (c.noise == 0.0) {
            EXPECT_EQ(list.Noise(), 0.0);
        }
        // The per-chip form gives the same for chip 0.
        r.common_mode();
        EXPECT_DOUBLE_EQ(r.get_cmmd(0), c.cm);
        EXPECT_DOUBLE_EQ(r.get_cnoise(0), c.noise);
    }
}

TEST(CommonMode, EqualFractionalValuesGiveZeroNoise) {
    // 100 - 99.7 summed 128 times: the variance comes out a little below 0 by rounding.
    Probe r;
    r.fill_all(99.7, 3.0, 100);
    ChanList list("0-127");
    r.common_mode(list, false);
    EXPECT_NEAR(list.CommonMode(), 100 - 99.7, 1e-12);
    EXPECT_EQ(list.Noise(), 0.0);
    r.common_mode();
    EXPECT_EQ(r.get_cnoise(0), 0.0);
    EXPECT_EQ(r.get_cnoise(1), 0.0);
}

TEST(CommonMode, MaskedChannelsTakeNoPartButGetSignals) {
    Probe r;
    load_chip0(r, {2, 4, 6, 500}, true);
    r.set_mask(3, true); // the 500
    ChanList list("0-3");
    r.common_mode(list, true);
    EXPECT_DOUBLE_EQ(list.CommonMode(), 4.0);
    EXPECT_DOUBLE_EQ(list.Noise(), std::sqrt(8.0 / 3.0));
    const double signal[] = {-2.0, 0.0, 2.0, 496.0};
    for (int c = 0; c < 4; ++c) {
        EXPECT_DOUBLE_EQ(r.raw_signal(c), signal[c]) << c;
        EXPECT_DOUBLE_EQ(r.sn(c), c == 3 ? 0.0 : signal[c] / 3.0) << c;
    }

    // All masked: 0 and 0, signals raw - pedestal, S/N 0.
    for (int c = 0; c < 4; ++c)
        r.set_mask(c, true);
    r.common_mode(list, true);
    EXPECT_EQ(list.CommonMode(), 0.0);
    EXPECT_EQ(list.Noise(), 0.0);
    const double raw[] = {2.0, 4.0, 6.0, 500.0};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(r.raw_signal(c), raw[c]) << c;
        EXPECT_EQ(r.sn(c), 0.0) << c;
    }
}

TEST(CommonMode, WhatEachFormWrites) {
    Probe r;
    r.fill_all(kPed, 4.0, 0);
    for (int c = 0; c < 256; ++c) {
        r.set_adc(c, static_cast<unsigned short>(kPed + 10 + c % 3));
        r.set_signal(c, -7.0);
        r.set_sn(c, -8.0);
    }
    r.set_cmmd(0, 55.0, 5.0);
    r.set_cmmd(1, 66.0, 6.0);

    // The list form, without signals: only the list changes.
    ChanList list("10-19");
    r.common_mode(list, false);
    EXPECT_DOUBLE_EQ(list.CommonMode(), 11.0);
    for (int c = 0; c < 256; ++c) {
        ASSERT_EQ(r.raw_signal(c), -7.0) << c;
        ASSERT_EQ(r.sn(c), -8.0) << c;
    }
    EXPECT_EQ(r.get_cmmd(0), 55.0);
    EXPECT_EQ(r.get_cnoise(1), 6.0);

    // With signals: the list's channels only.
    r.common_mode(list, true);
    for (int c = 0; c < 256; ++c) {
        bool in = c >= 10 && c <= 19;
        double s = 10 + c % 3 - 11.0;
        ASSERT_EQ(r.raw_signal(c), in ? s : -7.0) << c;
        ASSERT_EQ(r.sn(c), in ? s / 4.0 : -8.0) << c;
    }
    EXPECT_EQ(r.get_cmmd(0), 55.0);

    // process_event(false) keeps the chips' common mode and does not subtract it.
    r.process_event(false);
    EXPECT_EQ(r.get_cmmd(0), 55.0);
    EXPECT_EQ(r.get_cnoise(0), 5.0);
    EXPECT_EQ(r.get_cmmd(1), 66.0);
    EXPECT_EQ(r.get_cnoise(1), 6.0);
    for (int c = 0; c < 256; ++c)
        ASSERT_EQ(r.raw_signal(c), 10 + c % 3) << c;

    // common_mode() writes the chips' values and no signal.
    r.common_mode();
    EXPECT_NE(r.get_cmmd(0), 55.0);
    for (int c = 0; c < 256; ++c)
        ASSERT_EQ(r.raw_signal(c), 10 + c % 3) << c;
}

TEST(CommonMode, ChipsAreIndependent) {
    Probe r;
    r.fill_all(kPed, 3.0, 0);
    auto raw = [](int c) { return kPed + 20 + (c * 7) % 5 - 2 + (c == 60 ? 90 : 0); };
    for (int c = 0; c < 256; ++c)
        r.set_adc(c, static_cast<unsigned short>(raw(c)));
    r.process_event(true);
    double cm0 = r.get_cmmd(0), cm1 = r.get_cmmd(1);
    std::vector<double> before(256);
    for (int c = 0; c < 256; ++c)
        before[static_cast<std::size_t>(c)] = r.raw_signal(c);

    // 13 more on every channel of chip 0.
    for (int c = 0; c < 128; ++c)
        r.set_adc(c, static_cast<unsigned short>(raw(c) + 13));
    r.process_event(true);
    EXPECT_DOUBLE_EQ(r.get_cmmd(0), cm0 + 13.0);
    EXPECT_EQ(r.get_cmmd(1), cm1);
    for (int c = 0; c < 256; ++c)
        ASSERT_NEAR(r.raw_signal(c), before[static_cast<std::size_t>(c)], 1e-12) << c;
    // The hit on channel 60 stands out of the corrected signals.
    EXPECT_NEAR(r.raw_signal(60), raw(60) - kPed - cm0, 1e-12);
    EXPECT_GT(r.sn(60), 25.0);
    EXPECT_NEAR(cm0, 20.0, 0.1);
}

TEST(ProcessEvent, SignalToNoiseRule) {
    struct Case {
        double noise;
        bool masked;
        int v;
        double sn;
    };
    const Case cases[] = {
        {3.0, false, 12, 4.0},  {3.0, false, -12, -4.0},
        {1.0, false, 12, 0.0},  {1.0000001, false, 12, 12.0 / 1.0000001},
        {0.5, false, 12, 0.0},  {0.0, false, 12, 0.0},
        {-2.0, false, 12, 0.0}, {3.0, true, 12, 0.0},
        {25.0, false, 0, 0.0},
    };
    Probe r;
    r.fill_all(kPed, 3.0, static_cast<unsigned short>(kPed));
    for (int i = 0; i < static_cast<int>(sizeof cases / sizeof cases[0]); ++i) {
        const Case &c = cases[i];
        r.set_noise(i, c.noise);
        r.set_mask(i, c.masked);
        r.set_adc(i, static_cast<unsigned short>(kPed + c.v));
    }
    for (bool cm : {false, true}) {
        SCOPED_TRACE(cm ? "with common mode" : "without");
        r.process_event(cm);
        if (cm) {
            EXPECT_EQ(r.get_cmmd(0), 0.0); // the many zeros hold it at 0
        }
        for (int i = 0; i < static_cast<int>(sizeof cases / sizeof cases[0]); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(r.raw_signal(i), cases[i].v); // masked or not
            EXPECT_DOUBLE_EQ(r.sn(i), cases[i].sn);
        }
    }
}

TEST(ProcessEvent, GainDoesNotEnter) {
    Probe r;
    r.fill_all(kPed, 4.0, static_cast<unsigned short>(kPed + 8));
    r.set_gain(5, 2.0);
    r.process_event(false);
    EXPECT_EQ(r.raw_signal(5), 8.0);
    EXPECT_EQ(r.signal(5), 4.0);
    EXPECT_EQ(r.sn(5), 2.0);
}

TEST(ProcessEvent, AfterConstructionEverySnIsZero) {
    Probe r;
    for (int c = 0; c < 256; ++c)
        r.set_adc(c, static_cast<unsigned short>(c * 3));
    EXPECT_EQ(r.get_cmmd(0), 0.0);
    EXPECT_EQ(r.get_cnoise(1), 0.0);
    r.process_event(true);
    for (int c = 0; c < 256; ++c)
        ASSERT_EQ(r.sn(c), 0.0) << c;
}

TEST(CommonMode, ChannelsOutsideTheDetectorAreIgnored) {
    struct Case {
        ChanList list;
        ChanList inside; // the same list without them
    };
    const Case cases[] = {
        {ChanList(-5, 10), ChanList(0, 5)},
        {ChanList("250-300"), ChanList("250-255")},
        {ChanList("2147483647,7,1000000,3"), ChanList("3,7")},
    };
    for (const Case &c : cases) {
        Probe r;
        r.fill_all(kPed, 2.0, 0);
        for (int ch = 0; ch < 256; ++ch) {
            r.set_adc(ch, static_cast<unsigned short>(kPed + ch % 11));
            r.set_signal(ch, -1.0);
            r.set_sn(ch, -1.0);
        }
        ChanList list = c.list, inside = c.inside;
        r.common_mode(inside, false);
        r.common_mode(list, true);
        EXPECT_EQ(list.CommonMode(), inside.CommonMode());
        EXPECT_EQ(list.Noise(), inside.Noise());
        for (int ch = 0; ch < 256; ++ch) {
            bool in = false;
            for (int p = 0; p < inside.Nch(); ++p)
                in = in || inside[p] == ch;
            SCOPED_TRACE(ch);
            ASSERT_EQ(r.raw_signal(ch), in ? ch % 11 - inside.CommonMode() : -1.0);
            ASSERT_EQ(r.raw_noise(ch), 2.0);
            ASSERT_EQ(r.get_gain(ch), 1.0);
            ASSERT_FALSE(r.mask(ch));
        }
        EXPECT_EQ(r.gain(), 1.0);
    }
}

} // namespace
