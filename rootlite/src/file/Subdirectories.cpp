// Subdirectories of a file, read back or made by mkdir, and objects read through their keys.
//
// A subdirectory is a record of class "TDirectory" listed in its mother's keys, whose payload is
// the directory part of record/DirectoryPart.h (fNbytesName = its own key length, fSeekDir
// = its record, fSeekParent = the mother's record). Its objects' keys carry fSeekPdir = its
// fSeekDir; its keys list (class "TDirectory", its name and title) is written when the file is
// closed, and then the directory part is rewritten in place. A subdirectory of an updated file
// gets a new record instead (MoveRecord), so that the old one stays readable until the end.

#include "TClass.h"
#include "TError.h"
#include "TFile.h"
#include "TKey.h"
#include "TROOT.h"
#include "file/FileReader.h"
#include "store/FileWriter.h"
#include "store/Record.h"
#include "io/Buffer.h"
#include "io/ClassDesc.h"
#include "io/ClassVersions.h"
#include "io/ObjectReader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using rootlite::KeyHeader;

TDirectoryFile::TDirectoryFile(const char *name, const char *title, TDirectoryFile *mother)
    : TDirectory(name, title), fKeys(new TList) {
    fKeys->SetOwner(kTRUE);
    fMother = mother;
    fFile = mother->fFile;
    fSeekParent = mother->fSeekDir;
}

TKey *TDirectoryFile::GetKey(const char *name, Short_t cycle) const {
    if (!fKeys || !name) return nullptr;
    for (TObject *o : *fKeys) {
        TKey *k = static_cast<TKey *>(o);
        if (std::strcmp(k->GetName(), name) == 0 && (cycle == 9999 || cycle >= k->GetCycle()))
            return k;
    }
    return nullptr;
}

TKey *TDirectoryFile::KeyRead(const KeyHeader &h) {
    auto *k = new TKey;
    rootlite::KeyRecord::Assign(*k, h);
    if (!h.seekKey) k->fSeekKey = h.at;
    k->fMotherDir = this;
    return k;
}

bool TDirectoryFile::LoadKeys(Long64_t seekKeys, std::string *why) {
    const rootlite::FileReader *r = fFile ? fFile->GetReader() : nullptr;
    if (!r || seekKeys <= 0) return true;
    rootlite::DirectoryHeader d;
    d.seekKeys = seekKeys;
    std::vector<KeyHeader> keys;
    std::string error;
    if (!r->ReadKeys(d, keys, error)) {
        if (why)
            *why = error;
        else
            Error("TDirectoryFile::ReadKeys", "%s: %s", GetName(), error.c_str());
        return false;
    }
    for (const KeyHeader &h : keys) fKeys->Add(KeyRead(h));
    return true;
}

TObject *TDirectoryFile::Get(const char *namecycle) {
    if (!namecycle) return nullptr;
    if (std::strchr(namecycle, '/')) return TDirectory::Get(namecycle);
    std::string name(namecycle);
    Short_t cycle = 9999;
    const size_t semi = name.find(';');
    if (semi != std::string::npos) {
        const char *c = name.c_str() + semi + 1;
        if (*c && *c != '*') cycle = static_cast<Short_t>(std::atoi(c));
        name.resize(semi);
    }
    if (cycle == 9999)
        if (TObject *o = FindObject(name.c_str())) return o;
    TKey *k = GetKey(name.c_str(), cycle);
    return k ? ReadKeyObject(k) : nullptr;
}

