// Files opened for reading ("READ") or for adding objects ("UPDATE"), and their keys.

#include "TClass.h"
#include "TError.h"
#include "TFile.h"
#include "TKey.h"
#include "TROOT.h"
#include "file/FileReader.h"
#include "io/ClassDesc.h"
#include "io/RBuffer.h"
#include "io/ObjectReader.h"
#include "io/StreamerInfoReader.h"
#include "record/FreeSegment.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using rootlite::FileReader;

bool TFile::OpenForReading(const char *fname, bool update) {
    if (!fname || !*fname) {
        Error("TFile::TFile", "file name is empty");
        return false;
    }
    fRealName = fname;
    struct stat st;
    if (::stat(fname, &st) != 0) {
        Error("TFile::TFile", "file %s does not exist", fname);
        return false;
    }
    auto reader = std::make_unique<FileReader>();
    std::string error;
    if (!reader->Open(fname, error)) {
        if (error == "not a ROOT file" || error == "file too short for a ROOT file")
            Error("TFile::Init", "%s not a ROOT file", fname);
        else
            Error("TFile::Init", "%s: %s", fname, error.c_str());
        return false;
    }
    const rootlite::FileHeader &h = reader->Header();
    const rootlite::DirectoryHeader &top = reader->Top();
    fCompress = h.compress;
    fBEGIN = h.begin;
    fEND = reader->WasClosed() ? h.end : reader->Size();
    fSeekFree = h.seekFree;
    fNbytesFree = h.nbytesFree;
    fSeekInfo = h.seekInfo;
    fNbytesInfo = h.nbytesInfo;
    std::memcpy(fUUID, h.uuid + 2, 16);
    fSeekDir = h.begin;
    fSeekParent = 0;
    fSeekKeys = top.seekKeys;
    fNbytesKeys = top.nbytesKeys;
    fNbytesName = top.nbytesName;
    fDatimeC.Set(top.datimeC);
    fDatimeM.Set(top.datimeM);
    SetTitle(reader->TopKey().title.c_str());

    fInfos = std::make_unique<rootlite::FileStreamerInfos>();
    rootlite::KeyHeader info;
    std::vector<uint8_t> payload;
    std::string infoError;
    if (fSeekInfo > 0 && reader->ReadKey(fSeekInfo, info, error) &&
        reader->ReadObject(info, payload, error)) {
        if (!fInfos->Parse(payload.data(), payload.size(), static_cast<uint32_t>(info.keylen),
                           error))
            infoError = error;
    } else if (reader->WasClosed() && fSeekInfo > 0) {
        infoError = "no StreamerInfo record (" + error + ")";
    }
    fReader = std::move(reader);
    // Updating such a file would lose the descriptions of its objects.
    if (update && !infoError.empty()) {
        Error("TFile::TFile", "file %s can not be updated: its StreamerInfo cannot be read (%s)",
              fname, infoError.c_str());
        return false;
    }
    if (!infoError.empty())
        Warning("TFile::ReadStreamerInfo", "%s: %s", fname, infoError.c_str());

    if (!fReader->WasClosed()) {
        if (!RecoverKeys(nullptr)) return false;
    } else if (!LoadKeys(fSeekKeys, &error)) {
        if (update) {
            Error("TFile::TFile", "file %s can not be updated: its keys list cannot be read (%s)",
                  fname, error.c_str());
            return false;
        }
        // As for a keys list past the end: the records themselves say what the file holds.
        if (!RecoverKeys(error.c_str())) return false;
    }
    if (!update) {
        fReadOnly = true;
        return true;
    }
    return OpenForUpdate();
}

// The keys of a file whose writer never closed it, or whose keys list cannot be read (why),
// found by walking its records.
bool TFile::RecoverKeys(const char *why) {
    const char *fname = fRealName.c_str();
    if (why)
        Warning("TFile::Init", "file %s: its keys list cannot be read (%s), trying to recover",
                fname, why);
    else
        Warning("TFile::Init", "file %s probably not closed, trying to recover", fname);
    const std::vector<rootlite::KeyHeader> keys = fReader->Recover();
    if (keys.empty()) {
        Error("TFile::Init", "file %s has no keys that could be recovered", fname);
        fReader.reset();
        return false;
    }
    for (const rootlite::KeyHeader &k : keys) {
        TKey *key = KeyRead(k);
        // Newer cycles first, as in a keys list.
        InsertKeyBefore(key, FindKey(k.name.c_str()));
    }
    Warning("TFile::Init", "successfully recovered %d keys", fKeys->GetSize());
    return true;
}

