#include "RootFileReader.h"

#include <zlib.h>
#ifdef ROOTREAD_HAVE_ZSTD
#include <zstd.h>
#endif
#ifdef ROOTREAD_HAVE_LZ4
#include <lz4.h>
#endif

#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rootread {

bool Cursor::need(size_t k) {
    if (fail || pos + k > n) {
        fail = true;
        return false;
    }
    return true;
}
uint8_t Cursor::u8() {
    return need(1) ? p[pos++] : 0;
}
uint16_t Cursor::u16() {
    if (!need(2)) return 0;
    uint16_t v = static_cast<uint16_t>(p[pos] << 8 | p[pos + 1]);
    pos += 2;
    return v;
}
uint32_t Cursor::u32() {
    if (!need(4)) return 0;
    uint32_t v = uint32_t(p[pos]) << 24 | uint32_t(p[pos + 1]) << 16 | uint32_t(p[pos + 2]) << 8 |
                 p[pos + 3];
    pos += 4;
    return v;
}
uint64_t Cursor::u64() {
    const uint64_t hi = u32();
    return hi << 32 | u32();
}
float Cursor::f32() {
    const uint32_t u = u32();
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}
double Cursor::f64() {
    const uint64_t u = u64();
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}
std::string Cursor::str() {
    size_t len = u8();
    if (len == 255) len = u32();
    if (!need(len)) return std::string();
    std::string s(reinterpret_cast<const char *>(p + pos), len);
    pos += len;
    return s;
}
std::string Cursor::cstr() {
    std::string s;
    while (need(1) && p[pos])
        s += static_cast<char>(p[pos++]);
    if (need(1)) ++pos;
    return s;
}
void Cursor::skip(size_t k) {
    if (need(k)) pos += k;
}

// One block of zlib ('Z'), ZSTD ('S') or LZ4 ('4', after its 8-byte checksum), which must
// give exactly u bytes.
bool InflateBlock(char kind, const uint8_t *src, size_t c, uint8_t *dst, size_t u,
                  std::string &err) {
    if (kind == 'Z') {
        uLongf got = static_cast<uLongf>(u);
        if (uncompress(dst, &got, src, static_cast<uLong>(c)) == Z_OK && got == u) return true;
        err = "zlib stream does not inflate to the block size";
        return false;
    }
#ifdef ROOTREAD_HAVE_ZSTD
    if (kind == 'S') {
        const size_t got = ZSTD_decompress(dst, u, src, c);
        if (!ZSTD_isError(got) && got == u) return true;
        err = "ZSTD frame does not decompress to the block size";
        return false;
    }
#endif
#ifdef ROOTREAD_HAVE_LZ4
    if (kind == '4') {
        if (c > 8 && LZ4_decompress_safe(reinterpret_cast<const char *>(src + 8),
                                         reinterpret_cast<char *>(dst), static_cast<int>(c - 8),
                                         static_cast<int>(u)) == static_cast<int>(u))
            return true;
        err = "LZ4 block does not decompress to the block size";
        return false;
    }
#endif
    err = std::string(kind == 'S' ? "ZSTD" : "LZ4") + " block, but the inspector was built without its library";
    return false;
}

bool Unzip(const uint8_t *src, size_t srcLen, size_t objlen, std::vector<uint8_t> &out,
           std::string &err) {
    out.clear();
    out.reserve(objlen);
    size_t at = 0;
    while (out.size() < objlen) {
        if (at + 9 > srcLen) {
            err = "compression block header beyond the record";
            return false;
        }
        const uint8_t *h = src + at;
        const bool zl = h[0] == 'Z' && h[1] == 'L' && h[2] == 8;
        const bool zs = h[0] == 'Z' && h[1] == 'S' && h[2] == 1;
        const bool l4 = h[0] == 'L' && h[1] == '4';
        if (!zl && !zs && !l4) {
            err = "compression block without the ZL/8, ZS/1 or L4 tag";
            return false;
        }
        const size_t c = h[3] | h[4] << 8 | h[5] << 16;
        const size_t u = h[6] | h[7] << 8 | h[8] << 16;
        if (at + 9 + c > srcLen) {
            err = "compressed block longer than the record";
            return false;
        }
        if (u == 0 || c + 9 >= u) {
            err = "compression block that does not shrink";
            return false;
        }
        const size_t base = out.size();
        out.resize(base + u);
        if (!InflateBlock(zl ? 'Z' : zs ? 'S' : '4', h + 9, c, out.data() + base, u, err))
            return false;
        at += 9 + c;
    }
    if (out.size() != objlen || at != srcLen) {
        err = "compression blocks do not add up to the record";
        return false;
    }
    return true;
}

