#ifndef ROOTLITE_RECORD_KEY_H
#define ROOTLITE_RECORD_KEY_H

// The key: the header of every record, in front of its payload.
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
//
// The same header, one after the other, makes a directory's keys list.

#include "RtypesCore.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rootlite {

class RBuffer;
class WBuffer;

struct KeyHeader {
    // The fixed part up to fClassName, and the part up to the seeks (fNbytes .. fCycle).
    static constexpr int kSmallFixed = 26, kBigFixed = 34, kLengthsFixed = 18;
    // Versions above this one carry 64-bit seeks.
    static constexpr Short_t kBigVersions = 1000;

    Long64_t at = 0; // where it was read
    Int_t nbytes = 0, objlen = 0;
    Short_t version = 0, keylen = 0, cycle = 0;
    UInt_t datime = 0;
    Long64_t seekKey = 0, seekPdir = 0;
    std::string className, name, title;
    size_t headerLen = 0; // bytes read; baskets add their own header inside keylen

    bool Big() const { return version > kBigVersions; }
    bool Compressed() const { return objlen > nbytes - keylen; }

    // The header's length in the 32- or 64-bit form, with extra bytes after it.
    static int Length(size_t classNameLen, size_t nameLen, size_t titleLen, size_t extra, bool big);
    int Length(size_t extra, bool big) const;
    // The form its version says, then the extra bytes.
    void Write(WBuffer &b, const std::vector<uint8_t> &extra = {}) const;
    // The fixed fields and the three strings; false when the buffer fails or the lengths
    // cannot be those of a record.
    bool Read(RBuffer &b);
    // fNbytes and fKeylen from the first kLengthsFixed bytes (to know how much to read).
    static void ReadLengths(const uint8_t *p, Int_t &nbytes, Short_t &keylen);
};

} // namespace rootlite

#endif
