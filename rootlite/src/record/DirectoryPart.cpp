#include "record/DirectoryPart.h"

#include "io/Buffer.h"
#include "io/ClassVersions.h"
#include "io/RBuffer.h"

namespace rootlite {

void DirectoryHeader::Write(WBuffer &b, bool big, const uint8_t uuid[16]) const {
    b.Version(static_cast<int16_t>(versions::TDirectory + (big ? kBigVersions : 0)));
    b.U32(datimeC);
    b.U32(datimeM);
    b.I32(nbytesKeys);
    b.I32(nbytesName);
    if (big) {
        b.I64(seekDir);
        b.I64(seekParent);
        b.I64(seekKeys);
    } else {
        b.I32(static_cast<int32_t>(seekDir));
        b.I32(static_cast<int32_t>(seekParent));
        b.I32(static_cast<int32_t>(seekKeys));
    }
    b.U16(1); // the UUID's version
    b.Bytes(uuid, 16);
    if (!big)
        for (int i = 0; i < 3; ++i)
            b.I32(0);
}

bool DirectoryHeader::Read(RBuffer &b) {
    version = b.I16();
    const bool big = version > kBigVersions;
    datimeC = b.U32();
    datimeM = b.U32();
    nbytesKeys = b.I32();
    nbytesName = b.I32();
    auto seek = [&] { return big ? b.I64() : Long64_t(b.I32()); };
    seekDir = seek();
    seekParent = seek();
    seekKeys = seek();
    // A keys list past the end is a copy cut short: found missing when it is read (or, for
    // the top directory, the file is recovered as one never closed).
    return b.Ok() && seekKeys >= 0 && nbytesKeys >= 0;
}

} // namespace rootlite
