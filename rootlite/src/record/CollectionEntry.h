#ifndef ROOTLITE_RECORD_COLLECTIONENTRY_H
#define ROOTLITE_RECORD_COLLECTIONENTRY_H

// A collection (std::vector of a basic type) as one entry of a branch:
//
//   offset  type  field
//   0       u32   byte count | kByteCountMask   (6 + the values' bytes)
//   4       i16   version 9, that of a collection streamed member-wise
//   6       i32   count
//   10      ...   count values, big-endian

#include "RtypesCore.h"
#include "io/Buffer.h"
#include "io/Wire.h"

#include <cstddef>
#include <cstdint>

namespace rootlite {

class RBuffer;

struct CollectionEntry {
    static constexpr size_t kHeadLength = 10;
    static constexpr uint16_t kVersion = 9;

    Int_t count = 0;

    // The head of count values of bytes bytes in all into p (kHeadLength bytes); returns
    // where the values go.
    static uint8_t *WriteHead(uint8_t *p, size_t count, size_t bytes) {
        Store32(p, kByteCountMask | static_cast<uint32_t>(kHeadLength - 4 + bytes));
        Store16(p + 4, kVersion);
        Store32(p + 6, static_cast<uint32_t>(count));
        return p + kHeadLength;
    }
    // The head; b is left at the values. False when the buffer fails or count is negative.
    bool ReadHead(RBuffer &b);
};

} // namespace rootlite

#endif
