#include "record/CollectionEntry.h"

#include "io/RBuffer.h"

namespace rootlite {

bool CollectionEntry::ReadHead(RBuffer &b) {
    b.ReadVersion();
    count = b.I32();
    return b.Ok() && count >= 0;
}

} // namespace rootlite
