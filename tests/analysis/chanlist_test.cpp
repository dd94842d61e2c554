// Channel lists: the list text, splitting at ';', copies, printing, the comparators, and the
// copies a reader keeps.
#include "ChanList.h"
#include "Probe.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<int> channels(const ChanList &list) {
    std::vector<int> out;
    for (int i = 0; i < list.Nch(); ++i)
        out.push_back(list[i]);
    return out;
}

std::vector<int> range(int first, int last) {
    std::vector<int> out;
    for (int c = first; c <= last; ++c)
        out.push_back(c);
    return out;
}

std::string printed(const ChanList &list) {
    std::ostringstream os;
    os << list;
    return os.str();
}

TEST(ChanList, SetParsesTheListText) {
    struct Case {
        const char *text;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"0-127", range(0, 127)},
        {"128-255", range(128, 255)},
        {"0-127,128-255", range(0, 255)},
        {"5,1,3", {1, 3, 5}},
        {"1-3,2", {1, 2, 2, 3}},
        {"7-5", {7}},
        {"3-3", {3}},
        {" 4 - 6", {4, 5, 6}},
        {"\t9,\n2", {2, 9}},
        {"+4", {4}},
        {"5abc", {5}},            // what follows the digits is ignored
        {"7 8", {7}},             // white space does not separate items
        {"4;5", {4}},             // nor does ';'
        {"1-3x,9", {1, 2, 3, 9}}, // the range's end is read the same way
        {"300,256", {256, 300}},  // stored unchanged, whatever the detector has
        {"2147483646-2147483647", {2147483646, 2147483647}},
        // Malformed items are skipped, the rest of the text still counts.
        {"", {}},
        {",", {}},
        {"1,,2", {1, 2}},
        {",3", {3}},
        {"3,", {3}},
        {"abc", {}},
        {"abc,4", {4}},
        {"-5", {}},
        {"-5,6", {6}},
        {"3--5,6", {6}},
        {"1-2-3,6", {6}},
        {"3-", {}},
        {"3-x,6", {6}},
        {"x-3,6", {6}},
        {"+,6", {6}},
        {"+ 5", {}},
        {"2147483648", {}}, // does not fit an int
        {"99999999999999999999-3,1", {1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        ChanList list;
        EXPECT_EQ(list.Set(c.text), static_cast<int>(c.expected.size()));
        EXPECT_EQ(list.Nch(), static_cast<int>(c.expected.size()));
        EXPECT_EQ(channels(list), c.expected);
        ChanList built(c.text);
        EXPECT_EQ(channels(built), c.expected);
    }
}

TEST(ChanList, SetReplacesChannelsOnlyAndLeavesTheTextAlone) {
    ChanList list("0-9");
    list.add_hit(Hit(1, 0, 2, 42.0));
    list.CommonMode(3.5).Noise(1.25);
    char text[] = "20-22,5";
    EXPECT_EQ(list.Set(text), 4);
    EXPECT_STREQ(text, "20-22,5");
    EXPECT_EQ(channels(list), (std::vector<int>{5, 20, 21, 22}));
    ASSERT_EQ(list.hit_list().size(), 1u);
    EXPECT_EQ(list.hit_list()[0].signal(), 42.0);
    EXPECT_EQ(list.CommonMode(), 3.5);
    EXPECT_EQ(list.Noise(), 1.25);
    EXPECT_EQ(list.Set(nullptr), 0);
    EXPECT_EQ(list.Nch(), 0);
}

TEST(ChanList, SetTakesTextsOfAnyLength) {
    // Far beyond any fixed buffer: 5000 items, 30000 characters and more.
    std::string text;
    std::vector<int> expected;
    for (int i = 0; i < 5000; ++i) {
        text += (i ? "," : "") + std::string("     ") + std::to_string(i % 256);
        expected.push_back(i % 256);
    }
    text += ",0-255";
    for (int c = 0; c < 256; ++c)
        expected.push_back(c);
    std::sort(expected.begin(), expected.end());
    ASSERT_GT(text.size(), 30000u);
    ChanList list;
    EXPECT_EQ(list.Set(text.c_str()), 5256);
    EXPECT_EQ(channels(list), expected);

    // A single item that long: blanks, then the number.
    std::string padded(20000, ' ');
    padded += "17-19";
    EXPECT_EQ(channels(ChanList(padded.c_str())), (std::vector<int>{17, 18, 19}));
}

TEST(ChanList, Constructors) {
    struct Case {
        int first, n;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {4, 3, {4, 5, 6}},
        {4, 0, {}},
        {4, -1, {}},
        {-2, 3, {-2, -1, 0}},
        {INT_MAX - 1, 5, {INT_MAX - 1, INT_MAX}}, // stops at the largest int
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.first);
        ChanList list(c.first, c.n);
        EXPECT_EQ(list.Nch(), static_cast<int>(c.expected.size()));
        EXPECT_EQ(channels(list), c.expected);
        EXPECT_TRUE(list.hit_list().empty());
        EXPECT_EQ(list.CommonMode(), 0.0);
        EXPECT_EQ(list.Noise(), 0.0);
    }
    for (const ChanList &empty : {ChanList(), ChanList(nullptr)}) {
        EXPECT_EQ(empty.Nch(), 0);
        EXPECT_TRUE(empty.hit_list().empty());
        EXPECT_EQ(empty.CommonMode(), 0.0);
        EXPECT_EQ(empty.Noise(), 0.0);
    }
}

