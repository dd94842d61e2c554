#include "record/Key.h"

#include "io/Buffer.h"
#include "io/RBuffer.h"

namespace rootlite {

int KeyHeader::Length(size_t classNameLen, size_t nameLen, size_t titleLen, size_t extra,
                      bool big) {
    return static_cast<int>((big ? kBigFixed : kSmallFixed) + StringBytes(classNameLen) +
                            StringBytes(nameLen) + StringBytes(titleLen) + extra);
}

int KeyHeader::Length(size_t extra, bool big) const {
    return Length(className.size(), name.size(), title.size(), extra, big);
}

void KeyHeader::Write(WBuffer &b, const std::vector<uint8_t> &extra) const {
    b.I32(nbytes);
    b.Version(version);
    b.I32(objlen);
    b.U32(datime);
    b.I16(keylen);
    b.I16(cycle);
    if (Big()) {
        b.I64(seekKey);
        b.I64(seekPdir);
    } else {
        b.I32(static_cast<int32_t>(seekKey));
        b.I32(static_cast<int32_t>(seekPdir));
    }
    b.String(className);
    b.String(name);
    b.String(title);
    if (!extra.empty()) b.Bytes(extra.data(), extra.size());
}

bool KeyHeader::Read(RBuffer &b) {
    const size_t start = b.Pos();
    nbytes = b.I32();
    version = b.I16();
    objlen = b.I32();
    datime = b.U32();
    keylen = b.I16();
    cycle = b.I16();
    const bool big = Big();
    seekKey = big ? b.I64() : b.I32();
    // The top 16 bits of a 64-bit fSeekPdir are flags of ROOT's, not part of the offset.
    seekPdir = big ? b.I64() & 0x0000FFFFFFFFFFFFLL : b.I32();
    className = b.String();
    name = b.String();
    title = b.String();
    headerLen = b.Pos() - start;
    return b.Ok() && nbytes > 0 && objlen >= 0 && keylen >= (big ? kBigFixed : kSmallFixed) &&
           keylen <= nbytes && static_cast<size_t>(keylen) >= headerLen;
}

void KeyHeader::ReadLengths(const uint8_t *p, Int_t &nbytes, Short_t &keylen) {
    RBuffer f(p, kLengthsFixed);
    nbytes = f.I32();
    f.Skip(10); // fVersion, fObjlen, fDatime
    keylen = f.I16();
}

} // namespace rootlite
