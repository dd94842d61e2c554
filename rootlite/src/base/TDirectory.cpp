/*
 * Keeps an in-memory tree of named objects: a directory lists its objects, subdirectories among
 * them, and fMother leads back up. Paths are resolved one component at a time, with GetDirectory
 * and Get calling each other until a plain name is looked up in fList. One process-wide pointer
 * holds the current directory and falls back to gROOT when null. Emptying or destroying a
 * directory deletes its heap objects.
 */
#include "TDirectory.h"

#include "TClass.h"
#include "TError.h"
#include "TROOT.h"
#include "TList.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {
// Directories alive, so that a context never restores a destroyed one.
std::set<const TDirectory *> &liveDirectories() {
    // Allocated once and never freed, so directories destroyed during program exit can still
    // unregister.
    static auto *live = new std::set<const TDirectory *>;
    return *live;
}
} // namespace

TDirectory *&TDirectory::CurrentDirectory() {
    static TDirectory *current = nullptr;
    // Null means not chosen yet, or that the current directory was destroyed.
    if (!current) current = gROOT;
    return current;
}

TDirectory::TContext::~TContext() {
    // Only the pointer value is looked up, so a destroyed fPrevious is not dereferenced.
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
    // The contents go first, while fList still exists, because their destructors can call back
    // into RecursiveRemove.
    DeleteObjects();
    delete fList;
    fList = nullptr;
    liveDirectories().erase(this);
    if (CurrentDirectory() == this) CurrentDirectory() = nullptr; // back to gROOT on next use
}

Bool_t TDirectory::cd(const char *path) {
    TDirectory *target = this;
    // A null or empty path selects this directory itself; a failed lookup leaves the current
    // directory unchanged.
    if (path && *path) {
        target = GetDirectory(path);
        if (!target) {
            Error("TDirectory::cd", "Unknown directory %s", path);
            return kFALSE;
        }
    }
    CurrentDirectory() = target;
    return kTRUE;
}

namespace {
bool holds(const TList *list, const TObject *obj, int depth) {
    // The depth limit ends the descent even when directories contain one another.
    if (!list || depth > 64) return false;
    for (TObject *o : *list) {
        if (o == obj) return true;
        if (auto *d = dynamic_cast<TDirectory *>(o))
            if (holds(d->GetList(), obj, depth + 1)) return true;
    }
    return false;
}
} // namespace

// Deletes obj only if neither the tree this directory belongs to nor gROOT's tree lists it, since
// a listed object can still be reached from there.
void TDirectory::DeleteUnlessHeld(TObject *obj) {
    if (obj && !holds(GetTopDirectory()->GetList(), obj, 0) && !holds(gROOT->GetList(), obj, 0))
        delete obj;
}

TDirectory *TDirectory::GetTopDirectory() {
    TDirectory *d = this;
    while (d->fMother) d = d->fMother;
    return d;
}

TDirectory *TDirectory::GetDirectory(const char *path) {
    if (!path) return nullptr;
    std::string p(path);
    if (p.empty()) return this;
    // A leading slash restarts at the top: "/a/b" asks the top directory for "a/b".
    if (p[0] == '/') return GetTopDirectory()->GetDirectory(p.c_str() + 1);
    const size_t slash = p.find('/');
    const std::string first = p.substr(0, slash);
    const std::string rest = slash == std::string::npos ? "" : p.substr(slash + 1);
    TDirectory *next = nullptr;
    if (first == "." || first.empty())
        next = this;
    else if (first == "..")
        next = fMother ? fMother : this;
    else
        next = dynamic_cast<TDirectory *>(Get(first.c_str()));
    if (!next) return nullptr;
    // For "a/../b", this directory finds a, and a resolves "../b" by stepping to its mother, which
    // looks up b.
    return rest.empty() ? next : next->GetDirectory(rest.c_str());
}

TDirectory *TDirectory::mkdir(const char *name, const char *title, Bool_t returnExisting) {
    if (!name || !*name) return nullptr;
    const char *slash = std::strchr(name, '/');
    const std::string first = slash ? std::string(name, slash) : std::string(name);
    TDirectory *dir = nullptr;
    if (TObject *o = FindObject(first.c_str())) {
        dir = dynamic_cast<TDirectory *>(o);
        // An existing directory is accepted as an intermediate component, but as the last one only
        // with returnExisting; an object of another kind under that name is an error.
        if (!dir || (!slash && !returnExisting)) {
            Error("mkdir", "An object with name %s exists already", first.c_str());
            return nullptr;
        }
    } else {
        dir = new TDirectory(first.c_str(), title && *title && !slash ? title : first.c_str());
        dir->fMother = this;
        Append(dir);
    }
    // The remaining path is made with returnExisting set, and the caller gets the first component:
    // mkdir("a/b") returns a, not b.
    if (slash && !dir->mkdir(slash + 1, title, kTRUE)) return nullptr;
    return dir;
}

void TDirectory::Append(TObject *obj, Bool_t replace) {
    if (!obj || !fList) return;
    if (replace && obj->GetName() && *obj->GetName()) {
        if (TObject *old = fList->FindObject(obj->GetName())) {
            if (old != obj) {
                Warning(Form("%s::Append", ClassName()),
                        "Replacing existing %s: %s (Potential memory leak).", obj->ClassName(),
                        obj->GetName());
                // The replaced object is only unlisted, not deleted.
                fList->Remove(old);
            }
        }
    }
    // This check is by pointer, so appending an object twice lists it once, while different
    // objects may share a name when replace is off.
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
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) {
        TDirectory *dir = GetDirectory(name.substr(0, slash).c_str());
        // The original string is passed on so the cycle survives until the last step: "d/h;2"
        // looks up d, which gets "h;2" and searches for "h".
        return dir ? dir->Get(namecycle + slash + 1) : nullptr;
    }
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

void TDirectory::ls(Option_t *option) const {
    TROOT::IndentLevel();
    std::printf("%s*\t\t%s\t%s\n", ClassName(), GetName(), GetTitle());
    TROOT::IncreaseDirLevel();
    if (fList)
        for (TObject *o : *fList)
            o->ls(option);
    TROOT::DecreaseDirLevel();
    std::fflush(stdout);
}

void TDirectory::RecursiveRemove(TObject *obj) {
    if (fList) fList->RecursiveRemove(obj);
}

void TDirectory::DeleteObjects() {
    if (!fList) return;
    std::vector<TObject *> objs(fList->begin(), fList->end());
    // The list is emptied before anything is deleted, and the loop walks the copy, so destructors
    // that call back into this directory cannot disturb the iteration.
    fList->Clear();
    for (TObject *obj : objs) {
        // Objects on the stack stay alive; they only forget this directory.
        obj->RecursiveRemove(this);
        if (obj->IsOnHeap() && obj->TestBit(kNotDeleted)) delete obj;
    }
}
