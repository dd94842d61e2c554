// Clustering: seeds, growth, the gap rule, masks, signs, polarity, positions and lists.
#include "Probe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Strip {
    int ch;
    double sn;
    double signal; // ADC counts; the gain-corrected value is signal / gain
    double gain;
};

// A strip whose signal is twice its S/N (noise 2) and gain 1.
Strip s(int ch, double sn) {
    return {ch, sn, 2.0 * sn, 1.0};
}

struct Expected {
    int center, left, right;
    double signal;
};

struct Event {
    std::vector<Strip> strips; // every other channel: S/N 0, signal 0
    std::vector<int> masked;
    int polarity;
};

void load(Probe &r, const Event &e) {
    r.fill_all(0.0, 2.0, 0);
    r.set_polarity(e.polarity);
    for (const Strip &st : e.strips) {
        r.set_sn(st.ch, st.sn);
        r.set_signal(st.ch, st.signal);
        r.set_gain(st.ch, st.gain);
    }
    for (int c : e.masked)
        r.set_mask(c, true);
}

void expect_hits(const std::vector<Hit> &hits, const std::vector<Expected> &expected) {
    ASSERT_EQ(hits.size(), expected.size());
    for (std::size_t i = 0; i < hits.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(hits[i].center(), expected[i].center);
        EXPECT_EQ(hits[i].left(), expected[i].left);
        EXPECT_EQ(hits[i].right(), expected[i].right);
        EXPECT_DOUBLE_EQ(hits[i].signal(), expected[i].signal);
    }
}

std::vector<Hit> reader_hits(Probe &r) {
    return std::vector<Hit>(r.begin(), r.end());
}

