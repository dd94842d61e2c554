// The big-endian buffer: primitives, ROOT strings, byte counts, tags, referenced arrays, and
// the sticky error.

#include "TH1.h"
#include "TNamed.h"
#include "io/Buffer.h"
#include "base/ClassBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using rootlite::WBuffer;

namespace {

std::vector<uint8_t> bytes(std::initializer_list<int> v) {
    std::vector<uint8_t> out;
    for (int x : v)
        out.push_back(static_cast<uint8_t>(x));
    return out;
}

} // namespace

TEST(Buffer, PrimitivesAreBigEndian) {
    WBuffer b;
    b.U8(0x12);
    b.I16(-2);
    b.I32(0x01020304);
    b.I64(-1);
    b.F32(1.0f);
    b.F64(-2.0);
    b.Bool(true);
    EXPECT_EQ(b.Flatten(),
              bytes({0x12, 0xff, 0xfe, 1, 2, 3,    4, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                     0xff, 0x3f, 0x80, 0, 0, 0xc0, 0, 0,    0,    0,    0,    0,    0,    1}));
}

TEST(Buffer, ArraysAreBigEndianValueByValue) {
    // Lengths around the 16-byte pieces arrays are converted in, from unaligned memory; each
    // value's bytes reversed, worked out here one byte at a time.
    std::vector<uint8_t> src(8 * 41 + 1);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<uint8_t>(i * 37 + 11);
    for (unsigned width : {2u, 4u, 8u})
        for (size_t n : {0, 1, 7, 8, 9, 15, 16, 17, 40}) {
            SCOPED_TRACE(std::to_string(width) + "-byte values, " + std::to_string(n));
            std::vector<uint8_t> got(n * width + 1, 0xEE), want(n * width + 1, 0xEE);
            for (size_t v = 0; v < n; ++v)
                for (unsigned b = 0; b < width; ++b)
                    want[v * width + b] = src[1 + v * width + (width - 1 - b)];
            rootlite::StoreArray(got.data(), src.data() + 1, n, width);
            EXPECT_EQ(got, want); // the byte after the values untouched too
        }
}

TEST(Buffer, StringsUseOneOrFiveLengthBytes) {
    struct Case {
        size_t len;
        std::vector<uint8_t> prefix;
    };
    const Case cases[] = {
        {0, bytes({0})},
        {3, bytes({3})},
        {254, bytes({254})},
        {255, bytes({255, 0, 0, 0, 255})},
        {300, bytes({255, 0, 0, 1, 44})},
    };
    for (const Case &c : cases) {
        WBuffer b;
        const std::string s(c.len, 'x');
        b.String(s);
        const auto out = b.Flatten();
        ASSERT_EQ(out.size(), c.prefix.size() + c.len) << c.len;
        EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), out.begin())) << c.len;
        EXPECT_EQ(std::string(out.begin() + c.prefix.size(), out.end()), s);
    }
}

TEST(Buffer, ByteCountCoversWhatFollowsIt) {
    WBuffer b;
    b.U8(0xaa);
    auto outer = b.ReserveByteCount();
    b.Version(3);
    auto inner = b.ReserveByteCount();
    b.Version(1);
    b.U32(7);
    b.SetByteCount(inner);
    b.SetByteCount(outer);
    EXPECT_EQ(b.Flatten(), bytes({0xaa, 0x40, 0, 0, 12, 0, 3, 0x40, 0, 0, 6, 0, 1, 0, 0, 0, 7}));
}

TEST(Buffer, ReferencedArraysEmitAsIfCopied) {
    // Above the threshold an array is referenced, not copied; the bytes must be identical,
    // and byte counts around it must include it.
    std::vector<double> big(20000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = 0.5 * static_cast<double>(i) - 7;
    std::vector<uint16_t> small = {1, 0x0203, 0xfffe};

    WBuffer ref;
    auto m1 = ref.ReserveByteCount();
    for (double d : big)
        ref.F64(d);
    for (uint16_t s : small)
        ref.U16(s);
    ref.U8(9);
    ref.SetByteCount(m1);

    WBuffer b;
    auto m2 = b.ReserveByteCount();
    b.Array(big.data(), big.size());
    b.Array(small.data(), small.size());
    b.U8(9);
    b.SetByteCount(m2);

    EXPECT_EQ(b.Contiguous(), nullptr); // the doubles really were referenced
    EXPECT_EQ(b.Length(), ref.Length());
    EXPECT_EQ(b.Flatten(), ref.Flatten());
}

TEST(Buffer, ErrorsAreSticky) {
    // A byte count beyond ROOT's limit fails the buffer; nothing is written afterwards.
    static double dummy[1];
    WBuffer b;
    auto m = b.ReserveByteCount();
    b.Array(dummy, size_t(200) << 20); // referenced only, never read
    b.SetByteCount(m);
    EXPECT_FALSE(b.Ok());
    const auto len = b.Length();
    b.U32(1);
    b.String("abc");
    EXPECT_EQ(b.Length(), len);
}

TEST(Buffer, ClassTagsAndObjectReferences) {
    // Tags are buffer positions + 2, the buffer starting at the key (displacement 50 here).
    TNamed a("a", "first"), c("c", "third");
    WBuffer b(50);
    b.U32(0); // 4 bytes before the first pointer
    rootlite::WriteObjectPointer(b, &a);
    const size_t second = static_cast<size_t>(b.Length());
    rootlite::WriteObjectPointer(b, &c);
    const size_t third = static_cast<size_t>(b.Length());
    rootlite::WriteObjectPointer(b, &a);
    rootlite::WriteObjectPointer(b, nullptr);
    const auto out = b.Flatten();

    auto u32 = [&](size_t at) {
        return uint32_t(out[at]) << 24 | uint32_t(out[at + 1]) << 16 | uint32_t(out[at + 2]) << 8 |
               out[at + 3];
    };
    // First TNamed: byte count, new-class tag, "TNamed\0", the object.
    EXPECT_EQ(u32(4) & 0x40000000u, 0x40000000u);
    EXPECT_EQ(u32(8), 0xFFFFFFFFu);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&out[12])), "TNamed");
    EXPECT_EQ(4 + 4 + (u32(4) & ~0x40000000u), second);
    // Second TNamed: its class by reference to the tag word at position 8.
    EXPECT_EQ(u32(second + 4), 0x80000000u | (50 + 8 + 2));
    // The first object again: a bare reference to its byte count at position 4.
    EXPECT_EQ(u32(third), 50u + 4 + 2);
    EXPECT_EQ(u32(third + 4), 0u);
    EXPECT_EQ(out.size(), third + 8);
}
