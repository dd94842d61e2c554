#include "record/BasketHeader.h"

#include "io/Buffer.h"
#include "io/ClassVersions.h"
#include "io/RBuffer.h"

namespace rootlite {

void BasketHeader::Write(WBuffer &b) const {
    b.Version(versions::TBasket);
    b.I32(bufferSize);
    b.I32(nevbufsize);
    b.I32(nevbuf);
    b.I32(last);
    b.U8(flag);
}

bool BasketHeader::Read(RBuffer &b) {
    b.I16(); // the version
    bufferSize = b.I32();
    nevbufsize = b.I32();
    nevbuf = b.I32();
    last = b.I32();
    flag = static_cast<BasketFlag>(b.U8());
    return b.Ok();
}

} // namespace rootlite