bool File::ReadKey(int64_t at, Key &k, std::string &err, bool record) const {
    if (at < 0 || static_cast<size_t>(at) >= fSize) {
        err = "key offset outside the file";
        return false;
    }
    Cursor c(fData, fSize, static_cast<size_t>(at));
    k.at = at;
    k.nbytes = c.i32();
    k.version = c.i16();
    k.objlen = c.i32();
    k.datime = c.u32();
    k.keylen = c.i16();
    k.cycle = c.i16();
    if (k.version > 1000) {
        k.seekKey = c.i64();
        k.seekPdir = c.i64();
    } else {
        k.seekKey = c.i32();
        k.seekPdir = c.i32();
    }
    k.className = c.str();
    k.name = c.str();
    k.title = c.str();
    k.headerLen = static_cast<int>(c.pos - static_cast<size_t>(at));
    if (c.fail) {
        err = "truncated key";
        return false;
    }
    if (k.nbytes < k.keylen || k.keylen < k.headerLen ||
        (record && static_cast<uint64_t>(at) + static_cast<uint64_t>(k.nbytes) > fSize)) {
        err = "key sizes inconsistent at " + std::to_string(at);
        return false;
    }
    return true;
}

bool File::Payload(const Key &k, std::vector<uint8_t> &out, std::string &err) const {
    const uint8_t *data = fData + k.at + k.keylen;
    const size_t stored = static_cast<size_t>(k.nbytes - k.keylen);
    if (!k.compressed()) {
        if (stored != static_cast<size_t>(k.objlen)) {
            err = "stored size differs from fObjlen";
            return false;
        }
        out.assign(data, data + stored);
        return true;
    }
    return Unzip(data, stored, static_cast<size_t>(k.objlen), out, err);
}

File::~File() {
    if (fData) munmap(const_cast<uint8_t *>(fData), fSize);
}

bool File::Open(const std::string &path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        fError = "cannot open " + path;
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size <= 0) {
        ::close(fd);
        fError = "empty or unreadable file " + path;
        return false;
    }
    void *m = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (m == MAP_FAILED) {
        fError = "cannot map " + path;
        return false;
    }
    fData = static_cast<const uint8_t *>(m);
    fSize = static_cast<size_t>(st.st_size);
    Cursor c(fData, fSize);
    if (fSize < 100 || std::memcmp(fData, "root", 4) != 0) {
        fError = "not a ROOT file";
        return false;
    }
    c.skip(4);
    Header &h = fHeader;
    h.version = c.i32();
    h.big = h.version > 1000000;
    h.begin = c.i32();
    h.end = h.big ? c.i64() : c.i32();
    h.seekFree = h.big ? c.i64() : c.i32();
    h.nbytesFree = c.i32();
    h.nfree = c.i32();
    h.nbytesName = c.i32();
    h.units = c.u8();
    h.compress = c.i32();
    h.seekInfo = h.big ? c.i64() : c.i32();
    h.nbytesInfo = c.i32();
    if (h.end != static_cast<int64_t>(fSize)) {
        fError = "fEND differs from the file size";
        return false;
    }
    std::string err;
    if (!ReadKey(h.begin, fTopKey, err)) {
        fError = "top directory: " + err;
        return false;
    }
    Cursor d(fData, fSize, static_cast<size_t>(h.begin + h.nbytesName));
    fTopDir.version = d.i16();
    fTopDir.datimeC = d.u32();
    fTopDir.datimeM = d.u32();
    fTopDir.nbytesKeys = d.i32();
    fTopDir.nbytesName = d.i32();
    const bool bigDir = fTopDir.version > 1000;
    fTopDir.seekDir = bigDir ? d.i64() : d.i32();
    fTopDir.seekParent = bigDir ? d.i64() : d.i32();
    fTopDir.seekKeys = bigDir ? d.i64() : d.i32();
    if (d.fail) {
        fError = "truncated directory record";
        return false;
    }
    Key kl;
    if (!ReadKey(fTopDir.seekKeys, kl, err)) {
        fError = "keys list: " + err;
        return false;
    }
    std::vector<uint8_t> payload;
    if (!Payload(kl, payload, err)) {
        fError = "keys list: " + err;
        return false;
    }
    Cursor kc(fData, fSize, static_cast<size_t>(kl.at + kl.keylen));
    const int32_t nkeys = kc.i32();
    for (int32_t i = 0; i < nkeys; ++i) {
        Key k;
        const int64_t at = static_cast<int64_t>(kc.pos);
        if (!ReadKey(at, k, err, false)) {
            fError = "keys list entry: " + err;
            return false;
        }
        kc.pos += static_cast<size_t>(k.keylen);
        k.at = k.seekKey; // the listed copy describes the record at fSeekKey
        fKeys.push_back(k);
    }
    Key fk;
    if (!ReadKey(h.seekFree, fk, err)) {
        fError = "free segments: " + err;
        return false;
    }
    Cursor fc(fData, fSize, static_cast<size_t>(fk.at + fk.keylen));
    while (fc.pos < static_cast<size_t>(fk.at + fk.nbytes)) {
        FreeSegment s;
        const int16_t v = fc.i16();
        s.first = v > 1000 ? fc.i64() : fc.i32();
        s.last = v > 1000 ? fc.i64() : fc.i32();
        if (fc.fail) break;
        fFree.push_back(s);
    }
    return true;
}