TObject *TDirectoryFile::ReadKeyObject(const TKey *key) {
    const rootlite::FileReader *r = fFile ? fFile->GetReader() : nullptr;
    if (!r || fFile->fClosed) {
        Error("TKey::ReadObj", "the file of %s is not open for reading", key->GetName());
        return nullptr;
    }
    KeyHeader h = rootlite::KeyRecord::Header(*key);
    h.at = key->GetSeekKey();
    std::string error;
    const std::string cls = key->GetClassName();
    if (cls == "TDirectory" || cls == "TDirectoryFile") {
        for (TObject *o : *fList)
            if (auto *d = dynamic_cast<TDirectoryFile *>(o))
                if (d->fSeekDir == h.at) return d;
        rootlite::DirectoryHeader dh;
        if (!r->ReadDirectory(h, dh, error)) {
            Error("TKey::ReadObj", "%s", error.c_str());
            return nullptr;
        }
        auto *d = new TDirectoryFile(key->GetName(), key->GetTitle(), this);
        d->fSeekDir = h.at;
        d->fSeekRecord = h.at;
        d->fRecordKeylen = h.keylen;
        d->fRecordObjlen = h.objlen;
        d->fSeekKeys = dh.seekKeys;
        d->fNbytesKeys = dh.nbytesKeys;
        d->fNbytesName = dh.nbytesName;
        d->fDatimeC.Set(dh.datimeC);
        d->fDatimeM.Set(dh.datimeM);
        d->LoadKeys(dh.seekKeys);
        Append(d);
        return d;
    }
    std::vector<uint8_t> payload;
    if (!r->ReadObject(h, payload, error)) {
        Error("TKey::ReadObj", "%s", error.c_str());
        return nullptr;
    }
    rootlite::RBuffer b(payload.data(), payload.size(), static_cast<uint32_t>(h.keylen));
    rootlite::ReadContext ctx(b, fFile->GetStreamerInfos());
    TObject *obj = ctx.ReadKeyObject(cls);
    if (!obj) {
        if (!ctx.Unknown().empty())
            Error("TKey::ReadObj", "Unknown class %s", ctx.Unknown().c_str());
        else
            Error("TKey::ReadObj", "%s;%d (%s) could not be read: %s", key->GetName(), key->GetCycle(),
                  cls.c_str(), b.Error().c_str());
        return nullptr;
    }
    if (rootlite::DirectoryFn add = rootlite::FindDirectoryAutoAdd(obj->IsA())) add(obj, this);
    return obj;
}

TDirectory *TDirectoryFile::mkdir(const char *name, const char *title, Bool_t returnExisting) {
    if (!name || !*name) return nullptr;
    if (!IsWritable()) {
        Error("TDirectoryFile::mkdir", "Directory %s is not writable", GetName());
        return nullptr;
    }
    const char *slash = std::strchr(name, '/');
    const std::string first = slash ? std::string(name, slash) : std::string(name);
    TDirectory *dir = nullptr;
    if (GetKey(first.c_str()) || FindObject(first.c_str())) {
        dir = dynamic_cast<TDirectory *>(Get(first.c_str()));
        if (!dir || (!slash && !returnExisting)) {
            Error("mkdir", "An object with name %s exists already", first.c_str());
            return nullptr;
        }
    } else {
        const char *t = title && *title && !slash ? title : first.c_str();
        auto *d = new TDirectoryFile(first.c_str(), t, this);
        d->fDatimeC.Set();
        d->fDatimeM = d->fDatimeC;
        d->WriteDirectoryRecord(true);
        Append(d);
        dir = d;
    }
    if (slash && !dir->mkdir(slash + 1, "", kTRUE)) return nullptr;
    return dir;
}

void TDirectoryFile::WriteDirectoryRecord(bool atCreation) {
    rootlite::FileWriter *writer = fFile->GetWriter();
    if (!writer) return;
    rootlite::RecordOptions opt;
    opt.compress = false;
    auto *k = new TKey(GetName(), GetTitle(), "TDirectory", 1, fSeekParent);
    if (atCreation) {
        // The record holds its own position, so it is placed before its bytes are made.
        fSeekDir = fFile->GetEND();
        fRecordKeylen = static_cast<Short_t>(writer->KeyLength(*k, opt));
        fNbytesName = fRecordKeylen;
    }
    rootlite::WBuffer part(static_cast<uint32_t>(fRecordKeylen));
    WriteDirectoryPart(part, fFile->fUUID);
    if (!atCreation) {
        // A record this file's writer made: nothing points to it until Close rewrites the
        // header, so it is completed in place.
        delete k;
        const std::vector<uint8_t> bytes = part.Flatten();
        writer->WriteAt(fSeekDir + fRecordKeylen, bytes.data(), bytes.size());
        return;
    }
    if (!writer->WriteRecord(*k, part, opt)) {
        delete k;
        return;
    }
    fSeekRecord = k->GetSeekKey();
    auto *mother = static_cast<TDirectoryFile *>(fMother);
    k->fMotherDir = mother;
    mother->InsertKeyBefore(k, nullptr);
}

