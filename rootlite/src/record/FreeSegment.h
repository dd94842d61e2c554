#ifndef ROOTLITE_RECORD_FREESEGMENT_H
#define ROOTLITE_RECORD_FREESEGMENT_H

// The free-segments record's payload: one entry per gap of the file, the last from the end
// of the file's records on.
//
//   field    small: offset, type   big (last > 2e9): offset, type
//   version  0   i16 = 1           0   i16 = 1001
//   fFirst   2   i32               2   i64
//   fLast    6   i32               10  i64

#include "RtypesCore.h"

namespace rootlite {

class RBuffer;
class WBuffer;

struct FreeSegment {
    static constexpr int kSmallLength = 10, kBigLength = 18;
    static constexpr Short_t kBigVersions = 1000;

    Long64_t first = 0, last = 0;

    static int Length(bool big) { return big ? kBigLength : kSmallLength; }
    void Write(WBuffer &b, bool big) const;
    // The next segment; false when fewer than kSmallLength bytes are left or it is cut short.
    bool Read(RBuffer &b);
};

} // namespace rootlite

#endif
