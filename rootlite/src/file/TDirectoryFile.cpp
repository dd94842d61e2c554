#include "TDirectoryFile.h"

#include "TClass.h"
#include "TError.h"
#include "TFile.h"
#include "TKey.h"
#include "store/FileWriter.h"
#include "store/Record.h"
#include "io/Buffer.h"
#include "io/ClassDesc.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

TDirectoryFile::TDirectoryFile(const char *name, const char *title)
    : TDirectory(name, title), fKeys(new TList) {
    fKeys->SetOwner(kTRUE);
}

TDirectoryFile::~TDirectoryFile() {
    delete fKeys;
    fKeys = nullptr;
}

Bool_t TDirectoryFile::IsWritable() const {
    return fFile && fFile->IsOpen();
}

TKey *TDirectoryFile::FindKey(const char *name) const {
    if (!fKeys || !name) return nullptr;
    for (TObject *o : *fKeys)
        if (std::strcmp(o->GetName(), name) == 0) return static_cast<TKey *>(o);
    return nullptr;
}

Int_t TDirectoryFile::WriteTObject(const TObject *obj, const char *name, Option_t *option, Int_t) {
    if (!obj) return 0;
    rootlite::FileWriter *writer = fFile ? fFile->GetWriter() : nullptr;
    if (!IsWritable() || !writer) {
        Error("TDirectoryFile::WriteTObject", "Directory %s is not writable", GetName());
        return 0;
    }
    // Baskets still being compressed change their trees' bookkeeping when they reach the file.
    writer->DrainRecords();
    std::string opt(option ? option : "");
    std::transform(opt.begin(), opt.end(), opt.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    const bool overwrite = opt.find("overwrite") != std::string::npos;
    const bool writeDelete = opt.find("writedelete") != std::string::npos;

    // A class rootlite cannot stream would give a record no reader can decode.
    const rootlite::ClassDesc &desc = obj->IsA()->Desc();
    if (!desc.writesInfo && !desc.custom && obj->IsA() != TObject::Class()) {
        Error("TDirectoryFile::WriteTObject", "objects of class %s cannot be written; %s not written",
              obj->ClassName(), obj->GetName());
        return 0;
    }
    std::string keyName = name && *name ? name : obj->GetName();
    std::string title = obj->GetTitle();
    if (title.size() > 32000) title.resize(32000); // ROOT's limit for key titles

    TKey *first = FindKey(keyName.c_str());
    if (overwrite && first) {
        // Replaces the newest cycle: its record becomes free space.
        DropKey(first);
        first = FindKey(keyName.c_str());
    }
    const auto cycle = static_cast<Short_t>(first ? first->GetCycle() + 1 : 1);
    auto *k = new TKey(keyName.c_str(), title.c_str(), obj->ClassName(), cycle, fSeekDir);

    const rootlite::RecordOptions record;
    rootlite::WBuffer payload(static_cast<uint32_t>(writer->KeyLength(*k, record)));
    TClass *cl = obj->IsA();
    rootlite::StreamObject(payload, *cl, dynamic_cast<const void *>(obj));
    if (!payload.Ok()) {
        Error("TDirectoryFile::WriteTObject", "cannot serialise %s (%s): object too large",
              k->GetName(), k->GetClassName());
        delete k;
        return 0;
    }
    if (!writer->WriteRecord(*k, payload, record)) {
        delete k;
        return 0;
    }
    fFile->AddClasses(payload);
    // On disk at once, as with ROOT: a writer that dies later leaves a file whose written
    // objects can be recovered.
    writer->Flush();

    // The newest cycle goes in front of the older ones, so a bare name finds it first.
    InsertKeyBefore(k, first);
    if (writeDelete && first) DropKey(first);
    fDatimeM.Set();
    return k->GetNbytes();
}

void TDirectoryFile::InsertKeyBefore(TKey *k, TKey *before) {
    std::vector<TObject *> keys(fKeys->begin(), fKeys->end());
    keys.insert(std::find(keys.begin(), keys.end(), static_cast<TObject *>(before)), k);
    const bool owner = fKeys->IsOwner();
    fKeys->SetOwner(kFALSE);
    fKeys->Clear();
    for (TObject *o : keys)
        fKeys->Add(o);
    fKeys->SetOwner(owner);
}

void TDirectoryFile::DropKey(TKey *k) {
    fFile->FreeRange(k->GetSeekKey(), k->GetSeekKey() + k->GetNbytes() - 1);
    fKeys->Remove(k);
    delete k;
}

Int_t TDirectoryFile::Write(const char *, Int_t opt, Int_t bufsize) {
    if (!IsWritable()) return 0;
    TContext ctx(this);
    Int_t nbytes = 0;
    // Snapshot: writing may not add objects, but be safe against it.
    std::vector<TObject *> objs(fList->begin(), fList->end());
    for (TObject *obj : objs)
        nbytes += obj->Write(nullptr, opt, bufsize);
    return nbytes;
}

Int_t TDirectoryFile::Write(const char *name, Int_t opt, Int_t bufsize) const {
    return const_cast<TDirectoryFile *>(this)->Write(name, opt, bufsize);
}

TClass *TDirectoryFile::Class() {
    static TClass *c =
        rootlite::UnstreamedClass("TDirectoryFile", "Describe directory structure on disk");
    return c;
}
