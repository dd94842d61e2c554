/*
 * Decides whether a ROOT file was closed properly by following the offsets in its header, and
 * takes one event count out of a finished file. root_complete opens the path, insists on a regular
 * file and hands the descriptor to check, which reads the fields in file order through Reader and
 * then visits the keys list and StreamerInfo records with read_key. The order of the reads
 * matters, since Reader keeps a cursor that each field moves on. root_nevents works apart from
 * this, through rootread::File, and reports failure as -1.
 */
#include "RootCheck.h"

#include "RootFileReader.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace campaign {

namespace {

// Big-endian fields read with pread; a short read fails the whole check.
class Reader {
  public:
    explicit Reader(int fd) : fFd(fd) {}
    // Replaces the buffer and rewinds the cursor, so fields of the previous block must be taken
    // out before the next load. It also sets afresh the flag that be and str clear.
    bool load(int64_t at, size_t n) {
        fBuf.assign(n, 0);
        fPos = 0;
        const ssize_t got = pread(fFd, fBuf.data(), n, static_cast<off_t>(at));
        fOk = got == static_cast<ssize_t>(n);
        return fOk;
    }
    bool ok() const { return fOk; }
    // Takes n bytes off the cursor as one big-endian number: 01 02 gives 0x0102. Past the end of
    // the block it returns 0 and clears the flag, so a caller can read a row of fields and test ok
    // once. With n above 8 the high bytes are shifted out, so such a call serves just to skip.
    uint64_t be(size_t n) {
        if (fPos + n > fBuf.size()) {
            fOk = false;
            return 0;
        }
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i)
            v = v << 8 | fBuf[fPos++];
        return v;
    }
    // The cast to the narrow type keeps the sign: FF FF gives -1, not 65535.
    int64_t i16() { return static_cast<int16_t>(be(2)); }
    int64_t i32() { return static_cast<int32_t>(be(4)); }
    int64_t i64() { return static_cast<int64_t>(be(8)); }
    std::string str() {
        size_t n = static_cast<size_t>(be(1));
        // A length byte of 255 announces a long string, whose real length follows in 4 bytes.
        if (n == 255) n = static_cast<size_t>(be(4));
        if (fPos + n > fBuf.size()) {
            fOk = false;
            return std::string();
        }
        std::string s(reinterpret_cast<const char *>(fBuf.data() + fPos), n);
        fPos += n;
        return s;
    }

  private:
    int fFd;
    std::vector<unsigned char> fBuf;
    size_t fPos = 0;
    bool fOk = false;
};

struct KeyHead {
    int64_t nbytes = 0, seekKey = 0;
    std::string cls, name;
};

// Key layout: fNbytes i32 | fVersion i16 | fObjlen i32 | fDatime u32 | fKeylen i16 |
// fCycle i16 | fSeekKey, fSeekPdir (i32, or i64 when fVersion > 1000) | class, name, title.
bool read_key(Reader &r, int64_t at, int64_t end, KeyHead &k) {
    const int64_t want = std::min<int64_t>(end - at, 1024);
    // The fixed part with 32-bit offsets takes 4+2+4+4+2+2+4+4 = 26 bytes. Clipping the block at
    // end keeps a record near the end of the file from failing as a short read.
    if (want < 26 || !r.load(at, static_cast<size_t>(want))) return false;
    k.nbytes = r.i32();
    const int64_t version = r.i16();
    r.be(4 + 4 + 2 + 2);
    k.seekKey = version > 1000 ? r.i64() : r.i32();
    if (version > 1000) r.i64();
    else r.i32();
    k.cls = r.str();
    k.name = r.str();
    return r.ok();
}

bool inside(int64_t at, int64_t n, int64_t begin, int64_t end) {
    return at >= begin && n > 0 && at + n <= end;
}

