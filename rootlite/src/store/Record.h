#ifndef ROOTLITE_STORE_RECORD_H
#define ROOTLITE_STORE_RECORD_H

// A record is a key header (record/Key.h) followed by its payload; TKey is the key as ROOT's
// API shows it, KeyHeader the same fields as they go to and come from the file.

#include "TKey.h"
#include "io/Buffer.h"
#include "record/Key.h"

#include <cstdint>
#include <vector>

namespace rootlite {

// How a record is written.
struct RecordOptions {
    bool alwaysBig = false;     // baskets use the 64-bit key in every file
    bool compress = true;       // keys lists, free segments and directories never are
    bool objectRule = true;     // objects are compressed only above 256 bytes, baskets always
    std::vector<uint8_t> extra; // bytes inside the key after the title (a basket's header)
};

// The writers' access to a key's record fields.
struct KeyRecord {
    // Where the record goes and what it holds; the stored size follows with SetNbytes.
    static void Place(TKey &k, Version_t version, Short_t keylen, Long64_t seek, Int_t objlen,
                      UInt_t datime) {
        k.fVersion = version;
        k.fKeylen = keylen;
        k.fSeekKey = seek;
        k.fObjlen = objlen;
        k.fDatime.Set(datime);
    }
    static void SetNbytes(TKey &k, Int_t nbytes) { k.fNbytes = nbytes; }
    // The key's fields as written, and a key made of fields read (or of a queued record's).
    static KeyHeader Header(const TKey &k);
    static void Assign(TKey &k, const KeyHeader &h);
};

// The length of this key's header in the 32- or 64-bit form, with extra bytes after it.
int KeyHeaderLength(const TKey &key, size_t extra, bool big);
// Writes the key header in the form its version says, then the extra bytes.
void WriteKeyHeader(WBuffer &b, const TKey &key, const std::vector<uint8_t> &extra = {});

} // namespace rootlite

#endif
