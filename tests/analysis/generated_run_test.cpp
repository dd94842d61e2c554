// A generated run with known pedestals, common mode and particles: with the true pedestals
// loaded, process_event(true) and find_clusters recover what was injected.
#include "OrvGen.h"
#include "Probe.h"
#include "StdoutCapture.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iomanip>
#include <string>
#include <vector>

namespace {

// Charges far above the cuts (the smallest share of a three-strip cluster, 6 % of at least
// 385 ADC counts, is over 9 times the largest noise), so that every injected strip is found
// and the test can ask for the exact strips.
orvgen::Config clean_run() {
    orvgen::Config cfg;
    cfg.seed = 20240611;
    cfg.events = 3000;
    cfg.ped_mean = 200.0;
    cfg.ped_spread = 10.0;
    cfg.noise_min = 1.5;
    cfg.noise_max = 2.5;
    cfg.cm_sigma = 4.0;
    cfg.landau_mpv = 400.0;
    cfg.landau_width = 5.0;
    cfg.checkpoint_every = 500;
    return cfg;
}

struct Tally {
    int events = 0, skipped = 0, clusters = 0, matched = 0;
};

void run_and_compare(const orvgen::Config &cfg, Tally &tally) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string run = dir.file("run.orv");
    orvgen::RunTruth truth;
    std::vector<orvgen::EventTruth> events;
    ASSERT_EQ(orvgen::write_run(run, cfg, &truth,
                                [&](const orvgen::EventTruth &ev) { events.push_back(ev); }),
              0);

    // The true pedestals and noise, in full precision, and the dead strips as a mask file.
    {
        std::ofstream ped(dir.file("ped.txt"));
        ped << std::setprecision(17);
        for (int c = 0; c < orvgen::kNChan; ++c)
            ped << truth.ped[c] << '\t' << truth.noise[c] << '\n';
        std::ofstream mask(dir.file("mask.txt"));
        for (int c = 0; c < orvgen::kNChan; ++c)
            if (truth.kind[c] == orvgen::ChannelKind::Dead) mask << c << '\n';
    }

    StdoutCapture cap;
    cap.start();
    Probe reader(run.c_str(), dir.file("ped.txt").c_str(), nullptr);
    reader.load_masking(dir.file("mask.txt").c_str());
    reader.set_polarity(cfg.polarity);
    for (int c = 0; c < orvgen::kNChan; ++c) {
        bool noisy = truth.kind[c] == orvgen::ChannelKind::Noisy;
        bool dead = truth.kind[c] == orvgen::ChannelKind::Dead;
        ASSERT_EQ(reader.mask(c), noisy || dead) << c;
    }

    for (const orvgen::EventTruth &ev : events) {
        ASSERT_EQ(reader.read_event(), 0);
        ++tally.events;
        reader.process_event(true);
        for (int chip = 0; chip < 2; ++chip)
            ASSERT_NEAR(reader.get_cmmd(chip), ev.cmmd[chip], 1.0) << "event " << ev.index;

        // Clusters one strip apart are one cluster by the gap rule: not a case to compare.
        bool close = false;
        for (const auto &a : ev.clusters)
            for (const auto &b : ev.clusters)
                if (&a != &b && b.first >= a.first && b.first - (a.first + a.width - 1) <= 2)
                    close = true;
        if (close) {
            ++tally.skipped;
            continue;
        }

        reader.find_clusters(-1);
        std::vector<Hit> all(reader.begin(), reader.end());
        reader.find_clusters(1);
        std::vector<Hit> chip1(reader.begin(), reader.end());
        ASSERT_EQ(all.size(), ev.clusters.size()) << "event " << ev.index;
        for (const orvgen::ClusterTruth &t : ev.clusters) {
            ++tally.clusters;
            const int last = t.first + t.width - 1;
            const Hit *found = nullptr;
            for (const Hit &h : all)
                if (h.left() == t.first && h.right() == last) found = &h;
            ASSERT_NE(found, nullptr) << "event " << ev.index << " cluster at " << t.center;
            // Two strips can share the charge almost evenly: the noise decides the seed.
            if (t.width == 2)
                EXPECT_TRUE(found->center() == t.first || found->center() == last);
            else
                EXPECT_EQ(found->center(), t.center) << "event " << ev.index;
            // Charge within 5 sigma of the strips' noise and ADC rounding, plus a common-mode
            // error of at most 1 ADC count per strip.
            double var = 0.0;
            for (int c = t.first; c <= last; ++c)
                var += truth.noise[c] * truth.noise[c] + 1.0 / 12.0;
            EXPECT_NEAR(found->signal(), t.charge, 5.0 * std::sqrt(var) + t.width)
                << "event " << ev.index << " cluster at " << t.center;
            if (t.first >= 128) {
                bool seen = false;
                for (const Hit &h : chip1)
                    seen = seen || (h.left() == t.first - 128 && h.right() == last - 128 &&
                                    h.center() == found->center() - 128);
                EXPECT_TRUE(seen) << "event " << ev.index;
            }
            ++tally.matched;
        }
    }
    EXPECT_EQ(reader.read_event(), -1);
    cap.text();
}

TEST(GeneratedRun, InjectedClustersAreRecovered) {
    Tally tally;
    run_and_compare(clean_run(), tally);
    // Most events are compared, and they hold many clusters of every width.
    EXPECT_EQ(tally.events, 3000);
    EXPECT_LT(tally.skipped, 30);
    EXPECT_GT(tally.clusters, 2000);
    EXPECT_EQ(tally.matched, tally.clusters);
}

TEST(GeneratedRun, NegativePolarity) {
    orvgen::Config cfg = clean_run();
    cfg.polarity = -1;
    cfg.ped_mean = 650.0; // room below the pedestals for the negative signals
    cfg.events = 1000;
    cfg.seed = 99;
    Tally tally;
    run_and_compare(cfg, tally);
    EXPECT_GT(tally.clusters, 600);
    EXPECT_EQ(tally.matched, tally.clusters);
}

} // namespace
