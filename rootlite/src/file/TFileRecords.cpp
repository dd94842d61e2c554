// Writing a ROOT file: the file's own records.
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
// this order, then rewrites the directory part and the header (for an updated file, both in
// one write once the rest is on the disk: TFile::CommitUpdate).

#include "TFile.h"

#include "TKey.h"
#include "store/BigFileThreshold.h"
#include "store/FileWriter.h"
#include "store/Record.h"
#include "file/StreamerInfo.h"
#include "io/Buffer.h"
#include "io/ClassDesc.h"
#include "io/ClassVersions.h"
#include "io/InfoOrder.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

using rootlite::gBigFileThreshold;
using rootlite::KeyRecord;
using rootlite::RecordOptions;

// An updated file keeps its top record as written (the name it was made under may not be the
// name it was opened by); CommitUpdate rewrites only its directory part.
void TFile::WriteTopDirectory() {
    TKey key(GetName(), GetTitle(), "TFile", 1, 0);
    const auto keylen = static_cast<Short_t>(rootlite::KeyHeaderLength(key, 0, false));
    const Int_t namePart = static_cast<Int_t>(rootlite::StringBytes(std::strlen(GetName())) +
                                              rootlite::StringBytes(std::strlen(GetTitle())));
    KeyRecord::Place(key, rootlite::versions::TKey, keylen, fBEGIN, namePart + 60,
                     fDatimeC.Get());
    KeyRecord::SetNbytes(key, keylen + namePart + 60);
    fNbytesName = keylen + namePart;
    fNbytesBegin = key.GetNbytes();

    rootlite::WBuffer part;
    rootlite::WriteKeyHeader(part, key);
    part.String(GetName(), std::strlen(GetName()));
    part.String(GetTitle(), std::strlen(GetTitle()));
    WriteDirectoryPart(part, fUUID);
    const auto bytes = part.Flatten();
    fWriter->WriteAt(fBEGIN, bytes.data(), bytes.size());
    if (fEND < fBEGIN + key.GetNbytes()) fEND = fBEGIN + key.GetNbytes();
}

// Version 5 (1005 when a seek needs 64 bits), the dates, the keys list's size, fNbytesName,
// the three seeks, the UUID, and padding to 60 bytes in the 32-bit form.
void TDirectoryFile::WriteDirectoryPart(rootlite::WBuffer &part, const unsigned char uuid[16]) const {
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
    part.Bytes(uuid, 16);
    if (!big)
        for (int i = 0; i < 3; ++i)
            part.I32(0);
}

void TFile::WriteHeader() {
    const std::vector<uint8_t> bytes = HeaderBytes();
    fWriter->WriteAt(0, bytes.data(), bytes.size());
}

std::vector<uint8_t> TFile::HeaderBytes() const {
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
    h.I32(fFileCompress >= 0 ? fFileCompress : fCompress);
    if (big)
        h.I64(fSeekInfo);
    else
        h.I32(static_cast<int32_t>(fSeekInfo));
    h.I32(fNbytesInfo);
    h.U16(1);
    h.Bytes(fUUID, 16);
    std::vector<uint8_t> bytes = h.Flatten();
    bytes.resize(static_cast<size_t>(fBEGIN), 0);
    return bytes;
}

void TFile::WriteStreamerInfo() {
    TKey key("StreamerInfo", "Doubly linked list", "TList", 1, fSeekDir);
    const RecordOptions opt;
    rootlite::WBuffer payload(static_cast<uint32_t>(fWriter->KeyLength(key, opt)));
    std::vector<const TClass *> classes = fKeptInfos;
    std::vector<const TClass *> needed = rootlite::InfoClosure(fClasses);
    if (fInfoOrder) needed = fInfoOrder->Sort(needed);
    for (const TClass *cl : needed) {
        bool kept = false;
        for (const TClass *k : fKeptInfos)
            kept = kept || (std::strcmp(k->GetName(), cl->GetName()) == 0 &&
                            k->GetClassVersion() == cl->GetClassVersion());
        if (!kept) classes.push_back(cl);
    }
    rootlite::WriteStreamerInfoList(payload, classes);
    if (!fWriter->WriteRecord(key, payload, opt)) return;
    fSeekInfo = key.GetSeekKey();
    fNbytesInfo = key.GetNbytes();
}

// The key of the records that belong to the directory itself: the keys list and the free
// segments (never compressed).
TKey TFile::DirectoryRecordKey() const {
    return TKey(GetName(), GetTitle(), "TFile", 1, fSeekDir);
}

void TFile::WriteKeysList() {
    WriteKeysList(*this, DirectoryRecordKey(), fSeekKeys, fNbytesKeys);
}

void TFile::WriteKeysList(const TDirectoryFile &dir, TKey key, Long64_t &seekKeys,
                          Int_t &nbytesKeys) {
    RecordOptions opt;
    opt.compress = false;
    rootlite::WBuffer payload(static_cast<uint32_t>(fWriter->KeyLength(key, opt)));
    payload.I32(dir.fKeys->GetSize());
    for (TObject *o : *dir.fKeys)
        rootlite::WriteKeyHeader(payload, *static_cast<const TKey *>(o));
    if (!fWriter->WriteRecord(key, payload, opt)) return;
    seekKeys = key.GetSeekKey();
    nbytesKeys = key.GetNbytes();
}

void TFile::WriteFreeSegments() {
    TKey key = DirectoryRecordKey();
    RecordOptions opt;
    opt.compress = false;
    std::vector<std::pair<Long64_t, Long64_t>> gaps = fGaps;
    std::sort(gaps.begin(), gaps.end());
    const Long64_t seek = fEND;
    const int keylen = fWriter->KeyLength(key, opt);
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
    if (!fWriter->WriteRecord(key, payload, opt)) return;
    fSeekFree = key.GetSeekKey();
    fNbytesFree = key.GetNbytes();
    fGaps.swap(gaps);
    fGaps.pop_back(); // the tail segment is counted by WriteHeader
}
