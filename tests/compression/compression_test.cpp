// The compressor behind every record: whatever library the build uses, each block is a
// complete zlib stream that plain zlib inflates to the input, in ROOT's 9-byte framing, and
// the output is about as small as zlib's own at the same level.

#include "OrvGen.h"
#include "StoreProbe.h"
#include "store/Compression.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <unistd.h>
#include <string>
#include <vector>

#ifdef TEST_HAVE_ISAL
#include <isa-l/igzip_lib.h>
#endif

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
    // The build's compressor, and each library it could use instead.
    for (const char *library : rootlite::CompressionLibraries())
    for (int level : {1, 2, 3, 6, 9}) {
        auto c = library == rootlite::CompressionLibraries().front()
                     ? rootlite::MakeCompressor(100 + level)
                     : rootlite::MakeCompressorWith(library, 100 + level);
        ASSERT_TRUE(c) << library << " level " << level;
        for (const auto &k : cases) {
            SCOPED_TRACE(std::string(library) + " level " + std::to_string(level) + ": " + k.label);
            Bytes framed, back;
            ASSERT_TRUE(rootlite::testing::CompressBytes(k.input.data(), k.input.size(), *c, framed));
            EXPECT_LT(framed.size(), k.input.size());
            EXPECT_TRUE(inflate_all(framed, back));
            EXPECT_TRUE(back == k.input);
            size_t blocks = 0;
            for (size_t at = 0; at < framed.size(); ++blocks)
                at += rootlite::kBlockHeader + get24(framed.data() + at + 3);
            EXPECT_EQ(blocks, k.blocks);
        }
    }
}

TEST(Compression, IncompressibleInputIsRefused) {
    // Random bytes do not shrink: the caller must then store the payload as it is.
    auto c = rootlite::MakeCompressor(1);
    const Bytes random = noise(100000, 1, 256);
    Bytes framed;
    EXPECT_FALSE(rootlite::testing::CompressBytes(random.data(), random.size(), *c, framed));
    Bytes tiny(8, 0);
    EXPECT_FALSE(rootlite::testing::CompressBytes(tiny.data(), tiny.size(), *c, framed))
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
            ASSERT_TRUE(rootlite::testing::CompressBytes(adc.data() + at, 31000, *c, framed));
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
        ASSERT_TRUE(rootlite::testing::CompressBytes(adc.data(), adc.size(), *c, framed));
        uLongf n = ref.size();
        ASSERT_EQ(compress2(ref.data(), &n, adc.data(), adc.size(), level), Z_OK);
        ref.resize(n);
        EXPECT_TRUE(Bytes(framed.begin() + rootlite::kBlockHeader, framed.end()) == ref) << level;
    }
}

TEST(Compression, LibrariesOfTheBuild) {
    const std::vector<const char *> all = rootlite::CompressionLibraries();
    ASSERT_FALSE(all.empty());
    EXPECT_STREQ(all.front(), rootlite::CompressionLibrary()) << "the default comes first";
    EXPECT_STREQ(all.back(), "zlib") << "zlib is in every build";
#ifdef TEST_HAVE_ISAL
    EXPECT_TRUE(std::find_if(all.begin(), all.end(), [](const char *l) {
                    return std::string(l) == "isa-l";
                }) != all.end())
        << "the build found ISA-L";
#endif
    for (const char *library : all) {
        EXPECT_TRUE(rootlite::MakeCompressorWith(library, 101)) << library;
        EXPECT_FALSE(rootlite::MakeCompressorWith(library, 100)) << library << ": level 0";
    }
    EXPECT_FALSE(rootlite::MakeCompressorWith("lzma", 101)) << "not a library of this build";
}

#ifdef TEST_HAVE_ISAL
TEST(Compression, IsalCompressorWritesIsalsOwnBytes) {
    // ISA-L's stateless output from a stream zeroed before use, at its level for ROOT's (1, 2,
    // then 3 for anything higher), with the level buffer its header suggests.
    const Bytes adc = adc_entries(100, 4);
    const struct {
        int root, isal;
        uint32_t work;
    } levels[] = {{1, 1, ISAL_DEF_LVL1_DEFAULT}, {2, 2, ISAL_DEF_LVL2_DEFAULT},
                  {3, 3, ISAL_DEF_LVL3_DEFAULT}, {6, 3, ISAL_DEF_LVL3_DEFAULT}};
    for (const auto &l : levels) {
        auto c = rootlite::MakeCompressorWith("isa-l", 100 + l.root);
        ASSERT_TRUE(c);
        Bytes framed;
        ASSERT_TRUE(rootlite::testing::CompressBytes(adc.data(), adc.size(), *c, framed));
        auto z = std::make_unique<isal_zstream>();
        std::memset(z.get(), 0, sizeof *z);
        isal_deflate_stateless_init(z.get());
        Bytes work(l.work), ref(adc.size());
        z->level = static_cast<uint32_t>(l.isal);
        z->level_buf = work.data();
        z->level_buf_size = l.work;
        z->gzip_flag = IGZIP_ZLIB;
        z->next_in = const_cast<uint8_t *>(adc.data());
        z->avail_in = static_cast<uint32_t>(adc.size());
        z->next_out = ref.data();
        z->avail_out = static_cast<uint32_t>(ref.size());
        ASSERT_EQ(isal_deflate_stateless(z.get()), COMP_OK);
        ref.resize(z->total_out);
        EXPECT_TRUE(Bytes(framed.begin() + rootlite::kBlockHeader, framed.end()) == ref)
            << "ROOT level " << l.root;
    }
}
#endif

