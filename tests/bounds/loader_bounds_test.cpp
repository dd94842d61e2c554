// Calibration files made to exhaust memory or to smuggle channels outside the detector in:
// huge files of junk, endless white space, numbers too long for any type, channels out of
// range. What each loader keeps and says, and that it allocates no more than a small fixed
// amount whatever the file's size.
#include "AllocProbe.h"
#include "AsciiRoot.h"
#include "StdoutCapture.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class Reader : public AsciiRoot {
  public:
    double raw_ped(int c) const { return _ped[c]; }
    double raw_noise(int c) const { return _noise[c]; }
    bool mask(int c) const { return _mask[c]; }
    double average_gain() const { return _average_gain; }
};

enum class Loader { Pedestals, Gain, Mask };

constexpr std::size_t kHuge = 32u << 20; // far above any calibration file
constexpr std::size_t kAllocLimit = 1u << 20;

std::string huge(char c) {
    return std::string(kHuge, c);
}

struct Case {
    const char *what;
    Loader loader;
    std::string text;
    std::string messages; // "@" stands for the file's name
    std::function<void(const Reader &)> expect;
};

std::string named(std::string text, const std::string &path) {
    for (std::size_t at; (at = text.find('@')) != std::string::npos;)
        text.replace(at, 1, path);
    return text;
}

const char kBad[] = "Could not read a number in @, reading stopped.\n";

// Nothing read: every table as a fresh reader has it.
void untouched(const Reader &r) {
    for (int c = 0; c < AsciiRoot::kNChan; ++c) {
        ASSERT_EQ(r.raw_ped(c), 0.0) << c;
        ASSERT_EQ(r.raw_noise(c), 1.0) << c;
        ASSERT_EQ(r.get_gain(c), 1.0) << c;
        ASSERT_FALSE(r.mask(c)) << c;
    }
    EXPECT_EQ(r.average_gain(), 1.0);
}

// Only channel `only` masked.
std::function<void(const Reader &)> masked_only(std::vector<int> only) {
    return [only](const Reader &r) {
        for (int c = 0; c < AsciiRoot::kNChan; ++c) {
            bool want = false;
            for (int o : only)
                want = want || o == c;
            ASSERT_EQ(r.mask(c), want) << c;
        }
    };
}

// Gain of channel 5 set to 2 and nothing else.
void gain_5_only(const Reader &r) {
    for (int c = 0; c < AsciiRoot::kNChan; ++c)
        ASSERT_EQ(r.get_gain(c), c == 5 ? 2.0 : 1.0) << c;
    EXPECT_EQ(r.average_gain(), 2.0);
}

// Channel 0 read as pedestal 500, noise 3; the rest as a fresh reader has them.
void pedestal_0_only(const Reader &r) {
    EXPECT_EQ(r.raw_ped(0), 500.0);
    EXPECT_EQ(r.raw_noise(0), 3.0);
    for (int c = 1; c < AsciiRoot::kNChan; ++c) {
        ASSERT_EQ(r.raw_ped(c), 0.0) << c;
        ASSERT_EQ(r.raw_noise(c), 1.0) << c;
    }
    for (int c = 0; c < AsciiRoot::kNChan; ++c)
        ASSERT_FALSE(r.mask(c)) << c;
}

