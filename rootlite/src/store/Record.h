#ifndef ROOTLITE_STORE_RECORD_H
#define ROOTLITE_STORE_RECORD_H

// A record is a key header followed by its payload:
//
//   field       v4 (32-bit seeks)   v1004 (64-bit seeks)
//   fNbytes     0   i32             0   i32    key + stored payload
//   fVersion    4   i16 = 4         4   i16 = 1004
//   fObjlen     6   i32             6   i32    uncompressed payload
//   fDatime     10  u32             10  u32
//   fKeylen     14  i16             14  i16    key header length (baskets: + their header)
//   fCycle      16  i16             16  i16
//   fSeekKey    18  i32             18  i64    this record's offset
//   fSeekPdir   22  i32             26  i64    the owning directory's record
//   fClassName  26  str             34  str
//   fName, fTitle   str, str
//   [extra]     the basket header, for baskets

#include "TKey.h"
#include "io/Buffer.h"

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
};

// The length of this key's header in the 32- or 64-bit form, with extra bytes after it.
int KeyHeaderLength(const TKey &key, size_t extra, bool big);
// Writes the key header in the form its version says, then the extra bytes.
void WriteKeyHeader(WBuffer &b, const TKey &key, const std::vector<uint8_t> &extra = {});

} // namespace rootlite

#endif