bool check(int fd, int64_t size, std::string &why) {
    Reader r(fd);
    if (size < 100 || !r.load(0, 100)) return why = "shorter than a ROOT header", false;
    if (r.be(4) != 0x726f6f74) return why = "not a ROOT file", false; // "root"
    // From version 1000000 on, the end and the two offsets are 64-bit, and the fields read here
    // take 57 bytes instead of 45.
    const bool big = r.i32() >= 1000000;
    const int64_t begin = r.i32();
    const int64_t end = big ? r.i64() : r.i32();
    const int64_t seekFree = big ? r.i64() : r.i32();
    const int64_t nbytesFree = r.i32();
    r.i32(); // nfree
    const int64_t nbytesName = r.i32();
    r.be(1 + 4); // fUnits, fCompress
    const int64_t seekInfo = big ? r.i64() : r.i32();
    const int64_t nbytesInfo = r.i32();
    if (end != size)
        return why = "fEND " + std::to_string(end) + " differs from the file size " +
                     std::to_string(size) + " (not closed)",
               false;
    if (begin < 64 || nbytesName <= 0 || nbytesName > 100000 || begin + nbytesName + 60 > end)
        return why = "header fields out of range", false;
    if (!inside(seekInfo, nbytesInfo, begin + 1, end))
        return why = "no StreamerInfo record inside the file", false;
    if (!inside(seekFree, nbytesFree, begin + 1, end)) return why = "free list outside", false;

    // The directory part of the top record: version i16, two dates, fNbytesKeys,
    // fNbytesName, then fSeekDir, fSeekParent, fSeekKeys (i32, or i64 when version > 1000).
    if (!r.load(begin + nbytesName, 60)) return why = "top directory unreadable", false;
    const bool dirBig = r.i16() > 1000;
    r.be(8);
    const int64_t nbytesKeys = r.i32();
    r.i32();
    r.be(dirBig ? 16 : 8);
    const int64_t seekKeys = dirBig ? r.i64() : r.i32();
    if (!r.ok() || !inside(seekKeys, nbytesKeys, begin + 1, end))
        return why = "no keys list inside the file", false;

    KeyHead k;
    // A key repeats its own length and position, so both must agree with the pointer that led
    // here.
    if (!read_key(r, seekKeys, end, k) || k.nbytes != nbytesKeys || k.seekKey != seekKeys)
        return why = "keys list record damaged", false;
    if (!read_key(r, seekInfo, end, k) || k.nbytes != nbytesInfo || k.seekKey != seekInfo ||
        k.cls != "TList" || k.name != "StreamerInfo")
        return why = "StreamerInfo record damaged", false;
    return true;
}

} // namespace

bool root_complete(const std::string &path, std::string &why) {
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; S_ISREG then turns it
    // away.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return why = std::strerror(errno), false;
    struct stat st;
    bool ok = false;
    if (fstat(fd, &st) != 0) why = std::strerror(errno);
    else if (!S_ISREG(st.st_mode)) why = "not a regular file";
    else ok = check(fd, static_cast<int64_t>(st.st_size), why);
    close(fd);
    return ok;
}

long long root_nevents(const std::string &path, std::string &why) {
    rootread::File f;
    if (!f.Open(path)) return why = f.Error(), -1;
    std::vector<rootread::Key> records;
    if (!f.Records(records, why)) return -1;
    // The basket of the branch NEvents of tree "Header": its one entry is a big-endian int.
    for (const rootread::Key &k : records) {
        if (k.className != "TBasket" || k.name != "NEvents" || k.title != "Header") continue;
        std::vector<uint8_t> p;
        if (!f.Payload(k, p, why)) return -1;
        if (p.size() < 4) return why = "NEvents basket too short", -1;
        // Bytes 00 00 03 E8 give 1000.
        return static_cast<int32_t>(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 |
                                    uint32_t(p[2]) << 8 | p[3]);
    }
    why = "no NEvents basket in the Header tree";
    return -1;
}

} // namespace campaign
