#include "record/FreeSegment.h"

#include "io/Buffer.h"
#include "io/ClassVersions.h"
#include "io/RBuffer.h"

namespace rootlite {

void FreeSegment::Write(WBuffer &b, bool big) const {
    if (big) {
        b.Version(static_cast<int16_t>(versions::TFree + kBigVersions));
        b.I64(first);
        b.I64(last);
    } else {
        b.Version(versions::TFree);
        b.I32(static_cast<int32_t>(first));
        b.I32(static_cast<int32_t>(last));
    }
}

bool FreeSegment::Read(RBuffer &b) {
    if (b.Left() < static_cast<size_t>(kSmallLength) || !b.Ok()) return false;
    const bool big = b.I16() > kBigVersions;
    first = big ? b.I64() : b.I32();
    last = big ? b.I64() : b.I32();
    return b.Ok();
}

} // namespace rootlite