TEST(ChanList, CopiesAreDeep) {
    ChanList a("1-4");
    a.add_hit(Hit(2, 1, 3, 7.5));
    a.CommonMode(-1.5).Noise(2.5);

    ChanList b(a);
    ChanList c("100");
    c.add_hit(Hit(0, 0, 0, 1.0));
    c.add_hit(Hit(0, 0, 0, 2.0));
    c = a;
    ChanList d;
    d.copy(a);
    a.Set("9");
    a.add_hit(Hit(0, 0, 0, 99.0));
    a.CommonMode(0.0).Noise(0.0);
    for (const ChanList *copy : {&b, &c, &d}) {
        EXPECT_EQ(channels(*copy), (std::vector<int>{1, 2, 3, 4}));
        EXPECT_EQ(copy->Nch(), 4);
        ASSERT_EQ(copy->hit_list().size(), 1u);
        EXPECT_EQ(copy->hit_list()[0].center(), 2);
        EXPECT_EQ(copy->hit_list()[0].signal(), 7.5);
        EXPECT_EQ(copy->CommonMode(), -1.5);
        EXPECT_EQ(copy->Noise(), 2.5);
    }

    // From itself: nothing changes.
    ChanList &self = b;
    b = self;
    b.copy(self);
    EXPECT_EQ(channels(b), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(b.hit_list().size(), 1u);
    EXPECT_EQ(b.Noise(), 2.5);
    EXPECT_EQ(&(b = self), &b);
}

TEST(ChanList, HitListIsACopy) {
    ChanList list("0-3");
    list.add_hit(Hit(1, 0, 2, 5.0));
    std::vector<Hit> hits = list.hit_list();
    hits.push_back(Hit(3, 3, 3, 1.0));
    EXPECT_EQ(list.hit_list().size(), 1u);
}

TEST(ChanList, ParseChanListSplitsAtSemicolons) {
    struct Case {
        const char *text;
        std::vector<std::vector<int>> lists;
    };
    const Case cases[] = {
        {"0-127;128-255", {range(0, 127), range(128, 255)}},
        {"0-127;128-255;", {range(0, 127), range(128, 255)}},
        {"0-3;", {range(0, 3)}},
        {"0-3", {range(0, 3)}},
        {"5,1;7-5;2-3,0", {{1, 5}, {7}, {0, 2, 3}}},
        {"", {{}}},
        {";", {{}}},
        {"1;;2", {{1}, {}, {2}}},
        {"0-3;;", {range(0, 3), {}}},
        {";4", {{}, {4}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        ChanList *lists = nullptr;
        int n = ChanList::ParseChanList(c.text, &lists);
        ASSERT_EQ(n, static_cast<int>(c.lists.size()));
        ASSERT_NE(lists, nullptr);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(channels(lists[i]), c.lists[static_cast<std::size_t>(i)]) << "list " << i;
        delete[] lists;
    }

    ChanList marker("1");
    ChanList *kept = &marker;
    EXPECT_EQ(ChanList::ParseChanList(nullptr, &kept), 0);
    EXPECT_EQ(kept, &marker);
    EXPECT_EQ(ChanList::ParseChanList("0-3", nullptr), 0);

    std::string text = "0-3;4-7";
    ChanList *lists = nullptr;
    ASSERT_EQ(ChanList::ParseChanList(text.c_str(), &lists), 2);
    EXPECT_EQ(text, "0-3;4-7");
    delete[] lists;
}

TEST(ChanList, PrintingLayout) {
    struct Case {
        ChanList list;
        std::string text;
    };
    const std::string line0 = "    0    1    2    3    4    5    6    7    8    9   10   11   12"
                              "   13   14";
    const Case cases[] = {
        {ChanList(), ""},
        {ChanList("7"), "    7"},
        {ChanList(0, 15), line0},
        {ChanList(0, 16), line0 + "\n   15"},
        {ChanList(0, 17), line0 + "\n   15   16"},
        {ChanList(0, 30),
         line0 + "\n   15   16   17   18   19   20   21   22   23   24   25   26   27   28   29"},
        {ChanList(0, 31), line0 + "\n   15   16   17   18   19   20   21   22   23   24   25   26  "
                                  " 27   28   29\n   30"},
        {ChanList("123456,99999"), "99999123456"}, // no separator beyond the field width
        {ChanList(-3, 2), "   -3   -2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(printed(c.list), c.text);
    }
    // The stream is returned, so output chains.
    std::ostringstream os;
    ChanList list("1,2");
    os << list << "|" << list;
    EXPECT_EQ(os.str(), "    1    2|    1    2");
}

TEST(ChanList, Comparators) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct DCase {
        double a, b;
        int expected;
    };
    const DCase dcases[] = {
        {1.0, 2.0, -1},   {2.0, 1.0, 1},       {1.5, 1.5, 0}, {-0.0, 0.0, 0},
        {-inf, 0.0, -1},  {nan, 1.0, 1},       {1.0, nan, 1}, {inf, inf, 1}, // inf - inf is NaN
        {1e-300, 0.0, 1}, {-1e300, 1e300, -1},
    };
    for (const DCase &c : dcases) {
        SCOPED_TRACE(::testing::Message() << c.a << " vs " << c.b);
        EXPECT_EQ(cmp(&c.a, &c.b), c.expected);
    }
    struct ICase {
        int a, b;
        int expected;
    };
    const ICase icases[] = {
        {1, 2, -1}, {2, 1, 1}, {5, 5, 0}, {INT_MIN, INT_MAX, -1}, {INT_MAX, INT_MIN, 1},
    };
    for (const ICase &c : icases) {
        SCOPED_TRACE(::testing::Message() << c.a << " vs " << c.b);
        EXPECT_EQ(icmp(&c.a, &c.b), c.expected);
    }
    double d[] = {3.0, -1.0, 2.5, 0.0};
    std::qsort(d, 4, sizeof d[0], cmp);
    EXPECT_EQ(std::vector<double>(d, d + 4), (std::vector<double>{-1.0, 0.0, 2.5, 3.0}));
    int i[] = {INT_MAX, 3, INT_MIN, -7};
    std::qsort(i, 4, sizeof i[0], icmp);
    EXPECT_EQ(std::vector<int>(i, i + 4), (std::vector<int>{INT_MIN, -7, 3, INT_MAX}));
}

TEST(ChanList, ReaderKeepsCopies) {
    Probe reader;
    EXPECT_TRUE(reader.chan_lists().empty());
    ChanList list("0-3");
    list.CommonMode(2.0);
    reader.add_channel_list(list);
    list.Set("10-11");
    list.CommonMode(5.0);
    reader.add_channel_list(list);
    list.Set("99");
    ASSERT_EQ(reader.chan_lists().size(), 2u);
    EXPECT_EQ(channels(reader.chan_lists()[0]), range(0, 3));
    EXPECT_EQ(reader.chan_lists()[0].CommonMode(), 2.0);
    EXPECT_EQ(channels(reader.chan_lists()[1]), range(10, 11));
    EXPECT_EQ(reader.chan_lists()[1].CommonMode(), 5.0);
}

} // namespace
