#include "record/FileHeader.h"

#include "io/Buffer.h"
#include "io/RBuffer.h"

#include <cstring>

namespace rootlite {

std::vector<uint8_t> FileHeader::Write() const {
    WBuffer h;
    h.Bytes("root", kMagicLength);
    h.I32(version + (big ? kBigVersion : 0));
    h.I32(static_cast<int32_t>(begin));
    if (big) {
        h.I64(end);
        h.I64(seekFree);
    } else {
        h.I32(static_cast<int32_t>(end));
        h.I32(static_cast<int32_t>(seekFree));
    }
    h.I32(nbytesFree);
    h.I32(nfree);
    h.I32(nbytesName);
    h.U8(units);
    h.I32(compress);
    if (big)
        h.I64(seekInfo);
    else
        h.I32(static_cast<int32_t>(seekInfo));
    h.I32(nbytesInfo);
    h.Bytes(uuid, sizeof uuid);
    std::vector<uint8_t> bytes = h.Flatten();
    bytes.resize(static_cast<size_t>(begin), 0);
    return bytes;
}

bool FileHeader::HasMagic(const uint8_t *p, size_t n) {
    return n >= kMagicLength && std::memcmp(p, "root", kMagicLength) == 0;
}

bool FileHeader::Read(const uint8_t *p, size_t n) {
    if (n < kMagicLength) return false;
    RBuffer b(p + kMagicLength, n - kMagicLength);
    const Int_t stored = b.I32();
    big = stored >= kBigVersion;
    version = big ? stored - kBigVersion : stored;
    begin = b.I32();
    auto seek = [&] { return big ? b.I64() : Long64_t(b.I32()); };
    end = seek();
    seekFree = seek();
    nbytesFree = b.I32();
    nfree = b.I32();
    nbytesName = b.I32();
    units = b.U8();
    compress = b.I32();
    seekInfo = seek();
    nbytesInfo = b.I32();
    b.Bytes(uuid, sizeof uuid);
    return b.Ok();
}

} // namespace rootlite