const Key *File::FindKey(const std::string &name, int cycle) const {
    for (const Key &k : fKeys)
        if (k.name == name && (cycle < 0 || k.cycle == cycle)) return &k;
    return nullptr;
}

bool File::Records(std::vector<Key> &out, std::string &err) const {
    int64_t at = fHeader.begin;
    while (at < fHeader.end) {
        bool inGap = false;
        for (const FreeSegment &s : fFree)
            if (s.first == at && s.last < fHeader.end) {
                at = s.last + 1;
                inGap = true;
            }
        if (inGap) continue;
        Key k;
        if (!ReadKey(at, k, err)) return false;
        if (k.seekKey != at) {
            err =
                "fSeekKey " + std::to_string(k.seekKey) + " of the record at " + std::to_string(at);
            return false;
        }
        out.push_back(k);
        at += k.nbytes;
    }
    if (at != fHeader.end) {
        err = "records overrun fEND";
        return false;
    }
    return true;
}

bool File::StreamerInfos(std::vector<StreamerInfo> &out, std::vector<std::string> &rules,
                         std::string &err) const {
    Key k;
    if (!ReadKey(fHeader.seekInfo, k, err)) return false;
    std::vector<uint8_t> p;
    if (!Payload(k, p, err)) return false;
    Cursor c(p.data(), p.size());
    std::vector<std::pair<uint32_t, std::string>> tags;
    auto classOf = [&](uint32_t tagWordPos) -> std::string {
        const uint32_t tag = c.u32();
        if (tag == 0xFFFFFFFF) {
            std::string name = c.cstr();
            tags.emplace_back(tagWordPos + static_cast<uint32_t>(k.keylen) + 2, name);
            return name;
        }
        const uint32_t want = tag & ~0x80000000u;
        for (auto &t : tags)
            if (t.first == want) return t.second;
        return std::string();
    };
    auto named = [&](std::string &name, std::string &title, uint32_t &bits) {
        c.u32();
        c.i16();
        c.i16();
        c.u32();
        bits = c.u32();
        name = c.str();
        title = c.str();
    };
    c.u32();
    c.i16();
    c.skip(10);
    c.str();
    const int32_t n = c.i32();
    for (int32_t i = 0; i < n && !c.fail; ++i) {
        c.u32();
        const std::string cls = classOf(static_cast<uint32_t>(c.pos));
        if (cls == "TStreamerInfo") {
            StreamerInfo si;
            c.u32();
            c.i16();
            std::string title;
            named(si.name, title, si.bits);
            si.checksum = c.u32();
            si.version = c.i32();
            c.u32();
            classOf(static_cast<uint32_t>(c.pos));
            c.u32();
            c.i16();
            c.i16();
            c.u32();
            si.elementsBits = c.u32();
            c.str();
            const int32_t ne = c.i32();
            c.i32();
            for (int32_t j = 0; j < ne && !c.fail; ++j) {
                Element e;
                c.u32();
                e.cls = classOf(static_cast<uint32_t>(c.pos));
                c.u32();
                c.i16();
                c.u32();
                c.i16();
                uint32_t bits;
                named(e.name, e.title, bits);
                e.type = c.i32();
                e.size = c.i32();
                e.arrayLength = c.i32();
                e.arrayDim = c.i32();
                for (int m = 0; m < 5; ++m)
                    e.maxIndex[m] = c.i32();
                e.typeName = c.str();
                if (e.cls == "TStreamerBase")
                    e.baseVersion = c.i32();
                else if (e.cls == "TStreamerBasicPointer") {
                    e.countVersion = c.i32();
                    e.countName = c.str();
                    e.countClass = c.str();
                } else if (e.cls == "TStreamerSTL") {
                    e.stlType = c.i32();
                    e.ctype = c.i32();
                }
                si.elements.push_back(e);
            }
            out.push_back(si);
        } else if (cls == "TList") {
            c.u32();
            c.i16();
            c.skip(10);
            c.str();
            const int32_t nr = c.i32();
            for (int32_t j = 0; j < nr && !c.fail; ++j) {
                c.u32();
                classOf(static_cast<uint32_t>(c.pos));
                c.u32();
                c.i16();
                c.skip(10);
                rules.push_back(c.str());
                c.str();
            }
        } else {
            err = "unexpected class in the StreamerInfo list: " + cls;
            return false;
        }
        c.str(); // option
    }
    if (c.fail || c.pos != p.size()) {
        err = "StreamerInfo record does not parse to its end";
        return false;
    }
    return true;
}

} // namespace rootread

