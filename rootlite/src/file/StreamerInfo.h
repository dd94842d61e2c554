#ifndef ROOTLITE_FILE_STREAMERINFO_H
#define ROOTLITE_FILE_STREAMERINFO_H

// The StreamerInfo record: a TList with one TStreamerInfo per class whose objects the file
// holds (made from the classes' member tables), and ROOT's list of read rules at its end.

#include "io/Buffer.h"

#include <vector>

class TClass;

namespace rootlite {

// Writes the StreamerInfo TList for these classes (with their read rules at its end).
void WriteStreamerInfoList(WBuffer &b, const std::vector<const TClass *> &classes);

} // namespace rootlite

#endif
