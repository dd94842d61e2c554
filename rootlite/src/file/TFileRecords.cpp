// Writing a ROOT file: the file's own records.
//
// The file header at offset 0 (record/FileHeader.h) is written at creation and rewritten by
// Close(). The top-directory record at 100: key ("TFile", file name and title), the name and
// title again, then the directory part (record/DirectoryPart.h).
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
#include "record/DirectoryPart.h"
#include "record/FileHeader.h"
#include "record/FreeSegment.h"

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
    const Int_t objlen = namePart + rootlite::DirectoryHeader::kLength;
    KeyRecord::Place(key, rootlite::versions::TKey, keylen, fBEGIN, objlen, fDatimeC.Get());
    KeyRecord::SetNbytes(key, keylen + objlen);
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

// In the 64-bit form when a seek needs it.
void TDirectoryFile::WriteDirectoryPart(rootlite::WBuffer &part, const unsigned char uuid[16]) const {
    rootlite::DirectoryHeader d;
    d.datimeC = fDatimeC.Get();
    d.datimeM = fDatimeM.Get();
    d.nbytesKeys = fNbytesKeys;
    d.nbytesName = fNbytesName;
    d.seekDir = fSeekDir;
    d.seekParent = fSeekParent;
    d.seekKeys = fSeekKeys;
    d.Write(part, fSeekDir > gBigFileThreshold || fSeekParent > gBigFileThreshold ||
                      fSeekKeys > gBigFileThreshold,
            uuid);
}

void TFile::WriteHeader() {
    const std::vector<uint8_t> bytes = HeaderBytes();
    fWriter->WriteAt(0, bytes.data(), bytes.size());
}

std::vector<uint8_t> TFile::HeaderBytes() const {
    rootlite::FileHeader h;
    h.big = fEND > gBigFileThreshold;
    h.version = rootlite::versions::kFileVersion;
    h.begin = fBEGIN;
    h.end = fEND;
    h.seekFree = fSeekFree;
    h.nbytesFree = fNbytesFree;
    h.nfree = fSeekFree ? static_cast<Int_t>(fGaps.size() + 1) : 0;
    h.nbytesName = fNbytesName;
    h.units = h.big ? 8 : 4;
    h.compress = fFileCompress >= 0 ? fFileCompress : fCompress;
    h.seekInfo = fSeekInfo;
    h.nbytesInfo = fNbytesInfo;
    h.uuid[1] = 1; // the UUID's version
    std::memcpy(h.uuid + 2, fUUID, 16);
    return h.Write();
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
    auto segBytes = [](Long64_t last) { return rootlite::FreeSegment::Length(last > gBigFileThreshold); };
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
    for (auto &g : gaps)
        rootlite::FreeSegment{g.first, g.second}.Write(payload, g.second > gBigFileThreshold);
    if (!fWriter->WriteRecord(key, payload, opt)) return;
    fSeekFree = key.GetSeekKey();
    fNbytesFree = key.GetNbytes();
    fGaps.swap(gaps);
    fGaps.pop_back(); // the tail segment is counted by WriteHeader
}