TEST(LoaderBounds, HugeJunkOutOfRangeAndUnreadable) {
    const std::string long_number(100000, '7');
    const Case cases[] = {
        // Huge files of junk
        {"pedestals: 32 MB without white space", Loader::Pedestals, huge('x'), kBad, untouched},
        {"pedestals: 32 MB of digits", Loader::Pedestals, huge('1'), kBad, untouched},
        {"pedestals: 32 MB of white space", Loader::Pedestals, huge(' '), "", untouched},
        {"pedestals: a pair, then 32 MB of junk", Loader::Pedestals, "500 3\n" + huge('#'), kBad,
         pedestal_0_only},
        {"pedestals: a pair, then 32 MB of NUL bytes", Loader::Pedestals, "500 3\n" + huge('\0'),
         kBad, pedestal_0_only},
        {"gain: 32 MB without white space", Loader::Gain, huge('x'), kBad, untouched},
        {"gain: a pair, 32 MB of line ends, junk", Loader::Gain, "5 2\n" + huge('\n') + "junk",
         kBad, gain_5_only},
        {"mask: 32 MB without white space", Loader::Mask, huge('\x7f'), kBad, untouched},
        {"mask: a channel, then 32 MB of tabs", Loader::Mask, "9" + huge('\t'), "",
         masked_only({9})},
        // Numbers no type holds
        {"pedestals: a noise of 100000 digits", Loader::Pedestals, "500 " + long_number, kBad,
         untouched},
        {"gain: a channel of 100000 digits", Loader::Gain, long_number + " 2", kBad, untouched},
        {"mask: a channel beyond the long range", Loader::Mask, "99999999999999999999 4", kBad,
         untouched},
        // Channels outside the detector, including those that wrap to a channel as an int
        {"gain: out of range", Loader::Gain, "-1 9\n256 9\n4294967301 9\n5 2\n",
         "Channel -1 in @ is outside 0 to 255, its gain is ignored.\n"
         "Channel 256 in @ is outside 0 to 255, its gain is ignored.\n"
         "Channel 4294967301 in @ is outside 0 to 255, its gain is ignored.\n",
         gain_5_only},
        {"mask: out of range", Loader::Mask, "-1 256 4294967297 -4294967295 3",
         "Channel -1 in @ is outside 0 to 255, nothing is masked for it.\n"
         "Channel 256 in @ is outside 0 to 255, nothing is masked for it.\n"
         "Channel 4294967297 in @ is outside 0 to 255, nothing is masked for it.\n"
         "Channel -4294967295 in @ is outside 0 to 255, nothing is masked for it.\n",
         masked_only({3})},
        // Unreadable tokens
        {"pedestals: a word for the noise", Loader::Pedestals, "500 3\n501 noisy\n", kBad,
         pedestal_0_only},
        {"pedestals: infinity", Loader::Pedestals, "500 3\n1e999 2\n", kBad, pedestal_0_only},
        {"gain: a gain with a unit", Loader::Gain, "5 2\n6 3e-", kBad, gain_5_only},
        {"mask: a fraction", Loader::Mask, "7 8.5 9", kBad, masked_only({7})},
    };
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string path = dir.file("calibration.txt");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(write_file(path, std::vector<unsigned char>(c.text.begin(), c.text.end())));
        Reader r;
        StdoutCapture cap;
        cap.start();
        AllocProbe probe;
        switch (c.loader) {
        case Loader::Pedestals:
            r.load_pedestals(path.c_str());
            break;
        case Loader::Gain:
            r.load_gain(path.c_str());
            break;
        case Loader::Mask:
            r.load_masking(path.c_str());
            break;
        }
        const std::size_t largest = probe.largest();
        EXPECT_EQ(cap.text(), named(c.messages, path));
        EXPECT_LT(largest, kAllocLimit);
        c.expect(r);
    }
}

TEST(LoaderBounds, LongFilesStopAtTheirLimits) {
    // A million valid entries: the loaders read 256 pairs, 256 pairs and 500 numbers.
    std::string peds, gains, masks;
    for (int i = 0; i < 1000000; ++i) {
        peds += "7 40\n"; // noisy: every channel read is masked
        gains += std::to_string(i % 300) + " 3\n";
        masks += std::to_string(i % 7 == 0 ? 300 : 1) + "\n";
    }
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string p = dir.file("p.txt"), g = dir.file("g.txt"), m = dir.file("m.txt");
    ASSERT_TRUE(write_file(p, std::vector<unsigned char>(peds.begin(), peds.end())));
    ASSERT_TRUE(write_file(g, std::vector<unsigned char>(gains.begin(), gains.end())));
    ASSERT_TRUE(write_file(m, std::vector<unsigned char>(masks.begin(), masks.end())));
    Reader r;
    StdoutCapture cap;
    cap.start();
    AllocProbe probe;
    r.load_pedestals(p.c_str());
    r.load_gain(g.c_str());
    r.load_masking(m.c_str());
    EXPECT_LT(probe.largest(), kAllocLimit);
    const std::string out = cap.text();
    // Gain: the first 256 pairs are channels 0 to 255. Mask: 500 numbers, every seventh 300.
    std::size_t messages = 0;
    for (std::size_t at = 0; (at = out.find("is outside 0 to 255", at)) != std::string::npos; ++at)
        ++messages;
    EXPECT_EQ(messages, 72u); // numbers 0, 7, ..., 497 of the mask file
    for (int c = 0; c < AsciiRoot::kNChan; ++c) {
        ASSERT_EQ(r.raw_ped(c), 7.0) << c;
        ASSERT_EQ(r.get_gain(c), 3.0) << c;
        ASSERT_TRUE(r.mask(c)) << c;
    }
    EXPECT_EQ(r.average_gain(), 3.0);
}

} // namespace