namespace rootread {

std::vector<std::string> Check(const File &f, int64_t bigThreshold) {
    std::vector<std::string> problems;
    auto fail = [&](const std::string &s) { problems.push_back(s); };
    const Header &h = f.GetHeader();
    std::string err;

    if (h.begin != 100) fail("fBEGIN is not 100");
    if (h.seekFree + h.nbytesFree != h.end) fail("free-segments record does not end the file");
    if (f.FreeSegments().empty() || f.FreeSegments().back().first != h.end)
        fail("last free segment does not start at fEND");
    if (h.nfree != static_cast<int32_t>(f.FreeSegments().size()))
        fail("nfree differs from the free-segments record");
    if (h.units != (h.big ? 8 : 4)) fail("fUnits does not match the header layout");
    if (h.big != (h.end > bigThreshold)) fail("header layout does not match the file size");
    if (h.nbytesName != f.TopDir().nbytesName)
        fail("fNbytesName differs between header and directory");
    if (f.TopDir().seekDir != h.begin) fail("directory fSeekDir is not fBEGIN");

    std::vector<Key> records;
    if (!f.Records(records, err)) {
        fail("record walk: " + err);
        return problems;
    }
    auto recordAt = [&](int64_t at) -> const Key * {
        for (const Key &k : records)
            if (k.at == at) return &k;
        return nullptr;
    };
    const Key *info = recordAt(h.seekInfo);
    if (!info || info->nbytes != h.nbytesInfo || info->name != "StreamerInfo")
        fail("fSeekInfo/fNbytesInfo do not point at the StreamerInfo record");
    const Key *keys = recordAt(f.TopDir().seekKeys);
    if (!keys || keys->nbytes != f.TopDir().nbytesKeys)
        fail("fSeekKeys/fNbytesKeys do not point at the keys list");
    const Key *fr = recordAt(h.seekFree);
    if (!fr || fr->nbytes != h.nbytesFree) fail("fSeekFree does not point at a record");

    for (const Key &listed : f.Keys()) {
        const Key *rec = recordAt(listed.seekKey);
        if (!rec) {
            fail("listed key " + listed.name + " points at no record");
            continue;
        }
        if (rec->nbytes != listed.nbytes || rec->objlen != listed.objlen ||
            rec->keylen != listed.keylen || rec->cycle != listed.cycle ||
            rec->className != listed.className || rec->name != listed.name ||
            rec->title != listed.title || rec->seekPdir != listed.seekPdir ||
            rec->datime != listed.datime || rec->version != listed.version)
            fail("listed key " + listed.name + " differs from its record");
    }
    for (size_t i = 0; i < f.Keys().size(); ++i)
        for (size_t j = i + 1; j < f.Keys().size(); ++j)
            if (f.Keys()[i].name == f.Keys()[j].name && f.Keys()[i].cycle <= f.Keys()[j].cycle)
                fail("cycles of " + f.Keys()[i].name + " are not listed newest first");

    for (const Key &k : records) {
        const bool basket = k.className == "TBasket";
        if (basket && k.version != 1004)
            fail("basket key without 64-bit seeks at " + std::to_string(k.at));
        // A key takes 64-bit seeks once the file has grown beyond the threshold.
        if (!basket && k.at > 100 && (k.version > 1000) != (k.at > bigThreshold))
            fail("key version does not match its position at " + std::to_string(k.at));
        if (!basket && k.keylen != k.headerLen)
            fail("fKeylen differs from the key's length at " + std::to_string(k.at));
        if (k.at == h.begin) continue;
        std::vector<uint8_t> p;
        if (!f.Payload(k, p, err)) fail(k.name + ": " + err);
    }
    return problems;
}

} // namespace rootread
