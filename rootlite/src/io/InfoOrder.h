#ifndef ROOTLITE_IO_INFOORDER_H
#define ROOTLITE_IO_INFOORDER_H

// The order of a file's StreamerInfo list. ROOT lists the infos a file needs in the order in
// which its process made them (each TStreamerInfo takes the next number when it is made), so
// the list follows the streaming of the objects, not the class hierarchy:
//   - writing an object member-wise makes the info of its class, then those of its bases
//     (depth first, each before its own bases) and records the class for the file;
//   - a null pointer member makes the info of the pointer's class (not for an abstract class)
//     and records it with every class its elements name, recursively, making those not yet
//     made; a class already recorded is not walked again;
//   - hand-written streamers (TObject, TList, TObjArray, TArray) make nothing.
// InfoOrder replays the steps a file's records noted (WBuffer::NoteInfo) in the order the
// records were written, numbering each class when ROOT would have made its info. Each file
// counts on its own, as a fresh ROOT process writing only that file would.

#include "io/Buffer.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

class TClass;

namespace rootlite {

class InfoOrder {
  public:
    // The steps of one record, after the records written before it.
    void Apply(const WBuffer &payload);
    // An info made before anything is written (a collection branch's class, made with the
    // branch).
    void Made(const TClass *cl) { make(cl); }
    // The classes in the order ROOT would list them; any never made keep their relative order
    // after the others.
    std::vector<const TClass *> Sort(const std::vector<const TClass *> &classes) const;

  private:
    void make(const TClass *cl);
    void force(const TClass *cl);
    std::unordered_map<const TClass *, size_t> fNumber;
    std::unordered_set<const TClass *> fRecorded;
};

} // namespace rootlite

#endif
