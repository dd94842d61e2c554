#ifndef ROOTLITE_TREE_BASKETREAD_H
#define ROOTLITE_TREE_BASKETREAD_H

// A basket's key and header read back from a file (the header's byte map in
// record/BasketHeader.h), shared by the readers of entries (TTreeRead.cpp) and of whole baskets
// (TreeMerge.cpp).

#include "RtypesCore.h"
#include "file/FileReader.h"
#include "record/BasketHeader.h"

#include <string>

namespace rootlite {

// The key at seek and the basket header behind it; false, with why in error, when either
// cannot be read.
bool ReadBasketHeader(const FileReader &reader, Long64_t seek, KeyHeader &key, BasketHeader &h,
                      std::string &error);

} // namespace rootlite

#endif