void TDirectoryFile::SaveSubdirectories() {
    for (TObject *o : *fList)
        if (auto *d = dynamic_cast<TDirectoryFile *>(o))
            if (d != this && d->fSeekRecord > 0) {
                if (d->fRecordObjlen >= 0) d->MoveRecord();
                d->SaveSubdirectories();
                d->SaveSelf();
            }
}

// A subdirectory read from an updated file gets a record of its own after the file's end;
// the old one, which the file's current keys lists point to, stays as it was until Close has
// put everything else on the disk and rewritten the header (it is free space from then on).
void TDirectoryFile::MoveRecord() {
    auto *mother = static_cast<TDirectoryFile *>(fMother);
    TKey *old = nullptr;
    for (TObject *o : *mother->fKeys)
        if (static_cast<TKey *>(o)->GetSeekKey() == fSeekRecord) old = static_cast<TKey *>(o);
    rootlite::FileWriter *writer = fFile->GetWriter();
    if (!old || !writer) return;
    rootlite::RecordOptions opt;
    opt.compress = false;
    auto *k = new TKey(old->GetName(), old->GetTitle(), old->GetClassName(), old->GetCycle(),
                       mother->fSeekDir);
    const Long64_t seekDir = fSeekDir, seekParent = fSeekParent;
    const Short_t keylen = fRecordKeylen;
    fSeekParent = mother->fSeekDir;
    // The record holds its own position, so it is placed before its bytes are made.
    fSeekDir = fFile->GetEND();
    fRecordKeylen = static_cast<Short_t>(writer->KeyLength(*k, opt));
    fNbytesName = fRecordKeylen;
    rootlite::WBuffer part(static_cast<uint32_t>(fRecordKeylen));
    WriteDirectoryPart(part, fFile->fUUID);
    if (!writer->WriteRecord(*k, part, opt)) {
        delete k;
        fSeekDir = seekDir;
        fSeekParent = seekParent;
        fRecordKeylen = keylen;
        return;
    }
    fSeekRecord = k->GetSeekKey();
    fRecordObjlen = -1;
    k->fMotherDir = mother;
    mother->InsertKeyBefore(k, old);
    mother->DropKey(old);
}

void TDirectoryFile::SaveSelf() {
    if (fMother) fSeekParent = static_cast<TDirectoryFile *>(fMother)->fSeekDir;
    const Long64_t oldKeys = fSeekKeys;
    const Int_t oldBytes = fNbytesKeys;
    fFile->WriteKeysList(*this, TKey(GetName(), GetTitle(), "TDirectory", 1, fSeekDir), fSeekKeys,
                         fNbytesKeys);
    if (oldKeys > 0 && oldKeys != fSeekKeys) fFile->FreeRange(oldKeys, oldKeys + oldBytes - 1);
    fDatimeM.Set();
    WriteDirectoryRecord(false);
}

void TDirectoryFile::ls(Option_t *option) const {
    TROOT::IndentLevel();
    std::printf("%s*\t\t%s\t%s\n", ClassName(), GetName(), GetTitle());
    TROOT::IncreaseDirLevel();
    const std::string opt(option ? option : "");
    const bool memory = opt.compare(0, 2, "-d") != 0;
    const bool disk = opt.compare(0, 2, "-m") != 0;
    if (memory)
        for (TObject *o : *fList) o->ls(option);
    if (disk) {
        const TKey *prev = nullptr;
        std::vector<TObject *> keys(fKeys->begin(), fKeys->end());
        for (size_t i = 0; i < keys.size(); ++i) {
            const TKey *k = static_cast<const TKey *>(keys[i]);
            const bool first = !prev || std::strcmp(prev->GetName(), k->GetName()) != 0;
            const bool backup =
                i + 1 < keys.size() && std::strcmp(keys[i + 1]->GetName(), k->GetName()) == 0;
            if (first && !backup)
                k->ls();
            else
                k->ls(first);
            prev = k;
        }
    }
    TROOT::DecreaseDirLevel();
    std::fflush(stdout);
}
