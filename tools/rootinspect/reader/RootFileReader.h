#ifndef QUINDLE_TOOLS_ROOTINSPECT_READER_ROOTFILEREADER_H
#define QUINDLE_TOOLS_ROOTINSPECT_READER_ROOTFILEREADER_H

// A small independent reader of ROOT files: header, keys, records, compression blocks and
// StreamerInfo records, with the consistency checks a reader makes. It shares no code with
// rootlite on purpose (not its record layouts either): it is the second opinion on what
// rootlite writes and reads.
//
// Its users: the inspector (tools/rootinspect, quindle-rootinspect), the tests that check
// files structurally (tests/rootlite, rootusers, fit, gpad, compression, convert,
// convert_threads, campaign), the benchmarks that check what they wrote (bench/tree,
// bench/convert, bench/compress) and, until it reads its files with rootlite, the campaign
// (tools/campaign).

#include <cstdint>
#include <string>
#include <vector>

namespace rootread {

struct Header {
    int32_t version = 0;
    int64_t begin = 0, end = 0, seekFree = 0, seekInfo = 0;
    int32_t nbytesFree = 0, nfree = 0, nbytesName = 0, nbytesInfo = 0, compress = 0;
    uint8_t units = 0;
    bool big = false;
};

struct Key {
    int64_t at = 0; // where the key was read
    int32_t nbytes = 0, objlen = 0;
    int16_t version = 0, keylen = 0, cycle = 0;
    uint32_t datime = 0;
    int64_t seekKey = 0, seekPdir = 0;
    std::string className, name, title;
    int headerLen = 0; // bytes of the key proper (without a basket header)
    bool compressed() const { return objlen > nbytes - keylen; }
};

struct Directory {
    int16_t version = 0;
    uint32_t datimeC = 0, datimeM = 0;
    int32_t nbytesKeys = 0, nbytesName = 0;
    int64_t seekDir = 0, seekParent = 0, seekKeys = 0;
};

struct Element {
    std::string cls, name, title, typeName;
    int32_t type = 0, size = 0, arrayLength = 0, arrayDim = 0;
    int32_t maxIndex[5] = {0, 0, 0, 0, 0};
    int32_t baseVersion = 0, countVersion = 0, stlType = 0, ctype = 0;
    std::string countName, countClass;
};

struct StreamerInfo {
    std::string name;
    uint32_t checksum = 0;
    int32_t version = 0;
    uint32_t bits = 0, elementsBits = 0;
    std::vector<Element> elements;
};

struct FreeSegment {
    int64_t first = 0, last = 0;
};

// Big-endian reading with bounds checks; a failed read sets fail.
struct Cursor {
    const uint8_t *p = nullptr;
    size_t n = 0, pos = 0;
    bool fail = false;
    Cursor(const uint8_t *data, size_t size, size_t at = 0) : p(data), n(size), pos(at) {}
    bool need(size_t k);
    uint8_t u8();
    uint16_t u16();
    int16_t i16() { return static_cast<int16_t>(u16()); }
    uint32_t u32();
    int32_t i32() { return static_cast<int32_t>(u32()); }
    uint64_t u64();
    int64_t i64() { return static_cast<int64_t>(u64()); }
    float f32();
    double f64();
    std::string str();
    std::string cstr();
    void skip(size_t k);
};

class File {
  public:
    File() = default;
    ~File();
    File(const File &) = delete;
    File &operator=(const File &) = delete;
    // Maps the file (files of several GB are fine) and reads its header, top directory,
    // keys list and free segments.
    bool Open(const std::string &path);
    const std::string &Error() const { return fError; }
    const uint8_t *Data() const { return fData; }
    size_t Size() const { return fSize; }
    const Header &GetHeader() const { return fHeader; }
    const Key &TopKey() const { return fTopKey; }
    const Directory &TopDir() const { return fTopDir; }
    const std::vector<Key> &Keys() const { return fKeys; } // the top directory's keys list
    const std::vector<FreeSegment> &FreeSegments() const { return fFree; }

    // record: the key heads a record here (its fNbytes must fit in the file).
    bool ReadKey(int64_t at, Key &k, std::string &err, bool record = true) const;
    // The uncompressed payload of a record (checks the compression blocks).
    bool Payload(const Key &k, std::vector<uint8_t> &out, std::string &err) const;
    // Every record from fBEGIN to fEND, following each key's fNbytes (free gaps skipped).
    bool Records(std::vector<Key> &out, std::string &err) const;
    bool StreamerInfos(std::vector<StreamerInfo> &out, std::vector<std::string> &rules,
                       std::string &err) const;
    const Key *FindKey(const std::string &name, int cycle = -1) const;

  private:
    const uint8_t *fData = nullptr;
    size_t fSize = 0;
    std::string fError;
    Header fHeader;
    Key fTopKey;
    Directory fTopDir;
    std::vector<Key> fKeys;
    std::vector<FreeSegment> fFree;
};

// The structural checks of a written file: pointers of the header and directory, records
// without gap or overlap, listed keys equal to the records' own, payloads that inflate,
// cycles. Returns the problems found (empty when the file is sound).
std::vector<std::string> Check(const File &f, int64_t bigThreshold = 2000000000);

// Decodes ROOT's compression blocks.
bool Unzip(const uint8_t *src, size_t srcLen, size_t objlen, std::vector<uint8_t> &out,
           std::string &err);

} // namespace rootread

#endif
