#ifndef ROOTLITE_TREE_BASKET_H
#define ROOTLITE_TREE_BASKET_H

// A basket being filled: the entries' bytes, and for variable-size entries their offsets. On
// file, one record with the basket header of record/BasketHeader.h inside its key.

#include "RtypesCore.h"
#include "io/ByteBuf.h"
#include "record/BasketHeader.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace rootlite {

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
