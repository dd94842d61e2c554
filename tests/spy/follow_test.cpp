// quindle-spy on runs without a window: following a run that another thread appends to at
// 1 kHz (every event shown once, in order, with the generator's time and temperature; a run
// truncated under it reported, never read), stepping by commands on a pipe, and the
// pedestals and noise it works out for itself against the generator's truth.

#include "OrvGen.h"
#include "SpyProcess.h"
#include "TempDir.h"

#include "TFile.h"
#include "TH1.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

#include <signal.h>
#include <unistd.h>

namespace {

const std::string kSpy = QUINDLE_BINARY_DIR "/quindle-spy";

std::vector<char> slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The reader's decoding of the time and temperature words, worked out by hand from the
// data format: 100 times the signed upper half plus the lower half over 65535 (the fraction
// taking the integral part's sign), and 0.12 times the raw temperature less 39.8.
std::string expected_line(long long n, const orvgen::EventTruth &t) {
    const int integral = static_cast<std::int16_t>(t.clock >> 16);
    const double frac = (t.clock & 0xFFFF) / 65535.0;
    const double time = 100.0 * (integral >= 0 ? integral + frac : integral - frac);
    char buf[160];
    std::snprintf(buf, sizeof buf, "event %lld time %.3f temp %.2f", n, time, 0.12 * t.temp - 39.8);
    return buf;
}

struct Generated {
    std::vector<orvgen::EventTruth> events;
    orvgen::RunTruth truth;
    std::vector<char> bytes;
};

Generated generate(const std::string &path, long long n, std::uint64_t seed,
                   double cluster_rate = 0.8) {
    Generated g;
    orvgen::Config cfg;
    cfg.cluster_rate = cluster_rate;
    cfg.events = n;
    cfg.seed = seed;
    orvgen::write_run(path, cfg, &g.truth,
                      [&](const orvgen::EventTruth &e) { g.events.push_back(e); });
    g.bytes = slurp(path);
    return g;
}

} // namespace

TEST(SpyFollow, EveryEventOfAGrowingRunOnceInOrderThenTheTruncationReported) {
    TempDir dir;
    const long long kEvents = 1500;
    Generated g = generate(dir.path() + "/whole.orv", kEvents, 11);
    ASSERT_EQ(g.events.size(), std::size_t(kEvents));
    const std::string live = dir.path() + "/live.orv";
    { std::ofstream(live, std::ios::binary).write(g.bytes.data(), 100); } // not even a header yet

    SpyProcess spy({kSpy, "-b", "-f", "-P", "-n", "200", "-o", "live_spy.root", "live.orv"},
                   dir.path());
    ASSERT_TRUE(spy.started());
    // The readout: one event a millisecond, each write ending in the middle of an event.
    std::atomic<bool> done{false};
    std::thread writer([&] {
        std::ofstream out(live, std::ios::binary | std::ios::app);
        std::size_t at = 100;
        for (std::size_t k = 0; at < g.bytes.size(); ++k) {
            const std::size_t to = std::min(g.bytes.size(), 4192 + k * 598 + 299);
            if (to > at) {
                out.write(g.bytes.data() + at, static_cast<std::streamsize>(to - at));
                out.flush();
                at = to;
            }
            usleep(1000);
        }
        done = true;
    });
    std::vector<std::string> lines;
    std::string l;
    while (static_cast<long long>(lines.size()) < kEvents && spy.line(l, 30))
        lines.push_back(l);
    writer.join();
    ASSERT_TRUE(done);
    ASSERT_EQ(static_cast<long long>(lines.size()), kEvents) << spy.err();
    for (long long n = 0; n < kEvents; ++n)
        ASSERT_EQ(lines[n].substr(0, lines[n].find(" clusters")), expected_line(n, g.events[n]))
            << "line " << n;
    EXPECT_FALSE(spy.line(l, 0.5)) << "more than the run holds: " << l;

    // The run truncated under the follower: reported, nothing of it read as events.
    ASSERT_EQ(truncate(live.c_str(), 4192), 0);
    EXPECT_EQ(spy.wait(30), 3) << spy.err();
    EXPECT_NE(spy.err().find("live.orv was truncated after 1500 events"), std::string::npos)
        << spy.err();
    EXPECT_EQ(spy.rest(), "");
    // What was watched is kept.
    TFile *f = TFile::Open((dir.path() + "/live_spy.root").c_str());
    ASSERT_TRUE(f && f->IsOpen());
    auto *cm = dynamic_cast<TH1 *>(f->Get("spy_cmmd0"));
    ASSERT_NE(cm, nullptr);
    EXPECT_EQ(cm->GetEntries(), kEvents);
    delete f;
}

