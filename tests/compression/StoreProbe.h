#ifndef QUINDLE_TESTS_compression_StoreProbe
#define QUINDLE_TESTS_compression_StoreProbe

// What the tests and benchmarks need of the disk engine beyond a file's use: how the last
// payload of several blocks was made, and a buffer's framed blocks appended to a vector.

#include "TFile.h"
#include "store/Compression.h"
#include "store/FileWriter.h"
#include "store/LargeRecord.h"

#include <cstdint>
#include <vector>

namespace rootlite {
namespace testing {

struct WriterProbe {
    // The large-record cache of a file open for writing (null before its first payload of
    // several blocks, and once the file is closed).
    static const LargeRecords *LargeRecordWriter(const TFile &f) {
        const FileWriter *w = f.GetWriter();
        return w ? w->fLarge.get() : nullptr;
    }
};

// n bytes compressed into framed blocks appended to out; false, with out as it was, when a
// block does not shrink.
inline bool CompressBytes(const uint8_t *src, size_t n, Compressor &c, std::vector<uint8_t> &out) {
    const size_t at = out.size();
    out.resize(at + n);
    const size_t got = CompressInto(src, n, c, out.data() + at, n);
    out.resize(got ? at + got : at);
    return got > 0;
}

} // namespace testing
} // namespace rootlite

#endif
