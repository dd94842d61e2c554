// Writing a ROOT file.
//
// File header (offset 0), written at creation and rewritten by Close():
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
//
// Top-directory record at 100: key ("TFile", file name and title), the name and title again,
// then the 60-byte directory part:
//
//   version 5 (1005 with 64-bit seeks) i16, fDatimeC u32, fDatimeM u32, fNbytesKeys i32,
//   fNbytesName i32, fSeekDir, fSeekParent, fSeekKeys (i32 each, or i64), fUUID (u16 + 16),
//   and 12 zero bytes in the 32-bit form.
//
// Close() appends the StreamerInfo record, the keys list and the free-segments record, in
// this order, then rewrites the directory part and the header.

#include "TFile.h"

#include "TClass.h"
#include "TError.h"
#include "TKey.h"
#include "TROOT.h"
#include "file/Compression.h"
#include "file/Record.h"
#include "file/StreamerInfo.h"
#include "io/Buffer.h"
#include "io/ClassDesc.h"
#include "io/ClassVersions.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>

namespace rootlite {

namespace {

void put16(std::vector<uint8_t> &v, uint16_t x) {
    v.push_back(uint8_t(x >> 8));
    v.push_back(uint8_t(x));
}
void put32(std::vector<uint8_t> &v, uint32_t x) {
    for (int s = 24; s >= 0; s -= 8)
        v.push_back(uint8_t(x >> s));
}
void put64(std::vector<uint8_t> &v, uint64_t x) {
    put32(v, uint32_t(x >> 32));
    put32(v, uint32_t(x));
}
void putStr(std::vector<uint8_t> &v, const std::string &s) {
    if (s.size() < 255) {
        v.push_back(uint8_t(s.size()));
    } else {
        v.push_back(255);
        put32(v, uint32_t(s.size()));
    }
    v.insert(v.end(), s.begin(), s.end());
}

Long64_t gBigFileThreshold = TFile::kStartBigFile;

} // namespace

size_t StringLength(const std::string &s) {
    return (s.size() < 255 ? 1 : 5) + s.size();
}

int KeyHeaderLength(const RecordKey &key, bool big) {
    return static_cast<int>((big ? 34 : 26) + StringLength(key.className) + StringLength(key.name) +
                            StringLength(key.title) + key.extra.size());
}

std::vector<uint8_t> KeyHeaderBytes(const RecordKey &key, const RecordInfo &r) {
    const bool big = r.version > 1000;
    std::vector<uint8_t> v;
    v.reserve(r.keylen);
    put32(v, uint32_t(r.nbytes));
    put16(v, uint16_t(r.version));
    put32(v, uint32_t(r.objlen));
    put32(v, r.datime);
    put16(v, uint16_t(r.keylen));
    put16(v, uint16_t(key.cycle));
    if (big) {
        put64(v, uint64_t(r.seek));
        put64(v, uint64_t(key.seekPdir));
    } else {
        put32(v, uint32_t(r.seek));
        put32(v, uint32_t(key.seekPdir));
    }
    putStr(v, key.className);
    putStr(v, key.name);
    putStr(v, key.title);
    v.insert(v.end(), key.extra.begin(), key.extra.end());
    return v;
}

namespace testing {
// Lets tests exercise the 64-bit layout without writing 2 GB.
void SetBigFileThreshold(Long64_t bytes) {
    gBigFileThreshold = bytes;
}
Long64_t BigFileThreshold() {
    return gBigFileThreshold;
}
} // namespace testing

} // namespace rootlite

using rootlite::gBigFileThreshold;
using rootlite::RecordInfo;
using rootlite::RecordKey;

namespace {

// The descriptor OpenOnDescriptor hands to the constructor, -1 otherwise.
int gAdoptedFD = -1;

void makeUUID(unsigned char out[16]) {
    bool ok = false;
    if (FILE *f = std::fopen("/dev/urandom", "rb")) {
        ok = std::fread(out, 1, 16, f) == 16;
        std::fclose(f);
    }
    if (!ok) {
        std::random_device rd;
        for (int i = 0; i < 16; i += 4) {
            const unsigned v = rd();
            std::memcpy(out + i, &v, 4);
        }
    }
    out[6] = static_cast<unsigned char>((out[6] & 0x0F) | 0x40); // version 4
    out[8] = static_cast<unsigned char>((out[8] & 0x3F) | 0x80); // variant 1
}

} // namespace