TEST(SpyFollow, ARunReplacedUnderTheFollowerIsReported) {
    TempDir dir;
    Generated g = generate(dir.path() + "/live.orv", 300, 5);
    generate(dir.path() + "/next.orv", 400, 6);
    SpyProcess spy({kSpy, "-b", "-f", "-P", "-n", "100", "-o", "s.root", "live.orv"}, dir.path());
    std::string l;
    int n = 0;
    while (n < 300 && spy.line(l, 30))
        ++n;
    ASSERT_EQ(n, 300) << spy.err();
    ASSERT_EQ(std::rename((dir.path() + "/next.orv").c_str(), (dir.path() + "/live.orv").c_str()),
              0);
    EXPECT_EQ(spy.wait(30), 3);
    EXPECT_NE(spy.err().find("was replaced by another file after 300 events"), std::string::npos)
        << spy.err();
    EXPECT_EQ(spy.rest(), "");
}

// Commands on a pipe: next, previous, a jump, clusters only, each event the generator's.
TEST(SpyCommands, SteppingThroughARun) {
    TempDir dir;
    Generated g = generate(dir.path() + "/run.orv", 3000, 21);
    long long firstWithClusters = -1; // after event 2000
    for (long long n = 2001; n < 3000 && firstWithClusters < 0; ++n)
        if (!g.events[n].clusters.empty()) firstWithClusters = n;
    ASSERT_GT(firstWithClusters, 2001);
    // and one with none right after 2000, so that the jump passes over something
    ASSERT_TRUE(g.events[2001].clusters.empty()) << "seed gives a cluster at 2001";
    SpyProcess spy({kSpy, "-b", "-P", "run.orv"}, dir.path());
    for (const char *c : {"next", "next 3", "prev", "goto 2000", "clusters on", "next",
                          "clusters off", "prev 2", "goto 99999", "quit"})
        spy.send(c);
    const long long expect[] = {0, 1, 2, 3, 4, 3, 2000, firstWithClusters, firstWithClusters - 2};
    for (long long n : expect) {
        std::string l;
        ASSERT_TRUE(spy.line(l)) << "event " << n << "; " << spy.err();
        EXPECT_EQ(l.substr(0, l.find(" clusters")), expected_line(n, g.events[n]));
    }
    EXPECT_EQ(spy.wait(), 0) << spy.err();
    EXPECT_EQ(spy.rest(), "");
    EXPECT_NE(spy.err().find("event 99999 is not in the run (3000 events found)"),
              std::string::npos)
        << spy.err();
}

