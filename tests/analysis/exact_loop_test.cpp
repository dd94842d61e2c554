// The reader's event loop against a plain implementation of the same rules, written here one
// channel at a time: on generated runs (both polarities, masks, several calibrations and
// common-mode settings) every common mode, noise, signal and S/N must be the same double bit
// for bit, and every cluster the same four values.
#include "OrvGen.h"
#include "Probe.h"
#include "StdoutCapture.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <string>
#include <vector>

namespace {

std::uint64_t bits(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// The plain rules, from the reader's inputs.
struct Plain {
    double cm[2], cnoise[2];
    double signal[256], sn[256];
};

void plain_chip(const Probe &r, int chip, double &cm, double &noise) {
    cm = 0.0;
    noise = 0.0;
    for (int pass = 0; pass < 3; ++pass) {
        double sum = 0.0, sum2 = 0.0, n = 0.0;
        for (int c = 128 * chip; c < 128 * chip + 128; ++c) {
            if (r.mask(c)) continue;
            double v = static_cast<double>(r.data(c)) - r.raw_ped(c);
            if (pass > 0) {
                double q = std::fabs((v - cm) / noise);
                if (!(q < 2.5)) continue;
            }
            n = n + 1.0;
            sum = sum + v;
            sum2 = sum2 + v * v;
        }
        if (n > 0.0) {
            cm = sum / n;
            double var = sum2 / n - cm * cm;
            if (!(var > 0.0)) var = 0.0;
            noise = std::sqrt(var);
        }
    }
}

// With do_cmmd false the common mode is the one the reader held before.
Plain plain_event(const Probe &r, bool do_cmmd, const double before_cm[2],
                  const double before_noise[2]) {
    Plain p;
    for (int chip = 0; chip < 2; ++chip) {
        p.cm[chip] = before_cm[chip];
        p.cnoise[chip] = before_noise[chip];
        if (do_cmmd) plain_chip(r, chip, p.cm[chip], p.cnoise[chip]);
    }
    for (int c = 0; c < 256; ++c) {
        double s = static_cast<double>(r.data(c)) - r.raw_ped(c);
        if (do_cmmd) s = s - p.cm[c / 128];
        p.signal[c] = s;
        p.sn[c] = 0.0;
        if (r.raw_noise(c) > 1.0 && !r.mask(c)) p.sn[c] = s / r.raw_noise(c);
    }
    return p;
}

// Clusters of channels first .. first + n - 1, positions counted from first.
std::vector<Hit> plain_clusters(const Probe &r, int first, int n) {
    std::vector<bool> used(n);
    for (int p = 0; p < n; ++p)
        used[p] = r.mask(first + p);
    const double pol = r.polarity();
    auto sign_ok = [&](int p) { return !(r.raw_signal(first + p) * pol < 0.0); };
    auto above = [&](int p) { return std::fabs(r.sn(first + p)) > r.get_neighcut(); };
    std::vector<Hit> out;
    while (true) {
        double best = -1e20;
        int seed = -1;
        for (int p = 0; p < n; ++p) {
            if (used[p] || !sign_ok(p) || !(pol * r.sn(first + p) > r.get_seedcut())) continue;
            if (std::fabs(r.signal(first + p)) > best) {
                best = std::fabs(r.signal(first + p));
                seed = p;
            }
        }
        if (seed == -1) return out;
        double sum = r.signal(first + seed);
        used[seed] = true;
        int left = seed, right = seed;
        for (int dir = -1; dir <= 1; dir += 2) {
            int p = seed + dir;
            while (p >= 0 && p < n && !used[p] && sign_ok(p)) {
                if (above(p)) {
                    used[p] = true;
                    sum = sum + r.signal(first + p);
                    if (dir < 0) left = p;
                    else right = p;
                    p += dir;
                } else if (p + dir >= 0 && p + dir < n && above(p + dir)) {
                    p += dir;
                } else {
                    break;
                }
            }
        }
        out.push_back(Hit(seed, left, right, sum));
    }
}

// find_clusters(-1), (0) and (1) against the plain clustering; counts the detector's clusters.
void expect_same_clusters(Probe &r, long long event, long long &clusters) {
    const int ranges[3][3] = {{-1, 0, 256}, {0, 0, 128}, {1, 128, 128}};
    for (const auto &range : ranges) {
        r.find_clusters(range[0]);
        const std::vector<Hit> want = plain_clusters(r, range[1], range[2]);
        const std::vector<Hit> &got = r.hits();
        ASSERT_EQ(got.size(), want.size()) << "event " << event << " find_clusters(" << range[0] << ")";
        for (size_t k = 0; k < want.size(); ++k) {
            EXPECT_EQ(got[k].center(), want[k].center()) << "event " << event;
            EXPECT_EQ(got[k].left(), want[k].left()) << "event " << event;
            EXPECT_EQ(got[k].right(), want[k].right()) << "event " << event;
            EXPECT_EQ(bits(got[k].signal()), bits(want[k].signal())) << "event " << event;
        }
        if (range[0] == -1) clusters += static_cast<long long>(want.size());
    }
}

// Failures name the event and the value; counts the clusters compared.
void expect_same_event(Probe &r, const Plain &p, long long event, long long &clusters) {
    for (int chip = 0; chip < 2; ++chip) {
        ASSERT_EQ(bits(r.get_cmmd(chip)), bits(p.cm[chip])) << "event " << event << " chip " << chip;
        ASSERT_EQ(bits(r.get_cnoise(chip)), bits(p.cnoise[chip])) << "event " << event;
    }
    for (int c = 0; c < 256; ++c) {
        ASSERT_EQ(bits(r.raw_signal(c)), bits(p.signal[c])) << "event " << event << " ch " << c;
        ASSERT_EQ(bits(r.sn(c)), bits(p.sn[c])) << "event " << event << " ch " << c;
    }
    expect_same_clusters(r, event, clusters);
}

enum class Calib { True, Shifted };

struct RunCase {
    const char *what;
    int run_polarity, reader_polarity;
    Calib calib;
    const char *masks; // channel numbers of the masking file, loaded after the pedestals
    bool dead_masked;  // the generator's dead strips added to the masking file
    bool do_cmmd;      // process_event's argument; false on every third event when "mixed"
    bool mixed;
    double seedcut, neighcut;
    long long min_clusters;
};

void run_case(const RunCase &k) {
    SCOPED_TRACE(k.what);
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    orvgen::Config cfg;
    cfg.seed = 7000 + k.run_polarity;
    cfg.events = 1500;
    cfg.polarity = k.run_polarity;
    cfg.ped_mean = 600.0; // room on both sides for signals of either sign
    cfg.user_every = 400;  // a user data block zeroes the event record now and then
    orvgen::RunTruth truth;
    const std::string run = dir.file("run.orv");
    ASSERT_EQ(orvgen::write_run(run, cfg, &truth), 0);
    {
        std::ofstream out(dir.file("ped.txt"));
        out << std::setprecision(17);
        for (int c = 0; c < 256; ++c) {
            // Shifted: pedestals off by a fraction, noise scaled so that some channels have a
            // noise at or below 1 (S/N 0) and some S/N values pass the cuts on noise alone.
            double ped = k.calib == Calib::True ? truth.ped[c] : truth.ped[c] + 0.37 + 0.001 * c;
            double noise = k.calib == Calib::True ? truth.noise[c] : truth.noise[c] * 0.3;
            if (k.calib == Calib::Shifted && c % 17 == 0) noise = 1.0;
            out << ped << '\t' << noise << '\n';
        }
        std::ofstream mask(dir.file("mask.txt"));
        mask << k.masks << '\n';
        for (int c = 0; c < 256; ++c)
            if (k.dead_masked && truth.kind[c] == orvgen::ChannelKind::Dead) mask << c << '\n';
    }
    StdoutCapture cap;
    cap.start();
    Probe r(run.c_str(), dir.file("ped.txt").c_str(), nullptr);
    r.load_masking(dir.file("mask.txt").c_str());
    r.set_polarity(k.reader_polarity);
    r.set_seedcut(k.seedcut);
    r.set_neighcut(k.neighcut);
    long long events = 0, clusters = 0;
    while (r.read_event() == 0) {
        const bool do_cmmd = k.mixed ? events % 3 != 2 : k.do_cmmd;
        const double cm[2] = {r.get_cmmd(0), r.get_cmmd(1)};
        const double noise[2] = {r.get_cnoise(0), r.get_cnoise(1)};
        r.process_event(do_cmmd);
        const Plain p = plain_event(r, do_cmmd, cm, noise);
        expect_same_event(r, p, events, clusters);
        if (testing::Test::HasFatalFailure()) return;
        ++events;
    }
    cap.text();
    EXPECT_EQ(events, truth.reader_events);
    EXPECT_GE(clusters, k.min_clusters);
}

TEST(ExactLoop, GeneratedRunsAgreeWithThePlainRules) {
    // Every masked channel of chip 0 but 5 and 6 ("0-4 7-127" as numbers) leaves a chip with
    // two channels; all of chip 1 masked leaves it with none.
    std::string chip0_two, chip1_all;
    for (int c = 0; c < 128; ++c)
        if (c != 5 && c != 6) chip0_two += std::to_string(c) + ' ';
    for (int c = 128; c < 256; ++c)
        chip1_all += std::to_string(c) + ' ';
    const RunCase cases[] = {
        {"positive, true pedestals, dead strips masked", 1, 1, Calib::True, "", true, true,
         false, 10.0, 5.0, 1000},
        {"negative, true pedestals, dead strips masked", -1, -1, Calib::True, "", true, true,
         false, 10.0, 5.0, 1000},
        {"negative run read as positive", -1, 1, Calib::True, "3 64 127 128 200", false, true,
         false, 10.0, 5.0, 0},
        {"positive, no common mode", 1, 1, Calib::True, "", true, false, false, 10.0, 5.0, 500},
        {"negative, common mode on two events of three", -1, -1, Calib::True, "", true, false,
         true, 10.0, 5.0, 500},
        {"shifted calibration, low cuts", 1, 1, Calib::Shifted, "1 2 3 130 131 255", true, true,
         false, 3.0, 1.5, 1000},
        {"negative, shifted calibration, low cuts", -1, -1, Calib::Shifted, "0 127", false, true,
         false, 3.0, 1.5, 1000},
        {"chip 0 with two channels, chip 1 all masked", 1, 1, Calib::True, chip0_two.c_str(),
         false, true, false, 10.0, 5.0, 0},
        {"chip 1 all masked, negative", -1, -1, Calib::Shifted, chip1_all.c_str(), false, true,
         false, 10.0, 5.0, 100},
    };
    for (const RunCase &k : cases) {
        run_case(k);
        if (HasFatalFailure()) return;
    }
}

// Pass 0's common mode and noise of chip 0's 128 unmasked channels.
void pass0(const Probe &r, int chip, double &cm, double &noise) {
    double sum = 0.0, sum2 = 0.0, n = 0.0;
    for (int c = 128 * chip; c < 128 * chip + 128; ++c) {
        double v = static_cast<double>(r.data(c)) - r.raw_ped(c);
        n += 1.0;
        sum += v;
        sum2 += v * v;
    }
    cm = sum / n;
    noise = std::sqrt(sum2 / n - cm * cm);
}

// Channels whose distance from pass 0's common mode lies within a few units in the last place
// of 2.5 noise, on both sides: the quotient rounds to 2.5 or just below it, and only the
// division itself tells which. Raw values 0 make v = -pedestal exactly, so v can be stepped
// by its own units in the last place.
TEST(ExactLoop, ChannelsAtTheCommonModeCut) {
    Probe r;
    long long clusters = 0, taken = 0, dropped = 0;
    for (int round = 0; round < 400; ++round) {
        r.fill_all(0.0, 3.0, 0);
        for (int c = 0; c < 256; ++c)
            r.set_ped(c, ((c % 4) - 1.5) * (1.0 + 0.01 * round));
        const int probe[2] = {37 + round % 50, 200 - round % 40};
        const int side[2] = {1 - 2 * (round % 2), 2 * (round % 2) - 1};
        const int steps = round / 2 % 9 - 4;
        for (int chip = 0; chip < 2; ++chip) {
            // The fixed point |t - cm| = 2.5 noise, where cm and noise include t.
            double t = 2.5 * side[chip];
            for (int it = 0; it < 60; ++it) {
                r.set_ped(probe[chip], -t);
                double cm, noise;
                pass0(r, chip, cm, noise);
                t = cm + side[chip] * 2.5 * noise;
            }
            for (int s = 0; s < std::abs(steps); ++s)
                t = std::nextafter(t, steps > 0 ? 100.0 : -100.0);
            r.set_ped(probe[chip], -t);
        }
        const double cm_before[2] = {r.get_cmmd(0), r.get_cmmd(1)};
        const double noise_before[2] = {r.get_cnoise(0), r.get_cnoise(1)};
        r.process_event(true);
        const Plain p = plain_event(r, true, cm_before, noise_before);
        expect_same_event(r, p, round, clusters);
        if (HasFatalFailure()) return;
        // Whether pass 1 took the probe channels, by the plain rule.
        for (int chip = 0; chip < 2; ++chip) {
            double cm, noise;
            pass0(r, chip, cm, noise);
            const double v = -r.raw_ped(probe[chip]);
            const double q = std::fabs((v - cm) / noise);
            EXPECT_LT(std::fabs(q - 2.5), 1e-14) << "round " << round;
            (q < 2.5 ? taken : dropped) += 1;
        }
    }
    // Both outcomes occur many times, so both sides of the cut were compared.
    EXPECT_GT(taken, 100);
    EXPECT_GT(dropped, 100);
}

// Signals and S/N drawn from a few values, so that seeds tie, gaps and masks meet, and
// signals of the wrong sign or exactly zero sit among the strips; gains of 1 and 2.
TEST(ExactLoop, ClustersOfRandomStrips) {
    const double sn_values[] = {0.0, 3.0, 5.0, 5.5, 7.0, 10.0, 10.5, 12.0, 30.0};
    const double signal_values[] = {0.0, 4.0, 8.0, 8.0, 16.0, 25.0};
    Probe r;
    std::uint64_t x = 12345;
    auto next = [&x](int n) {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int>((x >> 33) % static_cast<std::uint64_t>(n));
    };
    long long clusters = 0, ties = 0;
    for (int event = 0; event < 3000; ++event) {
        const int pol = event % 2 ? -1 : 1;
        r.set_polarity(pol);
        for (int c = 0; c < 256; ++c) {
            const int sign = next(8) == 0 ? -pol : pol; // now and then the wrong sign
            r.set_sn(c, sign * sn_values[next(9)] * (next(6) == 0 ? 0.0 : 1.0));
            r.set_signal(c, sign * signal_values[next(6)]);
            r.set_gain(c, next(4) == 0 ? 2.0 : 1.0);
            r.set_mask(c, next(25) == 0);
        }
        expect_same_clusters(r, event, clusters);
        if (HasFatalFailure()) return;
        for (int a = 0; a < 256; ++a)
            for (int b = a + 1; b < 256; ++b)
                if (std::fabs(r.sn(a)) > 10.0 && std::fabs(r.sn(b)) > 10.0 &&
                    r.signal(a) == r.signal(b) && r.signal(a) != 0.0)
                    ++ties;
    }
    EXPECT_GT(clusters, 3000);
    EXPECT_GT(ties, 3000); // seed candidates of equal |G| are common
}

// Masks that change from one event to the next, on one reader and between two readers used
// in turn, each with its own mask: every event's common mode, signals and S/N follow the mask
// it was processed with.
TEST(ExactLoop, MasksChangingBetweenEvents) {
    Probe a, b;
    std::uint64_t x = 777;
    auto next = [&x](int n) {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int>((x >> 33) % static_cast<std::uint64_t>(n));
    };
    a.fill_all(400.0, 2.0, 0);
    b.fill_all(410.5, 3.0, 0);
    long long clusters = 0, changed = 0;
    for (int event = 0; event < 600; ++event) {
        for (Probe *r : {&a, &b}) {
            for (int c = 0; c < 256; ++c) {
                // A particle's strips now and then: the cut drops them from the common mode.
                const int hit = next(60) == 0 ? 40 + next(60) : 0;
                r->set_adc(c, static_cast<unsigned short>(395 + next(20) + hit));
            }
            if (r == &a && event % 3 != 2) {
                // A few strips masked or unmasked: the mask differs from the last event's.
                for (int k = 0; k < 5; ++k) {
                    const int c = next(256);
                    r->set_mask(c, !r->mask(c));
                }
                ++changed;
            }
            if (r == &b && event == 0)
                for (int c = 100; c < 160; ++c)
                    r->set_mask(c, true);
            const double cm[2] = {r->get_cmmd(0), r->get_cmmd(1)};
            const double noise[2] = {r->get_cnoise(0), r->get_cnoise(1)};
            r->process_event(true);
            expect_same_event(*r, plain_event(*r, true, cm, noise), event, clusters);
            if (HasFatalFailure()) return;
        }
    }
    EXPECT_EQ(changed, 400);
    EXPECT_GT(clusters, 1000);
}

// Fewer channels than the detector's (set_data): the signals of the channels given, the rest
// as they were.
TEST(ExactLoop, FewerChannelsThanTheDetector) {
    Probe r;
    r.fill_all(500.25, 2.5, 0);
    std::vector<unsigned short> adc(200);
    for (int c = 0; c < 200; ++c)
        adc[c] = static_cast<unsigned short>(490 + (c * 7) % 23);
    for (int c = 0; c < 256; ++c)
        r.set_adc(c, static_cast<unsigned short>(480 + c % 40));
    r.set_data(200, adc.data());
    r.set_mask(10, true);
    r.set_signal(230, 42.0);
    r.set_sn(230, 4.0);
    for (bool do_cmmd : {true, false}) {
        const double cm[2] = {r.get_cmmd(0), r.get_cmmd(1)};
        const double noise[2] = {r.get_cnoise(0), r.get_cnoise(1)};
        r.process_event(do_cmmd);
        const Plain p = plain_event(r, do_cmmd, cm, noise);
        for (int chip = 0; chip < 2; ++chip)
            EXPECT_EQ(bits(r.get_cmmd(chip)), bits(p.cm[chip])) << do_cmmd;
        for (int c = 0; c < 200; ++c) {
            EXPECT_EQ(bits(r.raw_signal(c)), bits(p.signal[c])) << c;
            EXPECT_EQ(bits(r.sn(c)), bits(p.sn[c])) << c;
        }
        EXPECT_EQ(r.raw_signal(230), 42.0);
        EXPECT_EQ(r.sn(230), 4.0);
    }
}

} // namespace
