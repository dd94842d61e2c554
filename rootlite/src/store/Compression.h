#ifndef ROOTLITE_STORE_COMPRESSION_H
#define ROOTLITE_STORE_COMPRESSION_H

// ROOT's compression framing. A compressed payload is a sequence of blocks, each covering at
// most 0xFFFFFF input bytes and compressed on its own:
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
#include <memory>
#include <vector>

namespace rootlite {


class Compressor {
  public:
    virtual ~Compressor() = default;
    // Compresses n bytes into dst (capacity cap); returns the size, or 0 when it does not fit.
    virtual size_t Compress(const uint8_t *src, size_t n, uint8_t *dst, size_t cap) = 0;
    virtual const char *Tag() const = 0;
    virtual uint8_t Method() const = 0;
};

// The compressor for a file's compression setting (100 * algorithm + level); null for level 0.
// Every algorithm writes zlib streams: with libdeflate where the build found it, else zlib
// (ISA-L where the build asks for it, Compression.cpp). The setting the file records is the
// caller's, whichever library writes.
std::unique_ptr<Compressor> MakeCompressor(int settings);
// The library MakeCompressor uses: "isa-l", "libdeflate" or "zlib".
const char *CompressionLibrary();
// Every library this build compresses with, MakeCompressor's first (benchmarks, tests).
std::vector<const char *> CompressionLibraries();
// The compressor of one of those libraries; null for level 0 or a library not in the build.
std::unique_ptr<Compressor> MakeCompressorWith(const char *library, int settings);

constexpr size_t kMaxBlock = 0xFFFFFF;
constexpr size_t kBlockHeader = 9;

// A block header's compressed and uncompressed sizes.
inline size_t BlockField24(const uint8_t *p) {
    return p[0] | (size_t(p[1]) << 8) | (size_t(p[2]) << 16);
}
inline size_t BlockCompressedSize(const uint8_t *header) { return BlockField24(header + 3); }
inline size_t BlockUncompressedSize(const uint8_t *header) { return BlockField24(header + 6); }

// Writes the header of a zlib block ("ZL", method 8) of csize compressed bytes for usize.
void WriteBlockHeader(uint8_t *header, size_t csize, size_t usize);

// Payloads of several blocks: LargeRecord.h.

// The same for a contiguous buffer into dst (capacity cap, at least n for any chance): the
// framed size, or 0 when a block does not shrink or the blocks do not fit.
size_t CompressInto(const uint8_t *src, size_t n, Compressor &c, uint8_t *dst, size_t cap);

} // namespace rootlite

#endif
