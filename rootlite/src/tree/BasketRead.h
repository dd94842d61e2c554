#ifndef ROOTLITE_TREE_BASKETREAD_H
#define ROOTLITE_TREE_BASKETREAD_H

// A basket's key and header read back from a file (byte map in Basket.h), shared by the
// readers of entries (TTreeRead.cpp) and of whole baskets (TreeMerge.cpp).

#include "RtypesCore.h"
#include "file/FileReader.h"

#include <string>

namespace rootlite {

struct BasketHeader {
    Int_t bufferSize = 0, nevbufsize = 0, nevbuf = 0, last = 0;
};

// The key at seek and the basket header behind it; false, with why in error, when either
// cannot be read.
bool ReadBasketHeader(const FileReader &reader, Long64_t seek, KeyHeader &key, BasketHeader &h,
                      std::string &error);

} // namespace rootlite

#endif
