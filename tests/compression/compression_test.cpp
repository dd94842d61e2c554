// The compressor behind every record: whatever library the build uses, each block is a
// complete zlib stream that plain zlib inflates to the input, in ROOT's 9-byte framing, and
// the output is about as small as zlib's own at the same level.

#include "OrvGen.h"
#include "file/Compression.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Big-endian ADC entries of a generated run, as the EventInfo branch serialises them.
Bytes adc_entries(long long events, uint64_t seed) {
    Bytes out;
    orvgen::Config cfg;
    cfg.events = events;
    cfg.seed = seed;
    const std::string path =
        testing::TempDir() + "/compression_adc_" + std::to_string(getpid()) + ".orv";
    orvgen::write_run(path, cfg, nullptr, [&](const orvgen::EventTruth &e) {
        const uint8_t head[10] = {0x40, 0, 0x02, 0x06, 0, 9, 0, 0, 1, 0};
        out.insert(out.end(), head, head + 10);
        for (int c = 0; c < orvgen::kNChan; ++c) {
            out.push_back(static_cast<uint8_t>(e.adc[c] >> 8));
            out.push_back(static_cast<uint8_t>(e.adc[c]));
        }
    });
    std::remove(path.c_str());
    return out;
}

Bytes noise(size_t n, uint32_t seed, int spread) {
    std::mt19937 g(seed);
    Bytes b(n);
    for (auto &x : b)
        x = static_cast<uint8_t>(g() % spread);
    return b;
}

uint32_t get24(const uint8_t *p) {
    return p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
}

// Walks the framed blocks, inflating each with zlib; the concatenated output.
::testing::AssertionResult inflate_all(const Bytes &framed, Bytes &out) {
    out.clear();
    for (size_t at = 0; at < framed.size();) {
        if (framed.size() - at < rootlite::kBlockHeader)
            return ::testing::AssertionFailure() << "short block header at " << at;
        const uint8_t *h = framed.data() + at;
        if (h[0] != 'Z' || h[1] != 'L' || h[2] != Z_DEFLATED)
            return ::testing::AssertionFailure() << "not a zlib block at " << at;
        const uint32_t csize = get24(h + 3), usize = get24(h + 6);
        if (at + rootlite::kBlockHeader + csize > framed.size())
            return ::testing::AssertionFailure() << "block runs past the end at " << at;
        Bytes part(usize);
        uLongf len = usize;
        const int rc = uncompress(part.data(), &len, h + rootlite::kBlockHeader, csize);
        if (rc != Z_OK || len != usize)
            return ::testing::AssertionFailure() << "zlib cannot inflate the block at " << at;
        out.insert(out.end(), part.begin(), part.end());
        at += rootlite::kBlockHeader + csize;
    }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(Compression, EveryBlockInflatesWithZlib) {
    const Bytes adc = adc_entries(400, 3);
    Bytes big = noise(rootlite::kMaxBlock + 70000, 9, 16); // two blocks, the second short
    const struct {
        const char *label;
        Bytes input;
        size_t blocks;
    } cases[] = {
        {"one ADC basket", Bytes(adc.begin(), adc.begin() + 31000), 1},
        {"zeros of a histogram", Bytes(1 << 20, 0), 1},
        {"zeros twice the same size (cached)", Bytes(1 << 20, 0), 1},
        {"low-entropy bytes", noise(300000, 5, 4), 1},
        {"exactly one block", noise(rootlite::kMaxBlock, 7, 16), 1},
        {"two blocks", big, 2},
        {"short text", Bytes(300, 'a'), 1},
    };
    for (int level : {1, 2, 3, 6, 9}) {
        auto c = rootlite::MakeCompressor(100 + level);
        ASSERT_TRUE(c) << level;
        for (const auto &k : cases) {
            Bytes framed, back;
            ASSERT_TRUE(rootlite::CompressBytes(k.input.data(), k.input.size(), *c, framed))
                << k.label << ", level " << level;
            EXPECT_LT(framed.size(), k.input.size()) << k.label;
            EXPECT_TRUE(inflate_all(framed, back)) << k.label << ", level " << level;
            EXPECT_TRUE(back == k.input) << k.label << ", level " << level;
            size_t blocks = 0;
            for (size_t at = 0; at < framed.size(); ++blocks)
                at += rootlite::kBlockHeader + get24(framed.data() + at + 3);
            EXPECT_EQ(blocks, k.blocks) << k.label;
        }
    }
}

TEST(Compression, IncompressibleInputIsRefused) {
    // Random bytes do not shrink: the caller must then store the payload as it is.
    auto c = rootlite::MakeCompressor(1);
    const Bytes random = noise(100000, 1, 256);
    Bytes framed;
    EXPECT_FALSE(rootlite::CompressBytes(random.data(), random.size(), *c, framed));
    Bytes tiny(8, 0);
    EXPECT_FALSE(rootlite::CompressBytes(tiny.data(), tiny.size(), *c, framed))
        << "a block no longer than its header cannot shrink";
    EXPECT_EQ(rootlite::MakeCompressor(100), nullptr) << "level 0 means no compression";
}

TEST(Compression, SizeCloseToZlibAtTheSameLevel) {
    // ADC baskets of a generated run, about 32000 bytes each, as the conversion writes them.
    const Bytes adc = adc_entries(6000, 17);
    for (int level : {1, 6}) {
        auto c = rootlite::MakeCompressor(level);
        size_t ours = 0, theirs = 0;
        Bytes framed, ref(40000);
        for (size_t at = 0; at + 31000 <= adc.size(); at += 31000) {
            framed.clear();
            ASSERT_TRUE(rootlite::CompressBytes(adc.data() + at, 31000, *c, framed));
            ours += framed.size() - rootlite::kBlockHeader;
            uLongf n = ref.size();
            ASSERT_EQ(compress2(ref.data(), &n, adc.data() + at, 31000, level), Z_OK);
            theirs += n;
        }
        EXPECT_LE(double(ours), 1.03 * double(theirs))
            << rootlite::CompressionLibrary() << " level " << level;
    }
}

TEST(Compression, ZlibBuildWritesZlibsOwnBytes) {
    // Where the build has only zlib, the blocks are exactly what zlib's compress2 makes.
    if (std::string(rootlite::CompressionLibrary()) != "zlib")
        GTEST_SKIP() << "built with " << rootlite::CompressionLibrary();
    const Bytes adc = adc_entries(100, 4);
    for (int level : {1, 6, 9}) {
        auto c = rootlite::MakeCompressor(level);
        Bytes framed, ref(adc.size());
        ASSERT_TRUE(rootlite::CompressBytes(adc.data(), adc.size(), *c, framed));
        uLongf n = ref.size();
        ASSERT_EQ(compress2(ref.data(), &n, adc.data(), adc.size(), level), Z_OK);
        ref.resize(n);
        EXPECT_TRUE(Bytes(framed.begin() + rootlite::kBlockHeader, framed.end()) == ref) << level;
    }
}