// Prints the file's own line and then, one level deeper, the listing of its top directory, which
// starts with a line of its own.
void TFile::ls(Option_t *option) const {
    TROOT::IndentLevel();
    std::printf("%s**\t\t%s\t%s\n", ClassName(), GetName(), GetTitle());
    TROOT::IncreaseDirLevel();
    TDirectoryFile::ls(option);
    TROOT::DecreaseDirLevel();
    std::fflush(stdout);
}

// --- keys -------------------------------------------------------------------------------------

TObject *TKey::ReadObj() {
    // The directory does the reading because it knows the file and keeps the list of loaded
    // subdirectories. A key without a directory gives null.
    return fMotherDir ? fMotherDir->ReadKeyObject(this) : nullptr;
}

TDirectory *TKey::GetMotherDir() const {
    return fMotherDir;
}

void TKey::ls(Option_t *) const {
    TROOT::IndentLevel();
    std::printf("KEY: %s\t%s;%d\t%s\n", GetClassName(), GetName(), GetCycle(), GetTitle());
    std::fflush(stdout);
}

// Used by TDirectoryFile::ls when a name has several cycles; a single cycle is printed by the
// other overload without a mark.
void TKey::ls(Bool_t current) const {
    TROOT::IndentLevel();
    std::printf("KEY: %s\t%s;%d\t%s%s\n", GetClassName(), GetName(), GetCycle(), GetTitle(),
                current ? " [current cycle]" : " [backup cycle]");
    std::fflush(stdout);
}

// New records go after the file's end; the old keys list, StreamerInfo and free-segments
// records become free space once Close has written their successors, and the file keeps the
// descriptions of every class it held.
bool TFile::OpenForUpdate() {
    const char *fname = fRealName.c_str();
    if (!fReader->WasClosed()) {
        Error("TFile::TFile", "file %s was not closed properly; it is not opened for update",
              fname);
        return false;
    }
    // Checked before the file is opened for writing, so a refused file stays as it was.
    const rootlite::KeyHeader &top = fReader->TopKey();
    if (fNbytesName <= 0 || fNbytesName + rootlite::DirectoryHeader::kLength > top.nbytes) {
        Error("TFile::TFile", "file %s can not be updated: its top directory record is too short",
              fname);
        return false;
    }
    for (const rootlite::FileClassInfo &info : fInfos->All()) {
        std::string why;
        if (TClass *cl = rootlite::ClassFromFileInfo(info, why, fInfos->Rules())) {
            fKeptInfos.push_back(cl);
            continue;
        }
        Error("TFile::TFile", "file %s can not be updated: the description of class %s cannot be kept (%s)",
              fname, info.name.c_str(), why.c_str());
        return false;
    }
    fD = ::open(fname, O_WRONLY | O_CLOEXEC);
    if (fD < 0) {
        SysError("TFile::TFile", "file %s can not be opened for writing", fname);
        return false;
    }
    const rootlite::FileHeader &h = fReader->Header();
    std::string error;
    rootlite::KeyHeader freeKey;
    std::vector<uint8_t> payload;
    // Nothing the file holds is written over, not even bytes after its end (an update that
    // died before its header was rewritten left them): until Close rewrites the header, the
    // file on disk is the old one, whenever the writing stops.
    fEND = std::max(h.end, fReader->Size());
    if (h.seekFree > 0 && fReader->ReadKey(h.seekFree, freeKey, error) &&
        fReader->ReadObject(freeKey, payload, error)) {
        rootlite::RBuffer b(payload.data(), payload.size());
        rootlite::FreeSegment seg;
        while (seg.Read(b))
            if (seg.first < h.end) FreeRange(seg.first, std::min(seg.last, h.end - 1));
        FreeRange(h.seekFree, h.seekFree + freeKey.nbytes - 1);
    }
    if (fSeekKeys > 0) FreeRange(fSeekKeys, fSeekKeys + fNbytesKeys - 1);
    if (fSeekInfo > 0) FreeRange(fSeekInfo, fSeekInfo + fNbytesInfo - 1);
    fNbytesBegin = top.nbytes;
    // Added records are compressed by rootlite's compressor at the file's level; the header
    // keeps the file's own setting.
    const Int_t level = h.compress < 0 ? 1 : h.compress % 100;
    SetCompressionSettings(h.compress / 100 > 1 ? 100 + level : h.compress);
    fFileCompress = h.compress;
    StartWriter();
    return true;
}
