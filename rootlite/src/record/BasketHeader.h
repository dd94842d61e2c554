#ifndef ROOTLITE_RECORD_BASKETHEADER_H
#define ROOTLITE_RECORD_BASKETHEADER_H

// On file a basket is one record whose key (always the 64-bit form) is followed, inside
// fKeylen, by the basket header:
//
//   offset  type  field
//   0       i16   version (2)
//   2       i32   fBufferSize   the branch's basket size
//   6       i32   fNevBufSize   fixed-size entries: bytes per entry; else the offset table's
//                               capacity (always > fNevBuf)
//   10      i32   fNevBuf       entries in the basket
//   14      i32   fLast         fKeylen + bytes of entry data
//   18      u8    flag          0: the basket is a record of its own; inside a branch still
//                               in memory, 11 (entry offsets follow) or 12 (none)
//
// The payload is the entry data, then for variable-size entries the offset table:
// i32 (fNevBuf + 1), the buffer offset (fKeylen + position) of each entry, and a 0.

#include "RtypesCore.h"

#include <cstddef>
#include <cstdint>

namespace rootlite {

class RBuffer;
class WBuffer;

enum BasketFlag : uint8_t { kBasketOnFile = 0, kBasketWithOffsets = 11, kBasketNoOffsets = 12 };

struct BasketHeader {
    static constexpr size_t kLength = 19;

    Int_t bufferSize = 0, nevbufsize = 0, nevbuf = 0, last = 0;
    BasketFlag flag = kBasketOnFile;

    void Write(WBuffer &b) const;
    // kLength bytes; false when the buffer holds fewer.
    bool Read(RBuffer &b);
};

} // namespace rootlite

#endif