TFile::TFile(const char *fname, Option_t *option, const char *ftitle, Int_t compress)
    : TDirectoryFile(fname ? fname : "", ftitle ? ftitle : "") {
    fFile = this;
    fSeekDir = fBEGIN;
    SetCompressionSettings(compress);
    std::string opt(option ? option : "");
    std::transform(opt.begin(), opt.end(), opt.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    if (opt == "NEW") opt = "CREATE";
    if (opt != "RECREATE" && opt != "CREATE") {
        Error("TFile::TFile",
              "file %s: rootlite only writes new files (option \"%s\" is not supported)", GetName(),
              option ? option : "");
        MakeZombie();
        return;
    }
    if (!fname || !*fname) {
        Error("TFile::TFile", "file name is empty");
        MakeZombie();
        return;
    }
    fRealName = fname;
    const int flags = O_WRONLY | O_CREAT | (opt == "CREATE" ? O_EXCL : O_TRUNC);
    fD = gAdoptedFD >= 0 ? gAdoptedFD : ::open(fname, flags, 0666);
    gAdoptedFD = -1;
    if (fD < 0) {
        if (opt == "CREATE" && errno == EEXIST)
            Error("TFile::TFile", "file %s already exists", fname);
        else
            SysError("TFile::TFile", "file %s can not be opened for writing", fname);
        MakeZombie();
        return;
    }
    makeUUID(fUUID);
    fOut.reserve(kWriteBehind);
    fDatimeC.Set();
    fDatimeM = fDatimeC;
    fEND = fBEGIN;
    WriteTopDirectory();
    WriteHeader();
    if (fWriteError) {
        ::close(fD);
        fD = -1;
        MakeZombie();
        return;
    }
    gROOT->GetListOfFiles()->Add(this);
    cd();
}

TFile::~TFile() {
    Close();
    if (gROOT) gROOT->GetListOfFiles()->Remove(this);
}

TFile *TFile::OpenOnDescriptor(int fd, const char *fname, const char *ftitle, Int_t compress) {
    if (fd < 0) return nullptr;
    gAdoptedFD = fd;
    TFile *f = Open(fname, "RECREATE", ftitle, compress);
    // Not taken when the name was refused before the file was opened.
    if (gAdoptedFD >= 0) ::close(gAdoptedFD);
    gAdoptedFD = -1;
    return f;
}

TFile *TFile::Open(const char *name, Option_t *option, const char *ftitle, Int_t compress, Int_t) {
    auto *f = new TFile(name, option, ftitle, compress);
    if (f->IsZombie()) {
        delete f;
        return nullptr;
    }
    return f;
}

Bool_t TFile::IsOpen() const {
    return fD >= 0 && !fClosed && !IsZombie();
}

Int_t TFile::GetVersion() const {
    return rootlite::versions::kFileVersion;
}

void TFile::SetCompressionSettings(Int_t settings) {
    if (settings < 0) settings = 1;
    const int algorithm = settings / 100;
    if (algorithm > 1) {
        Warning("TFile::SetCompressionSettings",
                "compression algorithm %d is not available, zlib is used instead", algorithm);
        settings = 100 + settings % 100;
    }
    fCompress = settings;
    fCompressor = rootlite::MakeCompressor(fCompress);
}

int TFile::KeyLength(const RecordKey &key) const {
    return rootlite::KeyHeaderLength(key, key.alwaysBig || fEND > gBigFileThreshold);
}

bool TFile::Flush() {
    if (fOut.empty()) return !fWriteError;
    const bool ok = WriteDirect(fOutStart, fOut.data(), fOut.size());
    fOut.clear();
    return ok;
}

bool TFile::WriteDirect(Long64_t offset, const void *data, size_t len) {
    if (fWriteError || fD < 0) return false;
    const char *p = static_cast<const char *>(data);
    size_t done = 0;
    while (done < len) {
        const ssize_t n = ::pwrite(fD, p + done, len - done, offset + static_cast<Long64_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            SysError("TFile::WriteBuffer",
                     "error writing all requested bytes to file %s, wrote %zu of %zu",
                     fRealName.c_str(), done, len);
            fWriteError = true;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool TFile::WriteAt(Long64_t offset, const void *data, size_t len) {
    // Appends are gathered into one buffer; anything else goes straight to the file.
    constexpr size_t kCap = kWriteBehind;
    if (fWriteError || fD < 0) return false;
    const uint8_t *p = static_cast<const uint8_t *>(data);
    if (!fOut.empty() && offset == fOutStart + static_cast<Long64_t>(fOut.size()) &&
        fOut.size() + len <= kCap) {
        fOut.insert(fOut.end(), p, p + len);
        return true;
    }
    if (!Flush()) return false;
    if (len >= kCap) return WriteDirect(offset, data, len);
    fOutStart = offset;
    fOut.assign(p, p + len);
    return true;
}

bool TFile::WriteRecord(const RecordKey &key, const rootlite::WBuffer &payload, RecordInfo &r) {
    if (!IsOpen() || fWriteError) return false;
    const uint64_t objlen = payload.Length();
    if (!payload.Ok() || objlen > 0x7FFFFFFF) {
        Error("TFile::WriteRecord", "object %s is too large for one record (%llu bytes)",
              key.name.c_str(), static_cast<unsigned long long>(objlen));
        return false;
    }
    r.version = static_cast<Version_t>(rootlite::versions::TKey +
                                       (key.alwaysBig || fEND > gBigFileThreshold ? 1000 : 0));
    r.keylen = static_cast<Short_t>(rootlite::KeyHeaderLength(key, r.version > 1000));
    if (payload.Displacement() != static_cast<uint32_t>(r.keylen)) {
        Error("TFile::WriteRecord", "internal: payload of %s was built for another key length",
              key.name.c_str());
        return false;
    }
    r.seek = fEND;
    r.objlen = static_cast<Int_t>(objlen);
    r.datime = TDatime().Get();
    const Long64_t data = r.seek + r.keylen;

    bool zipped = false;
    uint64_t stored = objlen;
    const bool tryZip =
        key.compress && fCompressor && objlen > 0 && (!key.objectRule || objlen > 256);
    if (tryZip && objlen <= rootlite::kMaxBlock) {
        // One block: compress in memory, then write key and data in order.
        const uint8_t *flat = payload.Contiguous();
        std::vector<uint8_t> copy;
        if (!flat) {
            copy = payload.Flatten();
            flat = copy.data();
        }
        fZipped.clear();
        if (rootlite::CompressBytes(flat, objlen, *fCompressor, fZipped) &&
            fZipped.size() < objlen) {
            zipped = true;
            stored = fZipped.size();
            r.nbytes = static_cast<Int_t>(r.keylen + stored);
            const auto header = rootlite::KeyHeaderBytes(key, r);
            if (!WriteAt(r.seek, header.data(), header.size()) ||
                !WriteAt(data, fZipped.data(), fZipped.size()))
                return false;
        }
    } else if (tryZip) {
        // Several blocks: stream them behind the key, which is written last.
        Long64_t pos = data;
        const bool shrank =
            rootlite::CompressPayload(payload, *fCompressor, [&](const uint8_t *p, size_t n) {
                if (!WriteAt(pos, p, n)) return false;
                pos += static_cast<Long64_t>(n);
                return true;
            });
        if (fWriteError) return false;
        stored = static_cast<uint64_t>(pos - data);
        if (shrank && stored < objlen) {
            zipped = true;
            r.nbytes = static_cast<Int_t>(r.keylen + stored);
            const auto header = rootlite::KeyHeaderBytes(key, r);
            if (!WriteAt(r.seek, header.data(), header.size())) return false;
        }
    }
    if (!zipped) {
        stored = objlen;
        r.nbytes = static_cast<Int_t>(r.keylen + objlen);
        const auto header = rootlite::KeyHeaderBytes(key, r);
        if (!WriteAt(r.seek, header.data(), header.size())) return false;
        Long64_t pos = data;
        payload.Emit([&](const uint8_t *p, size_t n) {
            if (!WriteAt(pos, p, n)) return false;
            pos += static_cast<Long64_t>(n);
            return true;
        });
        if (fWriteError) return false;
    }
    fEND = r.seek + r.nbytes;
    return true;
}

bool TFile::WriteRecord(const RecordKey &key, const uint8_t *payload, size_t len, RecordInfo &r) {
    rootlite::WBuffer b(static_cast<uint32_t>(KeyLength(key)));
    // Referenced, not copied: the buffer only frames the caller's bytes.
    b.Reference(payload, len);
    return WriteRecord(key, b, r);
}

void TFile::AddClasses(const rootlite::WBuffer &payload) {
    for (const TClass *cl : payload.TaggedClasses())
        if (std::find(fClasses.begin(), fClasses.end(), cl) == fClasses.end())
            fClasses.push_back(cl);
}

Int_t TFile::Write(const char *name, Int_t opt, Int_t bufsize) {
    if (!IsWritable()) {
        Warning("TFile::Write", "file %s not opened in write mode", GetName());
        return 0;
    }
    const Int_t nbytes = TDirectoryFile::Write(name, opt, bufsize);
    Flush();
    return nbytes;
}

Int_t TFile::Write(const char *name, Int_t opt, Int_t bufsize) const {
    return const_cast<TFile *>(this)->Write(name, opt, bufsize);
}

void TFile::WriteTopDirectory() {
    RecordKey key;
    key.className = "TFile";
    key.name = GetName();
    key.title = GetTitle();
    key.seekPdir = 0;
    key.compress = false;
    RecordInfo r;
    r.version = rootlite::versions::TKey;
    r.keylen = static_cast<Short_t>(rootlite::KeyHeaderLength(key, false));
    r.seek = fBEGIN;
    const Int_t namePart =
        static_cast<Int_t>(rootlite::StringLength(key.name) + rootlite::StringLength(key.title));
    r.objlen = namePart + 60;
    r.nbytes = r.keylen + r.objlen;
    r.datime = fDatimeC.Get();
    fNbytesName = r.keylen + namePart;
    fNbytesBegin = r.nbytes;

    std::vector<uint8_t> rec = rootlite::KeyHeaderBytes(key, r);
    rootlite::WBuffer part;
    part.String(key.name);
    part.String(key.title);
    const bool big = fSeekDir > gBigFileThreshold || fSeekParent > gBigFileThreshold ||
                     fSeekKeys > gBigFileThreshold;
    part.Version(static_cast<int16_t>(rootlite::versions::TDirectory + (big ? 1000 : 0)));
    part.U32(fDatimeC.Get());
    part.U32(fDatimeM.Get());
    part.I32(fNbytesKeys);
    part.I32(fNbytesName);
    if (big) {
        part.I64(fSeekDir);
        part.I64(fSeekParent);
        part.I64(fSeekKeys);
    } else {
        part.I32(static_cast<int32_t>(fSeekDir));
        part.I32(static_cast<int32_t>(fSeekParent));
        part.I32(static_cast<int32_t>(fSeekKeys));
    }
    part.U16(1);
    part.Bytes(fUUID, 16);
    if (!big)
        for (int i = 0; i < 3; ++i)
            part.I32(0);
    const auto bytes = part.Flatten();
    rec.insert(rec.end(), bytes.begin(), bytes.end());
    WriteAt(fBEGIN, rec.data(), rec.size());
    if (fEND < fBEGIN + r.nbytes) fEND = fBEGIN + r.nbytes;
}

void TFile::WriteHeader() {
    const bool big = fEND > gBigFileThreshold;
    rootlite::WBuffer h;
    h.Bytes("root", 4);
    h.I32(rootlite::versions::kFileVersion + (big ? 1000000 : 0));
    h.I32(static_cast<int32_t>(fBEGIN));
    if (big) {
        h.I64(fEND);
        h.I64(fSeekFree);
    } else {
        h.I32(static_cast<int32_t>(fEND));
        h.I32(static_cast<int32_t>(fSeekFree));
    }
    h.I32(fNbytesFree);
    h.I32(fSeekFree ? static_cast<int32_t>(fGaps.size() + 1) : 0);
    h.I32(fNbytesName);
    h.U8(big ? 8 : 4);
    h.I32(fCompress);
    if (big)
        h.I64(fSeekInfo);
    else
        h.I32(static_cast<int32_t>(fSeekInfo));
    h.I32(fNbytesInfo);
    h.U16(1);
    h.Bytes(fUUID, 16);
    std::vector<uint8_t> bytes = h.Flatten();
    bytes.resize(static_cast<size_t>(fBEGIN), 0);
    WriteAt(0, bytes.data(), bytes.size());
}

void TFile::WriteStreamerInfo() {
    RecordKey key;
    key.className = "TList";
    key.name = "StreamerInfo";
    key.title = "Doubly linked list";
    key.seekPdir = fSeekDir;
    rootlite::WBuffer payload(static_cast<uint32_t>(KeyLength(key)));
    rootlite::WriteStreamerInfoList(payload, rootlite::InfoClosure(fClasses));
    RecordInfo r;
    if (!WriteRecord(key, payload, r)) return;
    fSeekInfo = r.seek;
    fNbytesInfo = r.nbytes;
}

// The key of the records that belong to the directory itself: the keys list and the free
// segments, never compressed.
RecordKey TFile::DirectoryRecordKey() const {
    RecordKey key;
    key.className = "TFile";
    key.name = GetName();
    key.title = GetTitle();
    key.seekPdir = fSeekDir;
    key.compress = false;
    return key;
}

void TFile::WriteKeysList() {
    RecordKey key = DirectoryRecordKey();
    rootlite::WBuffer payload(static_cast<uint32_t>(KeyLength(key)));
    payload.I32(fKeys->GetSize());
    for (TObject *o : *fKeys) {
        const TKey *k = static_cast<const TKey *>(o);
        RecordKey rk;
        rk.className = k->GetClassName();
        rk.name = k->GetName();
        rk.title = k->GetTitle();
        rk.cycle = k->GetCycle();
        rk.seekPdir = k->GetSeekPdir();
        RecordInfo ri;
        ri.seek = k->GetSeekKey();
        ri.nbytes = k->GetNbytes();
        ri.objlen = k->GetObjlen();
        ri.keylen = static_cast<Short_t>(k->GetKeylen());
        ri.version = k->GetVersion();
        ri.datime = k->GetDatime().Get();
        const auto bytes = rootlite::KeyHeaderBytes(rk, ri);
        payload.Bytes(bytes.data(), bytes.size());
    }
    RecordInfo r;
    if (!WriteRecord(key, payload, r)) return;
    fSeekKeys = r.seek;
    fNbytesKeys = r.nbytes;
}

void TFile::WriteFreeSegments() {
    RecordKey key = DirectoryRecordKey();
    std::vector<std::pair<Long64_t, Long64_t>> gaps = fGaps;
    std::sort(gaps.begin(), gaps.end());
    const Long64_t seek = fEND;
    const int keylen = KeyLength(key);
    // The last segment starts at the end of this very record, whose size depends on whether
    // that segment needs the 64-bit form.
    auto segBytes = [](Long64_t last) { return last > gBigFileThreshold ? 18 : 10; };
    Long64_t size = keylen;
    for (auto &g : gaps)
        size += segBytes(g.second);
    Long64_t tailLast = gBigFileThreshold;
    for (int pass = 0; pass < 3; ++pass) {
        const Long64_t end = seek + size + segBytes(tailLast);
        Long64_t want = gBigFileThreshold;
        while (want <= end)
            want += 1000000000LL;
        if (want == tailLast) break;
        tailLast = want;
    }
    const Long64_t finalEnd = seek + size + segBytes(tailLast);
    gaps.emplace_back(finalEnd, tailLast);

    rootlite::WBuffer payload(static_cast<uint32_t>(keylen));
    for (auto &g : gaps) {
        if (g.second > gBigFileThreshold) {
            payload.Version(static_cast<int16_t>(rootlite::versions::TFree + 1000));
            payload.I64(g.first);
            payload.I64(g.second);
        } else {
            payload.Version(rootlite::versions::TFree);
            payload.I32(static_cast<int32_t>(g.first));
            payload.I32(static_cast<int32_t>(g.second));
        }
    }
    RecordInfo r;
    if (!WriteRecord(key, payload, r)) return;
    fSeekFree = r.seek;
    fNbytesFree = r.nbytes;
    fGaps.swap(gaps);
    fGaps.pop_back(); // the tail segment is counted by WriteHeader
}

void TFile::Close(Option_t *) {
    if (fClosed || IsZombie()) return;
    if (fD >= 0) {
        WriteStreamerInfo();
        WriteKeysList();
        WriteFreeSegments();
        fDatimeM.Set();
        WriteTopDirectory();
        WriteHeader();
        Flush();
        if (::close(fD) != 0 && !fWriteError) {
            SysError("TFile::Close", "error closing file %s", fRealName.c_str());
            fWriteError = true;
        }
        fD = -1;
    }
    fClosed = true;
    // As in ROOT, the objects of a closed file's directory go with it.
    DeleteObjects();
    if (gROOT) gROOT->GetListOfFiles()->Remove(this);
    if (gDirectory == this) gROOT->cd();
}

TClass *TFile::Class() {
    static TClass *c = rootlite::UnstreamedClass("TFile", "ROOT file");
    return c;
}
