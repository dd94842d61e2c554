#include "TDirectory.h"

#include "TClass.h"
#include "TError.h"
#include "TROOT.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {
// Directories alive, so that a context never restores a destroyed one.
std::set<const TDirectory *> &liveDirectories() {
    static auto *live = new std::set<const TDirectory *>;
    return *live;
}
} // namespace

TDirectory *&TDirectory::CurrentDirectory() {
    static TDirectory *current = nullptr;
    if (!current) current = gROOT;
    return current;
}

TDirectory::TContext::~TContext() {
    if (liveDirectories().count(fPrevious))
        CurrentDirectory() = fPrevious;
    else
        CurrentDirectory() = gROOT;
}

TDirectory::TDirectory() : fList(new TList) {
    liveDirectories().insert(this);
}

TDirectory::TDirectory(const char *name, const char *title)
    : TNamed(name, title), fList(new TList) {
    liveDirectories().insert(this);
}

TDirectory::~TDirectory() {
    DeleteObjects();
    delete fList;
    fList = nullptr;
    liveDirectories().erase(this);
    if (CurrentDirectory() == this) CurrentDirectory() = nullptr; // back to gROOT on next use
}

Bool_t TDirectory::cd(const char *path) {
    if (path && *path) {
        Error("TDirectory::cd", "paths are not supported: %s", path);
        return kFALSE;
    }
    CurrentDirectory() = this;
    return kTRUE;
}

void TDirectory::Append(TObject *obj, Bool_t replace) {
    if (!obj || !fList) return;
    if (replace && obj->GetName() && *obj->GetName()) {
        if (TObject *old = fList->FindObject(obj->GetName())) {
            if (old != obj) {
                Warning(Form("%s::Append", ClassName()),
                        "Replacing existing %s: %s (Potential memory leak).", obj->ClassName(),
                        obj->GetName());
                fList->Remove(old);
            }
        }
    }
    if (!fList->FindObject(obj)) fList->Add(obj);
}

TObject *TDirectory::Remove(TObject *obj) {
    if (!fList || !obj) return nullptr;
    return fList->Remove(obj);
}

TObject *TDirectory::FindObject(const char *name) const {
    return fList ? fList->FindObject(name) : nullptr;
}

TObject *TDirectory::FindObject(const TObject *obj) const {
    return fList ? fList->FindObject(obj) : nullptr;
}

TObject *TDirectory::Get(const char *namecycle) {
    if (!namecycle) return nullptr;
    std::string name(namecycle);
    const size_t semi = name.find(';');
    if (semi != std::string::npos) name.resize(semi);
    return FindObject(name.c_str());
}

Int_t TDirectory::WriteTObject(const TObject *obj, const char *name, Option_t *, Int_t) {
    Error(Form("%s::WriteTObject", ClassName()),
          "The current directory (%s) is not associated with a file. The object (%s) has not "
          "been written.",
          GetName(),
          name  ? name
          : obj ? obj->GetName()
                : "no name specified");
    return 0;
}

Int_t TDirectory::Write(const char *, Int_t, Int_t) {
    return 0;
}
Int_t TDirectory::Write(const char *, Int_t, Int_t) const {
    return 0;
}
void TDirectory::Close(Option_t *) {
    DeleteObjects();
}
void TDirectory::Clear(Option_t *) {
    DeleteObjects();
}

void TDirectory::ls(Option_t *) const {
    std::printf("%s\t\t%s\n", GetName(), GetTitle());
    if (fList)
        for (TObject *o : *fList)
            std::printf(" OBJ: %s\t%s\t%s\n", o->ClassName(), o->GetName(), o->GetTitle());
    std::fflush(stdout);
}

void TDirectory::RecursiveRemove(TObject *obj) {
    if (fList) fList->RecursiveRemove(obj);
}

void TDirectory::DeleteObjects() {
    if (!fList) return;
    std::vector<TObject *> objs(fList->begin(), fList->end());
    fList->Clear();
    for (TObject *obj : objs) {
        // Objects on the stack stay alive; they only forget this directory.
        obj->RecursiveRemove(this);
        if (obj->IsOnHeap() && obj->TestBit(kNotDeleted)) delete obj;
    }
}