// Pedestals from the run's first events, and the noise accumulated over the events seen,
// against what the generator put in.
TEST(SpyPedestals, OnTheFlyAgainstTheGeneratorsTruth) {
    const struct {
        const char *name;
        double cluster_rate;
    } cases[] = {{"no particles", 0.0}, {"0.8 clusters an event", 0.8}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        TempDir dir;
        Generated g = generate(dir.path() + "/run.orv", 3000, 31, k.cluster_rate);
        SpyProcess spy({kSpy, "-b", "-e", "-r", "0", "-n", "500", "-o", "out.root", "run.orv"},
                       dir.path());
        ASSERT_EQ(spy.wait(), 0) << spy.err();
        TFile *f = TFile::Open((dir.path() + "/out.root").c_str());
        ASSERT_TRUE(f && f->IsOpen());
        auto *ped = dynamic_cast<TH1 *>(f->Get("spy_pedestals"));
        auto *noise = dynamic_cast<TH1 *>(f->Get("spy_noise"));
        auto *cm = dynamic_cast<TH1 *>(f->Get("spy_cmmd1"));
        ASSERT_TRUE(ped && noise && cm);
        EXPECT_EQ(cm->GetEntries(), 3000);
        // What the strips outside clusters show is wider than the generator's noise by the
        // rounding to whole counts (1/12) and by the error of each event's common mode, the mean
        // of the chip's normal strips (the reader cuts the noisy ones away): sqrt(sum of their
        // squared noise) over their number.
        double cmErr2[2] = {0, 0};
        int perChip[2] = {0, 0};
        for (int c = 0; c < 256; ++c)
            if (g.truth.kind[c] == orvgen::ChannelKind::Normal) {
                cmErr2[c / 128] += g.truth.noise[c] * g.truth.noise[c];
                ++perChip[c / 128];
            }
        for (int chip = 0; chip < 2; ++chip)
            cmErr2[chip] /= double(perChip[chip]) * perChip[chip];
        int normal = 0;
        double worstPed = 0, worstNoise = 0;
        for (int c = 0; c < 256; ++c) {
            if (g.truth.kind[c] != orvgen::ChannelKind::Normal) continue;
            ++normal;
            // The mean of 500 values of width at most 8 is within 4 of its errors (0.36) of the
            // truth; the fit on 4-count bins and the common mode's own error add a little.
            const double dp = std::fabs(ped->GetBinContent(c + 1) - g.truth.ped[c]);
            const double seen =
                std::sqrt(g.truth.noise[c] * g.truth.noise[c] + 1.0 / 12 + cmErr2[c / 128]);
            const double dn = std::fabs(noise->GetBinContent(c + 1) / seen - 1);
            worstPed = std::max(worstPed, dp);
            worstNoise = std::max(worstNoise, dn);
            EXPECT_LT(dp, 1.5) << "channel " << c;
            // 3000 events: the width within 6 percent (its own error is 1.3).
            EXPECT_LT(dn, 0.06) << "channel " << c;
        }
        EXPECT_GT(normal, 240);
        std::cerr << "worst pedestal " << worstPed << " ADC, worst noise " << worstNoise * 100
                  << " %\n";
        delete f;
    }
}

// A run that ends inside an event, watched when complete: the events before it shown, the
// cut reported, the exit status still 0 (the run was read as it is).
TEST(SpyCommands, ARunCutShortIsReportedAtItsEnd) {
    TempDir dir;
    orvgen::Config cfg;
    cfg.events = 700;
    cfg.truncate_last = true;
    orvgen::RunTruth truth;
    orvgen::write_run(dir.path() + "/cut.orv", cfg, &truth);
    SpyProcess spy({kSpy, "-b", "-e", "-r", "0", "-P", "-n", "100", "cut.orv"}, dir.path());
    EXPECT_EQ(spy.wait(), 0) << spy.err();
    long long lines = 0;
    for (char ch : spy.rest())
        lines += ch == '\n';
    EXPECT_EQ(lines, truth.reader_events);
    EXPECT_NE(spy.err().find("the run ends inside an event"), std::string::npos) << spy.err();
}

// Following never ends by itself: SIGTERM or Ctrl-C ends it, with what was watched written.
TEST(SpyFollow, EndedBySignalWithTheHistogramsWritten) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGINT");
        TempDir dir;
        orvgen::Config cfg;
        cfg.events = 250;
        orvgen::write_run(dir.path() + "/run.orv", cfg);
        SpyProcess spy({kSpy, "-b", "-f", "-P", "-n", "100", "-o", "sig.root", "run.orv"},
                       dir.path());
        std::string l;
        for (int n = 0; n < 250; ++n)
            ASSERT_TRUE(spy.line(l)) << spy.err();
        kill(spy.pid(), sig);
        EXPECT_EQ(spy.wait(), 0) << spy.err();
        TFile *f = TFile::Open((dir.path() + "/sig.root").c_str());
        ASSERT_TRUE(f && f->IsOpen());
        auto *cm = dynamic_cast<TH1 *>(f->Get("spy_cmmd0"));
        ASSERT_NE(cm, nullptr);
        EXPECT_EQ(cm->GetEntries(), 250);
        delete f;
    }
}
