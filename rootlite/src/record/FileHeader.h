#ifndef ROOTLITE_RECORD_FILEHEADER_H
#define ROOTLITE_RECORD_FILEHEADER_H

// The file header at offset 0, in the room up to fBEGIN:
//
//   field         small: offset, type   big (fEND > 2e9): offset, type
//   "root"        0   4 bytes           0   4 bytes
//   fVersion      4   i32               4   i32 (+1000000)
//   fBEGIN        8   i32 = 100         8   i32
//   fEND          12  i32               12  i64
//   fSeekFree     16  i32               20  i64
//   fNbytesFree   20  i32               28  i32
//   nfree         24  i32               32  i32
//   fNbytesName   28  i32               36  i32
//   fUnits        32  u8 = 4            40  u8 = 8
//   fCompress     33  i32               41  i32
//   fSeekInfo     37  i32               45  i64
//   fNbytesInfo   41  i32               53  i32
//   fUUID         45  u16 + 16 bytes    57  u16 + 16 bytes

#include "RtypesCore.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rootlite {

struct FileHeader {
    static constexpr Long64_t kBegin = 100; // the header's room, where the first record starts
    static constexpr Int_t kBigVersion = 1000000; // added to fVersion in the 64-bit form
    static constexpr size_t kMagicLength = 4;

    Int_t version = 0; // without kBigVersion
    bool big = false;
    Long64_t begin = 0, end = 0, seekFree = 0, seekInfo = 0;
    Int_t nbytesFree = 0, nfree = 0, nbytesName = 0, nbytesInfo = 0, compress = 0;
    uint8_t units = 0; // the seeks' width: 4, or 8 when big
    uint8_t uuid[18] = {}; // version and 16 bytes, as stored

    // The header, padded with zeros to fBEGIN.
    std::vector<uint8_t> Write() const;
    // Whether n bytes from p start with "root".
    static bool HasMagic(const uint8_t *p, size_t n);
    // The fields after "root" (n bytes from the file's start, zeros past its end); false
    // when they run past n.
    bool Read(const uint8_t *p, size_t n);
};

} // namespace rootlite

#endif