namespace {

// Leaves small numbers on the stack below the caller, where a callee's locals will be: a
// field its library reads but nobody set then holds one of them.
__attribute__((noinline)) void scribble_stack(uint16_t value) {
    volatile uint16_t junk[128 * 1024];
    for (size_t i = 0; i < sizeof junk / sizeof junk[0]; ++i)
        junk[i] = value;
}

// The same for the heap: blocks of every size a compressor may take, filled, then freed.
void scribble_heap(uint16_t value) {
    for (size_t n : {size_t(4) << 10, size_t(64) << 10, size_t(90) << 10, size_t(300) << 10}) {
        std::unique_ptr<uint16_t[]> junk(new uint16_t[n / 2]);
        std::fill(junk.get(), junk.get() + n / 2, value);
        volatile uint16_t keep = junk[n / 4];
        (void)keep;
    }
}

Bytes compress_one(rootlite::Compressor &c, const Bytes &in) {
    Bytes out;
    rootlite::testing::CompressBytes(in.data(), in.size(), c, out);
    return out;
}

} // namespace

TEST(Compression, SameBlockWhateverCameBeforeAndOnAnyThread) {
    // A block is a function of its bytes and the level alone: the same whatever the compressor
    // made before, whatever its memory and its stack held, on whichever thread. Otherwise the
    // workers of one conversion would now and then write a basket differently.
    const Bytes adc = adc_entries(1200, 23);
    std::vector<Bytes> inputs;
    for (size_t at = 0; at + 31000 <= adc.size() && inputs.size() < 12; at += 31000)
        inputs.emplace_back(adc.begin() + at, adc.begin() + at + 31000);
    inputs.push_back(Bytes(adc.begin(), adc.begin() + 300));   // a short basket
    inputs.push_back(Bytes(200, 'q'));                         // a few bytes out
    inputs.push_back(noise(200000, 3, 3));                     // long low-entropy run
    Bytes sparse(1 << 19, 0);                                  // a histogram's mostly empty cells
    for (size_t i = 0; i < sparse.size(); i += 4099) sparse[i] = static_cast<uint8_t>(i >> 7);
    inputs.push_back(sparse);
    for (const char *library : rootlite::CompressionLibraries())
        for (int level : {1, 3}) {
            SCOPED_TRACE(std::string(library) + " level " + std::to_string(level));
            // Each input by a compressor of its own, made from clean memory.
            std::vector<Bytes> ref;
            for (const Bytes &in : inputs) {
                auto c = rootlite::MakeCompressorWith(library, 100 + level);
                ref.push_back(compress_one(*c, in));
                ASSERT_FALSE(ref.back().empty());
            }
            // One compressor after another, in other orders, with junk left behind each time.
            std::mt19937 g(static_cast<uint32_t>(level));
            for (uint16_t round = 0; round < 6; ++round) {
                scribble_heap(static_cast<uint16_t>(round + 1));
                auto c = rootlite::MakeCompressorWith(library, 100 + level);
                std::vector<size_t> order(inputs.size());
                for (size_t i = 0; i < order.size(); ++i) order[i] = i;
                std::shuffle(order.begin(), order.end(), g);
                for (size_t i : order) {
                    scribble_stack(static_cast<uint16_t>(1 + (i + round) % 14));
                    EXPECT_TRUE(compress_one(*c, inputs[i]) == ref[i]) << "input " << i << ", round " << round;
                }
            }
            // Eight threads at once, each with its compressor, each in its own order.
            std::vector<int> wrong(8, 0);
            std::vector<std::thread> pool;
            for (int t = 0; t < 8; ++t)
                pool.emplace_back([&, t] {
                    auto c = rootlite::MakeCompressorWith(library, 100 + level);
                    std::mt19937 tg(static_cast<uint32_t>(100 + t));
                    for (int pass = 0; pass < 3; ++pass) {
                        std::vector<size_t> order(inputs.size());
                        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
                        std::shuffle(order.begin(), order.end(), tg);
                        for (size_t i : order) {
                            scribble_stack(static_cast<uint16_t>(1 + (i + t) % 14));
                            wrong[t] += compress_one(*c, inputs[i]) != ref[i];
                        }
                    }
                });
            for (std::thread &t : pool) t.join();
            for (int t = 0; t < 8; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
        }
}
