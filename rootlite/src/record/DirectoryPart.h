#ifndef ROOTLITE_RECORD_DIRECTORYPART_H
#define ROOTLITE_RECORD_DIRECTORYPART_H

// The directory part: a subdirectory's whole payload, and the top directory's after the
// file's name and title. 60 bytes in either form:
//
//   field         small: offset, type   big (a seek past 2e9): offset, type
//   version       0   i16 = 5           0   i16 = 1005
//   fDatimeC      2   u32               2   u32
//   fDatimeM      6   u32               6   u32
//   fNbytesKeys   10  i32               10  i32
//   fNbytesName   14  i32               14  i32
//   fSeekDir      18  i32               18  i64
//   fSeekParent   22  i32               26  i64
//   fSeekKeys     26  i32               34  i64
//   fUUID         30  u16 + 16 bytes    42  u16 + 16 bytes
//   padding       48  12 zero bytes     -

#include "RtypesCore.h"

#include <cstdint>

namespace rootlite {

class RBuffer;
class WBuffer;

struct DirectoryHeader {
    static constexpr Int_t kLength = 60;
    static constexpr Short_t kBigVersions = 1000;

    Short_t version = 0;
    UInt_t datimeC = 0, datimeM = 0;
    Int_t nbytesKeys = 0, nbytesName = 0;
    Long64_t seekDir = 0, seekParent = 0, seekKeys = 0;

    // In the 64-bit form when big (the version written says which), with this UUID.
    void Write(WBuffer &b, bool big, const uint8_t uuid[16]) const;
    // Up to the seeks (the UUID is not kept); false when the buffer fails or a keys list
    // could not be where it says.
    bool Read(RBuffer &b);
};

} // namespace rootlite

#endif
