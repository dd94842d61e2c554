// Channel-list texts that name absurd numbers of channels or lists: what they give, and that
// no text makes the library allocate more than a small fixed amount.
#include "AllocProbe.h"
#include "ChanList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace {

// Copies in list order and keeps duplicates, so comparing the result checks order and repetition
// as well as membership.
std::vector<int> channels(const ChanList &list) {
    std::vector<int> out;
    for (int i = 0; i < list.Nch(); ++i)
        out.push_back(list[i]);
    return out;
}

// first, first + 1, ..., last, each `times` times, ascending.
std::vector<int> repeated(long long first, long long last, int times = 1) {
    std::vector<int> out;
    // The counter is wider than int so that stepping past a last value near the largest int cannot
    // overflow. A last below first gives an empty vector.
    for (long long c = first; c <= last; ++c)
        out.insert(out.end(), static_cast<std::size_t>(times), static_cast<int>(c));
    return out;
}

// Appends whole pieces until the size is reached, so the result may run over by less than one
// piece: 102400 bytes of a 13-byte piece become 7877 pieces, or 102401 bytes. An empty piece would
// never end the loop.
std::string times(const std::string &piece, std::size_t bytes) {
    std::string out;
    while (out.size() < bytes)
        out += piece;
    return out;
}

// Far below what the unbounded texts would take (gigabytes), above what a full list needs
// (kMaxChannels ints, the 100 kB text copied once).
constexpr std::size_t kAllocLimit = 1u << 20;
constexpr std::size_t k100kB = 100 * 1024;

TEST(ChanListBounds, HugeRangesAndTexts) {
    struct Case {
        const char *what;
        std::string text;
        std::vector<int> expected;
    };
    // The division rounds down, so the expected list for the repeated huge ranges consists of
    // complete copies of 0 to 255.
    const int full = ChanList::kMaxChannels / ChanList::kMaxRange; // whole ranges that fit
    // A range is cut to 256 channels counted from its own start, not at channel 255: 200-100000000
    // gives 200 to 455. A backwards range keeps its first number alone, while a number too long
    // for an int gives no channel, even as the end of a range that starts at 1.
    const Case cases[] = {
        {"typo for 0-200", "0-2000000000", repeated(0, 255)},
        {"a hundred million", "0-100000000", repeated(0, 255)},
        {"one past the detector", "0-256", repeated(0, 255)},
        {"starts inside, ends far out", "200-100000000", repeated(200, 455)},
        {"up to the largest int", "0-2147483647", repeated(0, 255)},
        {"near the largest int", "2147483000-2147483647", repeated(2147483000, 2147483255)},
        {"twice", "0-2000000000,0-100000000", repeated(0, 255, 2)},
        {"backwards stays one channel", "2000000000-0", {2000000000}},
        {"100 kB of huge ranges", times("0-2000000000,", k100kB), repeated(0, 255, full)},
        {"100 kB of one channel", times("5,", k100kB),
         std::vector<int>(static_cast<std::size_t>(ChanList::kMaxChannels), 5)},
        {"100 kB of separators", times(",", k100kB), {}},
        {"100 kB of dashes", times("-", k100kB), {}},
        {"100 kB of junk", times("x#?\x01\xff", k100kB), {}},
        {"100 kB of blanks, then a range", std::string(k100kB, ' ') + "3-5", {3, 4, 5}},
        {"one number of 100 kB", std::string(k100kB, '9'), {}},
        {"a range to a number of 100 kB", "1-" + std::string(k100kB, '9'), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ChanList list;
        // The probe is made after the case texts and read before channels() builds its vector, so
        // that the test's own large allocations stay out of the figure.
        AllocProbe probe;
        const int n = list.Set(c.text.c_str());
        EXPECT_LT(probe.largest(), kAllocLimit);
        EXPECT_EQ(n, static_cast<int>(c.expected.size()));
        EXPECT_EQ(channels(list), c.expected);
        EXPECT_LE(list.Nch(), ChanList::kMaxChannels);
    }
}

// Semicolons separate lists and commas stay within one, so the cases reach the limit on lists and
// the limit on channels per list separately. Each list in a text is expected to hold the same
// channels.
TEST(ChanListBounds, ParseChanListMakesAtMostKMaxLists) {
    struct Case {
        const char *what;
        std::string text;
        int lists;
        std::vector<int> each; // channels of every list
    };
    // 300 ranges need 3900 bytes at 13 bytes each, and the lists beyond kMaxLists are dropped. In
    // the last case 17067 ranges share one list, which stops at kMaxChannels.
    const Case cases[] = {
        {"100 kB of semicolons", times(";", k100kB), ChanList::kMaxLists, {}},
        {"300 huge ranges", times("0-2000000000;", 13 * 300), ChanList::kMaxLists,
         repeated(0, 255)},
        {"exactly kMaxLists, final ';'",
         times("7;", 2 * ChanList::kMaxLists),
         ChanList::kMaxLists,
         {7}},
        {"100 kB of ranges in one list", times("0-255,", k100kB), 1,
         repeated(0, 255, ChanList::kMaxChannels / 256)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Starts as null so that the check after the call proves that ParseChanList set it.
        ChanList *lists = nullptr;
        AllocProbe probe;
        const int n = ChanList::ParseChanList(c.text.c_str(), &lists);
        EXPECT_LT(probe.largest(), kAllocLimit);
        // Stops the test on a wrong count, because n bounds the indexing of the array below.
        ASSERT_EQ(n, c.lists);
        ASSERT_NE(lists, nullptr);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(channels(lists[i]), c.each) << "list " << i;
        // The array belongs to the caller and has to be released with delete[].
        delete[] lists;
    }
}

} // namespace
