#include "TCollection.h"

#include "TClass.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

const char *TCollection::GetName() const {
    if (fName.Length() > 0) return fName.Data();
    return ClassName();
}

TObject *TCollection::FindObject(const char *name) const {
    if (!name) return nullptr;
    for (TObject *obj : *this)
        if (std::strcmp(obj->GetName(), name) == 0) return obj;
    return nullptr;
}

TObject *TCollection::FindObject(const TObject *obj) const {
    for (TObject *o : *this)
        if (o == obj) return o;
    return nullptr;
}

void TCollection::Clear(Option_t *) {
    if (fOwner) {
        Delete();
        return;
    }
    RemoveAllNoDelete();
}

void TCollection::Delete(Option_t *) {
    // Detach first: a deleted element may try to remove itself from this collection.
    std::vector<TObject *> objs(begin(), end());
    RemoveAllNoDelete();
    for (TObject *obj : objs)
        if (obj && obj->IsOnHeap() && obj->TestBit(kNotDeleted)) delete obj;
}

void TCollection::RecursiveRemove(TObject *obj) {
    if (!obj) return;
    while (FindObject(obj))
        Remove(obj);
}

void TCollection::Print(Option_t *) const {
    std::printf("Collection name='%s', class='%s', size=%d\n", GetName(), ClassName(),
                GetEntries());
    for (TObject *obj : *this)
        obj->Print();
    std::fflush(stdout);
}

// ---------------------------------------------------------------------------------------------

TList::~TList() {
    Clear();
}

void TList::AddFirst(TObject *obj) {
    if (!obj) return;
    fObjs.insert(fObjs.begin(), obj);
    fOptions.insert(fOptions.begin(), TString());
    fSize = static_cast<Int_t>(fObjs.size());
}

void TList::AddLast(TObject *obj, Option_t *option) {
    if (!obj) return;
    fObjs.push_back(obj);
    fOptions.emplace_back(option ? option : "");
    fSize = static_cast<Int_t>(fObjs.size());
}

TObject *TList::Remove(TObject *obj) {
    auto it = std::find(fObjs.begin(), fObjs.end(), obj);
    if (it == fObjs.end()) return nullptr;
    fOptions.erase(fOptions.begin() + (it - fObjs.begin()));
    fObjs.erase(it);
    fSize = static_cast<Int_t>(fObjs.size());
    return obj;
}

TObject *TList::At(Int_t idx) const {
    if (idx < 0 || idx >= static_cast<Int_t>(fObjs.size())) return nullptr;
    return fObjs[idx];
}

Int_t TList::IndexOf(const TObject *obj) const {
    auto it = std::find(fObjs.begin(), fObjs.end(), obj);
    return it == fObjs.end() ? -1 : static_cast<Int_t>(it - fObjs.begin());
}

const char *TList::GetOption(Int_t idx) const {
    if (idx < 0 || idx >= static_cast<Int_t>(fOptions.size())) return "";
    return fOptions[idx].Data();
}

void TList::RemoveAllNoDelete() {
    fObjs.clear();
    fOptions.clear();
    fSize = 0;
}

// ---------------------------------------------------------------------------------------------

TObjArray::TObjArray(Int_t capacity, Int_t lowerBound) : fLowerBound(lowerBound) {
    fCont.reserve(capacity > 0 ? capacity : 0);
}

TObjArray::~TObjArray() {
    Clear();
}

void TObjArray::AddLast(TObject *obj) {
    fCont.push_back(obj);
    fSize = static_cast<Int_t>(fCont.size());
}

void TObjArray::AddAt(TObject *obj, Int_t idx) {
    const Int_t slot = idx - fLowerBound;
    if (slot < 0) return;
    if (slot >= static_cast<Int_t>(fCont.size())) fCont.resize(slot + 1, nullptr);
    fCont[slot] = obj;
    while (!fCont.empty() && !fCont.back())
        fCont.pop_back();
    fSize = static_cast<Int_t>(fCont.size());
}

TObject *TObjArray::Remove(TObject *obj) {
    auto it = std::find(fCont.begin(), fCont.end(), obj);
    if (!obj || it == fCont.end()) return nullptr;
    *it = nullptr;
    while (!fCont.empty() && !fCont.back())
        fCont.pop_back();
    fSize = static_cast<Int_t>(fCont.size());
    return obj;
}

TObject *TObjArray::At(Int_t idx) const {
    const Int_t slot = idx - fLowerBound;
    if (slot < 0 || slot >= static_cast<Int_t>(fCont.size())) return nullptr;
    return fCont[slot];
}

Int_t TObjArray::GetEntries() const {
    return static_cast<Int_t>(
        std::count_if(fCont.begin(), fCont.end(), [](TObject *o) { return o; }));
}

void TObjArray::RemoveAllNoDelete() {
    fCont.clear();
    fSize = 0;
}

// ---------------------------------------------------------------------------------------------

TObject *TIter::Next() {
    if (!fCol) return nullptr;
    while (fIdx < fCol->Slots()) {
        TObject *obj = fCol->SlotAt(fIdx++);
        if (obj) return obj;
    }
    return nullptr;
}

Int_t TCollection::Write(const char *name, Int_t option, Int_t bufsize) {
    return const_cast<const TCollection *>(this)->Write(name, option, bufsize);
}

Int_t TCollection::Write(const char *name, Int_t option, Int_t bufsize) const {
    if (option & kSingleKey) return TObject::Write(name, option, bufsize);
    Int_t nbytes = 0;
    for (TObject *obj : *this)
        if (obj) nbytes += obj->Write(name, option & ~kSingleKey, bufsize);
    return nbytes;
}
