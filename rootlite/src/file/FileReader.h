#ifndef ROOTLITE_FILE_FILEREADER_H
#define ROOTLITE_FILE_FILEREADER_H

// The structure of a ROOT file read back: the header, directory records, keys lists and
// payloads (their byte maps in record/). Every pointer taken from the file is checked against
// the file's size before it is followed, so a damaged or hostile file gives an error message,
// never a wild read or an unbounded allocation.

#include "RtypesCore.h"
#include "record/DirectoryPart.h"
#include "record/FileHeader.h"
#include "record/Key.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rootlite {

class FileReader {
  public:
    FileReader() = default;
    ~FileReader();
    FileReader(const FileReader &) = delete;
    FileReader &operator=(const FileReader &) = delete;

    // Opens and checks the header and the top directory. A file that was never closed (its
    // header still empty, or its keys list missing) is opened with closed() false; its keys
    // can then be recovered by scanning the records.
    bool Open(const char *path, std::string &error);
    void Close();

    const FileHeader &Header() const { return fHeader; }
    const DirectoryHeader &Top() const { return fTop; }
    const KeyHeader &TopKey() const { return fTopKey; }
    Long64_t Size() const { return fSize; }
    bool WasClosed() const { return fClosed; }
    int Fd() const { return fFd; }

    bool ReadKey(Long64_t at, KeyHeader &k, std::string &error) const;
    // The keys of a directory, in the order of its keys list.
    bool ReadKeys(const DirectoryHeader &d, std::vector<KeyHeader> &keys, std::string &error) const;
    // The payload of a record, decompressed.
    bool ReadObject(const KeyHeader &k, std::vector<uint8_t> &payload, std::string &error) const;
    // A record whose whole length is known beforehand (a basket, from its branch's tables)
    // read with one pread into raw: its key, which must say nbytes too, and its payload
    // decompressed into payload. raw keeps the bytes after the key proper (a basket's header).
    bool ReadRecord(Long64_t at, Int_t nbytes, KeyHeader &k, std::vector<uint8_t> &raw,
                    std::vector<uint8_t> &payload, std::string &error) const;
    // The directory record of a subdirectory key (class TDirectory or TDirectoryFile).
    bool ReadDirectory(const KeyHeader &k, DirectoryHeader &d, std::string &error) const;
    // Walks the records from the first one on, as ROOT does for a file that was not closed,
    // and returns the keys of objects of the top directory found intact.
    std::vector<KeyHeader> Recover() const;

    bool ReadAt(Long64_t at, void *dst, size_t n) const;

  private:
    bool ParseHeader(std::string &error);
    // Checks a key's lengths, read at at, against the file.
    bool LengthsFit(Long64_t at, Int_t nbytes, Short_t keylen, std::string &error) const;
    bool Decompress(const KeyHeader &k, const uint8_t *stored, std::vector<uint8_t> &payload,
                    std::string &error) const;

    int fFd = -1;
    Long64_t fSize = 0;
    bool fClosed = true;
    FileHeader fHeader;
    KeyHeader fTopKey;
    DirectoryHeader fTop;
};

} // namespace rootlite

#endif
