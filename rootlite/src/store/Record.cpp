/*
 * Copies a key's record fields between TKey and the plain KeyHeader struct, which does the
 * measuring and writing of the header bytes.
 */
#include "store/Record.h"

#include "io/ClassDesc.h"

#include <cstring>

namespace rootlite {

KeyHeader KeyRecord::Header(const TKey &k) {
    KeyHeader h;
    h.nbytes = k.fNbytes;
    h.version = k.fVersion;
    h.objlen = k.fObjlen;
    h.datime = k.fDatime.Get();
    h.keylen = k.fKeylen;
    h.cycle = k.fCycle;
    h.seekKey = k.fSeekKey;
    h.seekPdir = k.fSeekPdir;
    h.className = k.fClassName.Data();
    h.name = k.GetName();
    h.title = k.GetTitle();
    return h;
}

// The mirror of Header: both cover the same eleven fields, so a field added to one must be added
// to the other or it is lost on the way.
void KeyRecord::Assign(TKey &k, const KeyHeader &h) {
    k.SetName(h.name.c_str());
    k.SetTitle(h.title.c_str());
    k.fClassName = h.className.c_str();
    k.fCycle = h.cycle;
    k.fNbytes = h.nbytes;
    k.fObjlen = h.objlen;
    k.fKeylen = h.keylen;
    k.fVersion = h.version;
    k.fSeekKey = h.seekKey;
    k.fSeekPdir = h.seekPdir;
    k.fDatime.Set(h.datime);
}

// Counts the key's strings as they are now, and extra by its size alone; a name changed afterwards
// makes the result stale.
int KeyHeaderLength(const TKey &key, size_t extra, bool big) {
    return KeyHeader::Length(std::strlen(key.GetClassName()), std::strlen(key.GetName()),
                             std::strlen(key.GetTitle()), extra, big);
}

void WriteKeyHeader(WBuffer &b, const TKey &key, const std::vector<uint8_t> &extra) {
    KeyRecord::Header(key).Write(b, extra);
}

} // namespace rootlite

TClass *TKey::Class() {
    // Initialized on the first call only; later calls return the same pointer.
    static TClass *c =
        rootlite::UnstreamedClass("TKey", "Header description of a logical record on file.");
    return c;
}
