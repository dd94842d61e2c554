#ifndef ROOTLITE_FILE_RECORD_H
#define ROOTLITE_FILE_RECORD_H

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

#include "RtypesCore.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rootlite {

struct RecordKey {
    std::string className, name, title;
    Short_t cycle = 1;
    Long64_t seekPdir = 100;
    bool alwaysBig = false;     // baskets use the 64-bit key in every file
    std::vector<uint8_t> extra; // bytes inside the key after the title
    bool compress = true;       // keys lists, free segments and directories never are
    bool objectRule = true;     // objects are compressed only above 256 bytes, baskets always
};

struct RecordInfo {
    Long64_t seek = 0;
    Int_t nbytes = 0;
    Int_t objlen = 0;
    Short_t keylen = 0;
    Version_t version = 4;
    UInt_t datime = 0;
};

// Bytes of a ROOT string of this length.
size_t StringLength(const std::string &s);
// The length of a key header for these strings, in the 32- or 64-bit form.
int KeyHeaderLength(const RecordKey &key, bool big);
// The key header bytes.
std::vector<uint8_t> KeyHeaderBytes(const RecordKey &key, const RecordInfo &r);

} // namespace rootlite

#endif
