#ifndef ROOTLITE_RECORD_COMPRESSIONBLOCK_H
#define ROOTLITE_RECORD_COMPRESSIONBLOCK_H

// ROOT's compression framing. A compressed payload is a sequence of blocks, each covering at
// most kMaxBlock input bytes and compressed on its own:
//
//   offset  size  content
//   0       2     algorithm tag ("ZL" for zlib)
//   2       1     method (8 = deflate)
//   3       3     compressed size of this block, little-endian
//   6       3     uncompressed size of this block, little-endian
//   9       ...   the compressed bytes (for "ZL" a complete zlib stream: header, deflate
//                 data, Adler-32)
//
// A payload whose blocks do not all shrink is stored as it is.

#include <cstddef>
#include <cstdint>

namespace rootlite {

constexpr size_t kMaxBlock = 0xFFFFFF;
constexpr size_t kBlockHeader = 9;

// A block header's fields.
inline size_t BlockField24(const uint8_t *p) {
    return p[0] | (size_t(p[1]) << 8) | (size_t(p[2]) << 16);
}
inline size_t BlockCompressedSize(const uint8_t *header) { return BlockField24(header + 3); }
inline size_t BlockUncompressedSize(const uint8_t *header) { return BlockField24(header + 6); }

// Writes the kBlockHeader bytes of a block of csize compressed bytes for usize.
inline void WriteBlockHeader(uint8_t *h, const char *tag, uint8_t method, size_t csize,
                             size_t usize) {
    h[0] = static_cast<uint8_t>(tag[0]);
    h[1] = static_cast<uint8_t>(tag[1]);
    h[2] = method;
    h[3] = static_cast<uint8_t>(csize);
    h[4] = static_cast<uint8_t>(csize >> 8);
    h[5] = static_cast<uint8_t>(csize >> 16);
    h[6] = static_cast<uint8_t>(usize);
    h[7] = static_cast<uint8_t>(usize >> 8);
    h[8] = static_cast<uint8_t>(usize >> 16);
}

} // namespace rootlite

#endif
