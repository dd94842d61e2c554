#include "store/Record.h"

#include "io/ClassDesc.h"

#include <cstring>

namespace rootlite {

int KeyHeaderLength(const TKey &key, size_t extra, bool big) {
    return static_cast<int>((big ? 34 : 26) + StringBytes(std::strlen(key.GetClassName())) +
                            StringBytes(std::strlen(key.GetName())) +
                            StringBytes(std::strlen(key.GetTitle())) + extra);
}

void WriteKeyHeader(WBuffer &b, const TKey &key, const std::vector<uint8_t> &extra) {
    const bool big = key.GetVersion() > 1000;
    b.I32(key.GetNbytes());
    b.Version(key.GetVersion());
    b.I32(key.GetObjlen());
    b.U32(key.GetDatime().Get());
    b.I16(static_cast<int16_t>(key.GetKeylen()));
    b.I16(key.GetCycle());
    if (big) {
        b.I64(key.GetSeekKey());
        b.I64(key.GetSeekPdir());
    } else {
        b.I32(static_cast<int32_t>(key.GetSeekKey()));
        b.I32(static_cast<int32_t>(key.GetSeekPdir()));
    }
    b.String(key.GetClassName(), std::strlen(key.GetClassName()));
    b.String(key.GetName(), std::strlen(key.GetName()));
    b.String(key.GetTitle(), std::strlen(key.GetTitle()));
    if (!extra.empty()) b.Bytes(extra.data(), extra.size());
}

} // namespace rootlite

TClass *TKey::Class() {
    static TClass *c =
        rootlite::UnstreamedClass("TKey", "Header description of a logical record on file.");
    return c;
}
