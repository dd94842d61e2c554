#ifndef ROOTLITE_TREE_BASKET_H
#define ROOTLITE_TREE_BASKET_H

// A basket being filled: the entries' bytes, and for variable-size entries their offsets.
//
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
#include "io/Buffer.h"
#include "io/ByteBuf.h"
#include "io/ClassVersions.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace rootlite {

constexpr int kBasketHeaderLength = 19;
enum BasketFlag : uint8_t { kBasketOnFile = 0, kBasketWithOffsets = 11, kBasketNoOffsets = 12 };

// The basket header above.
inline void WriteBasketHeader(WBuffer &b, Int_t bufferSize, Int_t nevbufsize, Int_t nevbuf,
                              Int_t last, BasketFlag flag) {
    b.Version(versions::TBasket);
    b.I32(bufferSize);
    b.I32(nevbufsize);
    b.I32(nevbuf);
    b.I32(last);
    b.U8(flag);
}


struct PendingBasket {
    ByteBuf data;
    std::vector<int32_t> offsets; // buffer offsets of the entries (variable-size only)
    Int_t nevbuf = 0;
    Int_t nevbufsize = 0;
    void clear() {
        data.clear();
        offsets.clear();
        nevbuf = 0;
    }
};

} // namespace rootlite

#endif
