// Trimming, header-field decoding and text file detection.
#include "AsciiRoot.h"
#include "TempDir.h"
#include "utils.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// Runs three text helpers through tables: trimming of blanks, splitting a header into numbers and
// strings, and telling text files from binary ones. Each table row holds an input with its full
// expected result, and the loop names the row in a trace so that a failure can be placed. Inputs
// with embedded NUL bytes carry the s suffix, since a plain literal would be cut at the first NUL
// on conversion to a string.
struct TrimCase {
    std::string in, left, right, both;
};

TEST(Trim, Table) {
    const TrimCase cases[] = {
        {"", "", "", ""},
        {"abc", "abc", "abc", "abc"},
        {"  a b  ", "a b  ", "  a b", "a b"},
        {" \t\n x\t\n ", "x\t\n ", " \t\n x", "x"},
        {" \t\n", "", "", ""},
        // Carriage return and NUL are not blanks.
        {" a\r", "a\r", " a\r", "a\r"},
        {"\r a", "\r a", "\r a", "\r a"},
        {"x \0\0"s, "x \0\0"s, "x \0\0"s, "x \0\0"s},
        {"\0 x "s, "\0 x "s, "\0 x"s, "\0 x"s},
    };
    for (const TrimCase &c : cases) {
        SCOPED_TRACE("input: \"" + c.in + "\"");
        EXPECT_EQ(trim_left(c.in), c.left);
        EXPECT_EQ(trim_right(c.in), c.right);
        EXPECT_EQ(trim_str(c.in), c.both);
    }
}

// Numbers and strings are collected in two separate lists, each in the order of the text, so the
// position of a field among the other kind is lost. "128;40;sensor;5" gives 128, 40, 5 and
// "sensor".
struct DecodeCase {
    std::string text;
    std::vector<int> numbers;
    std::vector<std::string> fields;
};

TEST(DecodeHeader, Table) {
    // The two lengths on either side of the limit: 255 characters are still a field, 256 stop the
    // decoding and also drop what follows.
    const std::string f255(255, 'a');
    const std::string f256(256, 'b');
    const DecodeCase cases[] = {
        {"12", {12}, {}},
        {" 7", {7}, {}},
        {"+5", {5}, {}},
        {"-3", {-3}, {}},
        {"12 ", {}, {"12"}},
        {"3.5", {}, {"3.5"}},
        {"1e5", {}, {"1e5"}},
        {"abc", {}, {"abc"}},
        {"  Orvella run \t", {}, {"Orvella run"}},
        {"a;;b", {}, {"a", "b"}},
        {";a", {}, {"a"}},
        {"a;", {}, {"a"}},
        {";", {}, {}},
        {"", {}, {}},
        {" ; \t;\n", {}, {}},
        {"-", {}, {"-"}},
        {"+", {}, {"+"}},
        {"128;40;sensor;5;1;bias 150 V", {128, 40, 5, 1}, {"sensor", "bias 150 V"}},
        // Base prefixes pass the number test; the value is the decimal reading.
        {"0x1A;017;0", {0, 17, 0}, {}},
        {"0x;08", {}, {"0x", "08"}},
        // Within 64 bits but not 32: clamped to the int range.
        {"2147483647;2147483648;99999999999", {INT_MAX, INT_MAX, INT_MAX}, {}},
        {"-2147483648;-2147483649", {INT_MIN, INT_MIN}, {}},
        // Beyond 64 bits: a range error, hence a string.
        {"99999999999999999999", {}, {"99999999999999999999"}},
        {"0xFFFFFFFFF", {0}, {}},
        // A NUL ends its field; NUL padding merely ends the last field.
        {"ab\0cd;5"s, {5}, {"ab"}},
        {"run;6\0\0\0\0"s, {6}, {"run"}},
        {"x;\0\0\0"s, {}, {"x"}},
        {"\0\0\0"s, {}, {}},
        {f255 + ";7", {7}, {f255}},
        // A field longer than 255 characters ends the decoding.
        {"1;" + f256 + ";2;z", {1}, {}},
    };
    for (const DecodeCase &c : cases) {
        SCOPED_TRACE("text: \"" + c.text + "\"");
        // A leftover entry shows that decode_header empties the list it is given instead of
        // appending to it.
        std::vector<std::string> fields = {"left over"};
        std::vector<int> numbers = decode_header(c.text, fields);
        EXPECT_EQ(numbers, c.numbers);
        EXPECT_EQ(fields, c.fields);
    }
}

struct TextCase {
    const char *what;
    std::vector<unsigned char> bytes;
    bool text;
};

std::vector<unsigned char> ascii(const std::string &s) {
    return {s.begin(), s.end()};
}

// Puts the odd byte at every second position from 0, so the caller must keep 2 * (odd - 1) below
// n: 4 odd bytes in 10 land at 0, 2, 4 and 6.
std::vector<unsigned char> mix(int n, int odd, unsigned char odd_byte) {
    std::vector<unsigned char> v(static_cast<std::size_t>(n), 'a');
    for (int i = 0; i < odd; ++i)
        v[static_cast<std::size_t>(i * 2)] = odd_byte;
    return v;
}

TEST(IsText, Table) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    // 1025 bytes with the NUL at index 1024, just past the part that is examined; nul_early has it
    // at index 1023, the last examined byte.
    std::vector<unsigned char> nul_late(1024, 'x');
    nul_late.push_back(0);
    std::vector<unsigned char> nul_early(1024, 'x');
    nul_early[1023] = 0;
    std::vector<unsigned char> utf8;
    for (int i = 0; i < 200; ++i) {
        const unsigned char e_acute[] = {0xC3, 0xA9, 'a'};
        utf8.insert(utf8.end(), e_acute, e_acute + 3);
    }
    // Up to 3 odd bytes in 10 still pass as text and 4 do not, while a single NUL within the first
    // 1024 bytes decides against text whatever the share.
    const TextCase cases[] = {
        {"empty file", {}, true},
        {"plain text", ascii("Pedestal 512.3\tnoise 3\r\n"), true},
        {"3 of 10 non-text", mix(10, 3, 0x01), true},
        {"4 of 10 non-text", mix(10, 4, 0x01), false},
        {"3 of 10 above 126", mix(10, 3, 0x80), true},
        {"4 of 10 above 126, DEL counts", mix(10, 4, 0x7F), false},
        {"control characters that never count", ascii("\n\t\r\b\n\t\r\b\n\t"), true},
        {"one NUL", ascii("abc\0def"s), false},
        {"NUL as 1024th byte", nul_early, false},
        {"NUL after the first 1024 bytes", nul_late, true},
        {"UTF-8, two thirds above 126", utf8, false},
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = dir.file("probe");
        ASSERT_TRUE(write_file(path, c.bytes));
        EXPECT_EQ(is_text(path.c_str()), c.text);
    }
    // A path that cannot be opened counts as text, but a null path does not.
    EXPECT_TRUE(is_text(dir.file("missing").c_str()));
    EXPECT_FALSE(is_text(nullptr));
}

} // namespace
