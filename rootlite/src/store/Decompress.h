#ifndef ROOTLITE_STORE_DECOMPRESS_H
#define ROOTLITE_STORE_DECOMPRESS_H

// Reading ROOT's compression framing (byte map in record/CompressionBlock.h): the blocks of a
// stored payload inflated one after the other until the key's fObjlen bytes are there.
// zlib blocks inflate with libdeflate where the build has it, else with zlib; ZSTD, LZ4 and LZMA when their libraries were found at build
// time. Anything else ("CS", unknown tags, a library missing) fails with a message naming
// the algorithm.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rootlite {

// Inflates n stored bytes into exactly objlen bytes, into out's memory as it stands (a caller
// reading record after record keeps one buffer). A block that claims more than its algorithm
// can make of its stored bytes is refused before memory is taken for it. On failure out is
// empty and error says why.
bool DecompressPayload(const uint8_t *src, size_t n, size_t objlen, std::vector<uint8_t> &out,
                       std::string &error);

// Whether blocks with this two-letter tag can be read by this build.
bool CanDecompress(const char tag[2]);

} // namespace rootlite

#endif
