#ifndef ROOTLITE_IO_STREAMERINFOREADER_H
#define ROOTLITE_IO_STREAMERINFOREADER_H

// The StreamerInfo record of a file read back: for every class stored in it, the members in
// streaming order as the writing program had them. Objects of another version than the one
// rootlite writes are read by these descriptions, member by member, by name.

#include "RtypesCore.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace rootlite {

class RBuffer;

struct FileElement {
    std::string elementClass; // TStreamerBase, TStreamerBasicType, ...
    std::string name, title, typeName;
    Int_t type = 0, size = 0, arrayLength = 0, arrayDim = 0;
    Int_t maxIndex[5] = {0, 0, 0, 0, 0};
    Int_t baseVersion = 0;
    Int_t countVersion = 0;
    std::string countName, countClass;
    Int_t stlType = 0, ctype = 0;
};

struct FileClassInfo {
    std::string name;
    UInt_t checksum = 0;
    Int_t version = 0;
    std::vector<FileElement> elements;
};

class FileStreamerInfos {
  public:
    // Parses the StreamerInfo TList; false with a reason when it is damaged.
    bool Parse(const uint8_t *payload, size_t n, uint32_t keylen, std::string &error);
    const FileClassInfo *Find(const std::string &name, Int_t version) const;
    const FileClassInfo *FindByChecksum(const std::string &name, UInt_t checksum) const;
    const std::vector<FileClassInfo> &All() const { return fInfos; }
    // The texts of the record's listOfRules (ROOT's read rules), in their order.
    const std::vector<std::string> &Rules() const { return fRules; }

  private:
    std::vector<FileClassInfo> fInfos;
    std::vector<std::string> fRules;
    std::map<std::pair<std::string, Int_t>, size_t> fIndex;
};

// TObject's part as ROOT streams it: version, fUniqueID, fBits and the pid of a referenced object.
void ReadTObjectPart(RBuffer &b, UInt_t &uniqueID, UInt_t &bits);

} // namespace rootlite

#endif
