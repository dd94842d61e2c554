// Edges of the analysis that other tests leave open: the last strip of each chip in the
// common mode, pedestal files with gains and short detectors, the gap look-ahead exactly at the
// neighbour cut, and the public cuts and polarity.
#include "Probe.h"
#include "StdoutCapture.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct LastStripCase {
    const char *label;
    int chip;
    int last; // 127 or 255
};

// Only the chip's last strip unmasked: the common mode is its value alone.
TEST(EdgeCases, LastStripOfEachChipEntersTheCommonMode) {
    const LastStripCase cases[] = {{"chip 0", 0, 127}, {"chip 1", 1, 255}};
    for (const LastStripCase &c : cases) {
        SCOPED_TRACE(c.label);
        Probe r;
        r.fill_all(100.0, 2.0, 110);
        for (int ch = c.chip * 128; ch < c.last; ++ch)
            r.set_mask(ch, true);
        r.set_adc(c.last, 140);
        r.common_mode();
        EXPECT_EQ(r.get_cmmd(c.chip), 40.0);
        EXPECT_EQ(r.get_cnoise(c.chip), 0.0);
        EXPECT_EQ(r.get_cmmd(1 - c.chip), 10.0); // the other chip: all its strips at 10
        r.process_event(true);
        EXPECT_EQ(r.signal(c.last), 0.0);
        // Strips alternating 9 and 11 above their pedestal: with the last one the chip's
        // mean is 10 and its spread 1; without it 9.984.
        Probe all;
        all.fill_all(100.0, 2.0, 0);
        for (int ch = 0; ch < 256; ++ch)
            all.set_adc(ch, ch % 2 ? 111 : 109);
        all.common_mode();
        EXPECT_DOUBLE_EQ(all.get_cmmd(c.chip), 10.0);
        EXPECT_DOUBLE_EQ(all.get_cnoise(c.chip), 1.0);
    }
}

// The file keeps the stored pedestal and noise, not the values divided by the gains.
TEST(EdgeCases, SavedPedestalsIgnoreTheGains) {
    TempDir dir;
    Probe r;
    r.fill_all(0.0, 1.0, 0);
    r.set_ped(3, 512.5);
    r.set_noise(3, 3.25);
    r.set_gain(3, 2.0);
    r.set_ped(4, 400.0);
    r.set_noise(4, 2.0);
    r.set_gain(4, 0.5);
    const std::string path = dir.file("ped.txt");
    r.save_pedestals(path.c_str());
    std::istringstream lines(read_text(path));
    std::string line;
    std::vector<std::string> all;
    while (std::getline(lines, line))
        all.push_back(line);
    ASSERT_EQ(all.size(), 256u);
    EXPECT_EQ(all[3], "512.5\t3.25");
    EXPECT_EQ(all[4], "400\t2");
    StdoutCapture cap;
    cap.start();
    Probe back(nullptr, path.c_str(), nullptr);
    cap.text();
    EXPECT_EQ(back.raw_ped(3), 512.5);
    EXPECT_EQ(back.raw_noise(4), 2.0);
}

// Saving writes nchan() lines; loading reads up to 256 pairs whatever nchan() says.
TEST(EdgeCases, PedestalFilesAndTheChannelCount) {
    TempDir dir;
    Probe r;
    const std::vector<unsigned short> ten(10, 7);
    r.set_data(10, ten.data());
    ASSERT_EQ(r.nchan(), 10);
    for (int c = 0; c < 256; ++c) {
        r.set_ped(c, 300.0 + c);
        r.set_noise(c, 3.0);
    }
    const std::string short_file = dir.file("short.txt");
    r.save_pedestals(short_file.c_str());
    const std::string written = read_text(short_file);
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 10);

    std::string full;
    for (int c = 0; c < 256; ++c)
        full += std::to_string(600 + c) + "\t4\n";
    ASSERT_TRUE(write_text(dir.file("full.txt"), full));
    StdoutCapture cap;
    cap.start();
    r.load_pedestals(dir.file("full.txt").c_str());
    Probe fresh;
    fresh.load_pedestals(short_file.c_str());
    cap.text();
    EXPECT_EQ(r.raw_ped(9), 609.0);
    EXPECT_EQ(r.raw_ped(255), 855.0); // beyond nchan(), read all the same
    EXPECT_EQ(fresh.raw_ped(9), 309.0);
    EXPECT_EQ(fresh.raw_ped(10), 0.0); // the short file stops at channel 9
    EXPECT_EQ(fresh.raw_noise(10), 1.0);
}

struct GapCase {
    const char *label;
    double neighcut;
    std::vector<std::pair<int, double>> sn; // channel and S/N; signals are 2 x S/N
    int left, right;
};

// The look-ahead past a strip below the cut needs the next strip strictly above the cut.
TEST(EdgeCases, GapLookAheadIsStrictAtTheNeighbourCut) {
    const GapCase cases[] = {
        {"right, exactly at the cut", 5.0, {{10, 12}, {11, 3}, {12, 5.0}}, 10, 10},
        {"right, just above", 5.0, {{10, 12}, {11, 3}, {12, 5.000001}}, 10, 12},
        {"left, exactly at the cut", 5.0, {{8, 5.0}, {9, 3}, {10, 12}}, 10, 10},
        {"left, just above", 5.0, {{8, 5.000001}, {9, 3}, {10, 12}}, 8, 10},
        {"another cut, exactly at it", 4.0, {{10, 12}, {11, 3}, {12, 4.0}}, 10, 10},
        {"another cut, above it", 4.0, {{10, 12}, {11, 3}, {12, 4.5}}, 10, 12},
    };
    for (const GapCase &c : cases) {
        SCOPED_TRACE(c.label);
        Probe r;
        r.fill_all(0.0, 2.0, 0);
        r.set_neighcut(c.neighcut);
        EXPECT_EQ(r.get_neighcut(), c.neighcut);
        for (const auto &p : c.sn) {
            r.set_sn(p.first, p.second);
            r.set_signal(p.first, 2 * p.second);
        }
        r.find_clusters(-1);
        ASSERT_EQ(r.hits().size(), 1u);
        EXPECT_EQ(r.hits()[0].center(), 10);
        EXPECT_EQ(r.hits()[0].left(), c.left);
        EXPECT_EQ(r.hits()[0].right(), c.right);
    }
}

TEST(EdgeCases, PublicCutsAndPolarity) {
    AsciiRoot r;
    EXPECT_EQ(r.get_seedcut(), 10.0);
    EXPECT_EQ(r.get_neighcut(), 5.0);
    EXPECT_EQ(r.polarity(), 1);
    EXPECT_TRUE(r.verbose());
    const struct { int given, stored; } pol[] = {{-1, -1}, {1, 1}, {-7, -1}, {0, 1}};
    for (const auto &p : pol) {
        r.set_polarity(p.given);
        EXPECT_EQ(r.polarity(), p.stored) << p.given;
    }
    // A seed cut raised above a strip's S/N leaves it without a cluster.
    Probe q;
    q.fill_all(0.0, 2.0, 0);
    q.set_sn(20, 12.0);
    q.set_signal(20, 24.0);
    q.find_clusters(-1);
    EXPECT_EQ(q.hits().size(), 1u);
    q.set_seedcut(12.0);
    q.find_clusters(-1);
    EXPECT_TRUE(q.empty());
}

} // namespace
