#ifndef ORVELLA_detail_Format
#define ORVELLA_detail_Format

// Internal to the library: the data file's little-endian fields and block layout, shared by
// the header and the block readers.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace orvella {
namespace detail {

inline std::uint16_t le16(const unsigned char *p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

inline std::uint32_t le32(const unsigned char *p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

inline std::uint64_t le64(const unsigned char *p) {
    return std::uint64_t(le32(p)) | std::uint64_t(le32(p + 4)) << 32;
}

inline void le16_array(std::uint16_t *dst, const unsigned char *p, int n) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(dst, p, static_cast<std::size_t>(n) * 2);
#else
    for (int i = 0; i < n; ++i)
        dst[i] = le16(p + 2 * i);
#endif
}

inline double le_double(const unsigned char *p) {
    std::uint64_t bits = le64(p);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Block word: marker 0xCAFE in bits 31-16, user flag in bit 12, type in bits 11-0.
constexpr std::uint32_t kMarker = 0xCAFE;
constexpr std::uint32_t kUserFlag = 0x1000;
constexpr std::uint32_t kTypeMask = 0xFFF;

enum BlockType : std::uint32_t {
    kNewFile = 0,
    kStartOfRun = 1,
    kEvent = 2,
    kCheckPoint = 3,
    kEndOfRun = 4,
};

// Event record of versions 0 and 1: time word, temperature word, 256 ADC values,
// 2 bytes not interpreted, the 8-byte event value.
constexpr std::size_t kRecord528 = 528;
// Event payload of later versions: value, time word, temperature word, then per chip a
// 32-byte chip header and 128 ADC values.
constexpr std::size_t kRecord590 = 590;

// The data file's header: run time (8 bytes, or 4 in older runs), run type, a word not read,
// the text, then the pedestal and the noise of every channel as doubles.
//   8-byte time: t0 u64 | type i32 | i32 | text | 256 pedestals | 256 noise  -> 4192 bytes
//   4-byte time: t0 u32 | type i32 | i32 | text | ...                       -> 4188 bytes
constexpr std::size_t kHeaderText = 80;
constexpr std::size_t kHeaderValues = 2 * 256 * 8;

struct HeaderLayout {
    std::size_t time_bytes; // 8 or 4
    std::size_t text_at;    // where the text begins
    std::size_t length;     // the whole header; the first block or record follows
};

constexpr HeaderLayout kHeaderLongTime{8, 16, 16 + kHeaderText + kHeaderValues};
constexpr HeaderLayout kHeaderShortTime{4, 12, 12 + kHeaderText + kHeaderValues};

// The variant the first n bytes (n <= 12 read) announce: a run type above 15 is no type, so
// the word at offset 8 is the field after the type of a 4-byte time. Fewer than 12 bytes read
// as the 8-byte variant.
inline const HeaderLayout &header_layout(const unsigned char *first, std::size_t n) {
    if (n >= 12 && static_cast<std::int32_t>(le32(first + 8)) > 15) return kHeaderShortTime;
    return kHeaderLongTime;
}

} // namespace detail
} // namespace orvella

#endif