TEST(Clustering, WholeDetectorCases) {
    struct Case {
        const char *what;
        Event event;
        std::vector<Expected> hits;
    };
    const Case cases[] = {
        {"nothing above the seed cut", {{s(10, 9.99), s(11, -50), s(12, 7)}, {}, 1}, {}},
        {"S/N equal to the seed cut", {{s(10, 10.0)}, {}, 1}, {}},
        {"neighbours equal to the cut",
         {{s(9, 5.0), s(10, 12), s(11, 5.0)}, {}, 1},
         {{10, 10, 10, 24}}},
        {"isolated seed", {{s(8, 4), s(10, 12), s(12, 4)}, {}, 1}, {{10, 10, 10, 24}}},
        {"seed at 0", {{s(0, 12), s(1, 6)}, {}, 1}, {{0, 0, 1, 36}}},
        {"seed at 255", {{s(254, 6), s(255, 12)}, {}, 1}, {{255, 254, 255, 36}}},
        {"gap rule", {{s(10, 12), s(11, 3), s(12, 7)}, {}, 1}, {{10, 10, 12, 38}}},
        {"gap rule to the left", {{s(8, 7), s(9, 3), s(10, 12)}, {}, 1}, {{10, 8, 10, 38}}},
        {"two below the cut",
         {{s(10, 12), s(11, 3), s(12, 3), s(13, 7)}, {}, 1},
         {{10, 10, 10, 24}}},
        {"one gap after another",
         {{s(10, 12), s(11, 3), s(12, 7), s(13, 3), s(14, 7)}, {}, 1},
         {{10, 10, 14, 52}}},
        {"gap before the end of the detector",
         {{s(254, 12), s(255, 3)}, {}, 1},
         {{254, 254, 254, 24}}},
        {"gap at the start of the detector", {{s(0, 3), s(1, 12)}, {}, 1}, {{1, 1, 1, 24}}},
        {"two seeds, larger first",
         {{s(10, 12), s(50, 20)}, {}, 1},
         {{50, 50, 50, 40}, {10, 10, 10, 24}}},
        {"equal seeds, lower first",
         {{s(50, 12), s(10, 12)}, {}, 1},
         {{10, 10, 10, 24}, {50, 50, 50, 24}}},
        {"adjacent seeds make one cluster", {{s(10, 12), s(11, 15)}, {}, 1}, {{11, 10, 11, 54}}},
        {"a masked channel never seeds", {{s(10, 50), s(20, 12)}, {10}, 1}, {{20, 20, 20, 24}}},
        {"a masked neighbour ends the growth",
         {{s(10, 12), s(11, 7), s(12, 7)}, {11}, 1},
         {{10, 10, 10, 24}}},
        {"a masked channel beyond a gap",
         {{s(10, 12), s(11, 3), s(12, 7)}, {12}, 1},
         {{10, 10, 10, 24}}},
        {"wrong sign ends the growth",
         {{s(10, 12), {11, 7, -14, 1}, s(12, 7)}, {}, 1},
         {{10, 10, 10, 24}}},
        {"wrong sign to the left", {{{9, 7, -14, 1}, s(10, 12)}, {}, 1}, {{10, 10, 10, 24}}},
        {"wrong sign beyond a gap to the left",
         {{{8, 7, -14, 1}, s(9, 3), s(10, 12)}, {}, 1},
         {{10, 10, 10, 24}}},
        {"a masked neighbour to the left",
         {{s(8, 7), s(9, 7), s(10, 12)}, {9}, 1},
         {{10, 10, 10, 24}}},
        {"two below the cut to the left",
         {{s(7, 7), s(8, 3), s(9, 3), s(10, 12)}, {}, 1},
         {{10, 10, 10, 24}}},
        {"wrong sign beyond a gap",
         {{s(10, 12), s(11, 3), {12, 7, -14, 1}}, {}, 1},
         {{10, 10, 10, 24}}},
        {"wrong-sign gap channel",
         {{s(10, 12), {11, 3, -6, 1}, s(12, 7)}, {}, 1},
         {{10, 10, 10, 24}}},
        {"a zero signal has the right sign",
         {{s(10, 12), {11, 7, 0.0, 1}}, {}, 1},
         {{10, 10, 11, 24}}},
        {"the neighbour cut takes |S/N|",
         {{s(10, 12), {11, -7, 0.0, 1}}, {}, 1},
         {{10, 10, 11, 24}}},
        {"a negative candidate is no seed", {{s(10, -30)}, {}, 1}, {}},
        {"a seed needs the right sign", {{{10, 30, -60, 1}}, {}, 1}, {}},
        {"negative polarity",
         {{s(9, 7), s(10, -12), s(11, -7), s(12, 12)}, {}, -1},
         {{10, 10, 11, -38}}},
        {"negative polarity ignores positive seeds", {{s(10, 12)}, {}, -1}, {}},
        {"negative polarity gap rule",
         {{s(10, -12), s(11, -3), s(12, -7)}, {}, -1},
         {{10, 10, 12, -38}}},
        {"seed chosen by the gain-corrected signal",
         {{{10, 50, 100, 1.0}, {20, 20, 100, 0.5}}, {}, 1},
         {{20, 20, 20, 200}, {10, 10, 10, 100}}},
        {"the sum is gain-corrected",
         {{{10, 12, 24, 1.0}, {11, 7, 14, 2.0}}, {}, 1},
         {{10, 10, 11, 31}}},
        {"chip boundary is no boundary here",
         {{s(127, 12), s(128, 7)}, {}, 1},
         {{127, 127, 128, 38}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Probe r;
        load(r, c.event);
        r.find_clusters(-1);
        EXPECT_EQ(r.empty(), c.hits.empty());
        expect_hits(reader_hits(r), c.hits);
        // The same call on the same event gives the same clusters, not more.
        r.find_clusters(-1);
        expect_hits(reader_hits(r), c.hits);
    }
}

TEST(Clustering, ChipPositions) {
    struct Case {
        int chip;
        std::vector<Expected> hits;
    };
    // A cluster on channels 126-127 (seed 127) and one on 130-131 (seed 130).
    const Event event{{s(126, 7), s(127, 12), s(130, 12), s(131, 7)}, {}, 1};
    const Case cases[] = {
        {0, {{127, 126, 127, 38}}},
        {1, {{2, 2, 3, 38}}}, // positions in the list 128-255
        {-1, {{127, 126, 127, 38}, {130, 130, 131, 38}}},
        {2, {{127, 126, 127, 38}, {130, 130, 131, 38}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chip);
        Probe r;
        load(r, event);
        r.find_clusters(c.chip);
        expect_hits(reader_hits(r), c.hits);
    }
    Probe r;
    load(r, event);
    r.find_clusters(-1);
    r.find_clusters(0); // replaces, does not add
    expect_hits(reader_hits(r), {{127, 126, 127, 38}});
    r.clear();
    EXPECT_TRUE(r.empty());
}

TEST(Clustering, ListsCollectTheirClusters) {
    Probe r;
    load(r, {{s(20, 12), s(21, 6), s(40, 15)}, {}, 1});
    r.find_clusters(-1);
    ASSERT_EQ(r.hits().size(), 2u);

    ChanList list("15-25");
    r.find_clusters(list);
    expect_hits(list.hit_list(), {{5, 5, 6, 36}});
    r.find_clusters(list); // appends
    expect_hits(list.hit_list(), {{5, 5, 6, 36}, {5, 5, 6, 36}});
    // The reader's clusters are not touched.
    expect_hits(r.hits(), {{40, 40, 40, 30}, {20, 20, 21, 36}});

    // A list with gaps between its channels: positions are what counts as neighbours, so
    // 40 grows over 21 and 20.
    ChanList sparse("20,40,21");
    r.find_clusters(sparse);
    expect_hits(sparse.hit_list(), {{2, 0, 2, 66}});

    for (const char *text : {"", "20-21"}) {
        SCOPED_TRACE(text);
        ChanList l(text);
        if (*text) {
            r.set_mask(20, true);
            r.set_mask(21, true);
        }
        r.find_clusters(l);
        EXPECT_TRUE(l.hit_list().empty());
    }
}

TEST(Clustering, ChannelsOutsideTheDetectorAreIgnored) {
    struct Case {
        ChanList list;
        std::vector<Expected> hits;
    };
    const Event event{{s(0, 12), s(1, 6), s(253, 12), s(254, 3), s(255, 12)}, {}, 1};
    const Case cases[] = {
        // Positions 5 and on are channels 255 to 259; the look-ahead from 254 meets 256.
        {ChanList(250, 10), {{3, 3, 5, 48}}},
        {ChanList(-3, 6), {{3, 3, 4, 36}}}, // channels -3 to 2: growth to the left ends at -1
        {ChanList("0,1,300,2147483647"), {{0, 0, 1, 36}}},
    };
    for (const Case &c : cases) {
        Probe r;
        load(r, event);
        ChanList list = c.list;
        r.find_clusters(list);
        expect_hits(list.hit_list(), c.hits);
    }
    // Seed next to the end of the detector, with the gap rule looking past it.
    Probe r;
    load(r, {{s(254, 12), s(255, 3)}, {}, 1});
    ChanList list(250, 10);
    r.find_clusters(list);
    expect_hits(list.hit_list(), {{4, 4, 4, 24}});
}

TEST(Clustering, LongListsWork) {
    // 768 positions, each channel three times in a row.
    Probe r;
    load(r, {{s(10, 12)}, {}, 1});
    ChanList list("0-255,0-255,0-255");
    ASSERT_EQ(list.Nch(), 768);
    r.find_clusters(list);
    expect_hits(list.hit_list(), {{30, 30, 32, 72}});
}

TEST(Clustering, AfterProcessing) {
    // Raw data through process_event: pedestal 200, noise 3, a common mode of 11 on chip 1, a
    // particle on 140 to 143 with a dip on 142.
    Probe r;
    r.fill_all(200.0, 3.0, 0);
    for (int c = 0; c < 256; ++c)
        r.set_adc(c, static_cast<unsigned short>(200 + (c >= 128 ? 11 : 0) + (c % 3) - 1));
    const int charge[][2] = {{140, 18}, {141, 60}, {142, 9}, {143, 22}, {144, 1}};
    for (const auto &q : charge)
        r.set_adc(q[0], static_cast<unsigned short>(211 + q[1]));
    r.set_mask(200, true);
    r.set_adc(200, 900); // masked and far off: neither a seed nor part of the common mode
    r.process_event(true);
    const double cm = r.get_cmmd(1);
    EXPECT_NEAR(cm, 11.0, 0.05);
    EXPECT_NEAR(r.get_cmmd(0), 0.0, 0.05);
    r.find_clusters(-1);
    expect_hits(r.hits(), {{141, 140, 143, (29 - cm) + (71 - cm) + (33 - cm)}});
    r.find_clusters(1);
    expect_hits(r.hits(), {{13, 12, 15, (29 - cm) + (71 - cm) + (33 - cm)}});
}

} // namespace
