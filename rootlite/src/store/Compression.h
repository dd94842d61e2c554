#ifndef ROOTLITE_STORE_COMPRESSION_H
#define ROOTLITE_STORE_COMPRESSION_H

// Compressing payloads into ROOT's compression blocks (record/CompressionBlock.h).

#include "record/CompressionBlock.h"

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

// Writes the header of a zlib block ("ZL", method 8) of csize compressed bytes for usize.
void WriteBlockHeader(uint8_t *header, size_t csize, size_t usize);

// Payloads of several blocks: LargeRecord.h.

// The same for a contiguous buffer into dst (capacity cap, at least n for any chance): the
// framed size, or 0 when a block does not shrink or the blocks do not fit.
size_t CompressInto(const uint8_t *src, size_t n, Compressor &c, uint8_t *dst, size_t cap);

} // namespace rootlite

#endif
