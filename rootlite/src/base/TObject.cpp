/*
 * Gives objects their status bits, default behaviour and heap detection. The class's operator new
 * records the block it returns, and the constructor that runs next compares its own address with
 * that block to set kIsOnHeap, which TDirectory later consults before deleting. Destruction clears
 * kNotDeleted and, for objects marked kMustCleanup, has gROOT drop its references. Writing is
 * handed to the current directory.
 */
#include "TObject.h"

#include "TClass.h"
#include "TDirectory.h"
#include "TROOT.h"

#include <cstdio>
#include <cstring>
#include <cstdlib>

namespace {

// The block handed out by the last TObject::operator new on this thread: a TObject constructed
// inside it (the object itself or one of its members) is on the heap, as ROOT marks it.
struct LastAlloc {
    const char *begin = nullptr;
    const char *end = nullptr;
};
// One record per thread, so an allocation on another thread cannot come between operator new and
// the constructor.
thread_local LastAlloc gLastAlloc;

void *allocate(size_t size) {
    void *p = ::operator new(size);
    gLastAlloc.begin = static_cast<const char *>(p);
    gLastAlloc.end = gLastAlloc.begin + size;
    return p;
}

void release(void *p) {
    const char *c = static_cast<const char *>(p);
    // Forgets the block, so that a later object placed at the same address by other means is not
    // taken for a heap object.
    if (c >= gLastAlloc.begin && c < gLastAlloc.end) gLastAlloc = LastAlloc();
    ::operator delete(p);
}

bool onHeap(const void *obj) {
    const char *c = static_cast<const char *>(obj);
    // The end is exclusive: a 40-byte block at 1000 covers 1000 to 1039, so a member at 1016
    // counts as on the heap.
    return c >= gLastAlloc.begin && c < gLastAlloc.end;
}

} // namespace

void *TObject::operator new(size_t size) {
    return allocate(size);
}
void *TObject::operator new[](size_t size) {
    return allocate(size);
}
void TObject::operator delete(void *p) {
    release(p);
}
void TObject::operator delete[](void *p) {
    release(p);
}

TObject::TObject() : fUniqueID(0), fBits(kNotDeleted) {
    if (onHeap(this)) fBits |= kIsOnHeap;
}

TObject::TObject(const TObject &other) : fUniqueID(other.fUniqueID), fBits(other.fBits) {
    // These bits describe the one object and its place in memory, not its value, so the copy works
    // out its own heap bit.
    fBits &= ~(kIsOnHeap | kIsReferenced | kCanDelete);
    if (onHeap(this)) fBits |= kIsOnHeap;
}

TObject &TObject::operator=(const TObject &other) {
    if (this != &other) {
        fUniqueID = other.fUniqueID;
        // Assignment does not move the object, so its own heap bit survives whatever the source
        // has.
        const UInt_t keep = fBits & kIsOnHeap;
        fBits = (other.fBits & ~(kIsOnHeap | kIsReferenced | kCanDelete)) | keep;
    }
    return *this;
}

TObject::~TObject() {
    fBits &= ~kNotDeleted;
    // The derived parts are already destroyed here, so virtual calls on this object reach only
    // TObject's versions.
    if (TestBit(kMustCleanup)) ROOT::Internal::CleanupObject(this);
}

const char *TObject::ClassName() const {
    return IsA()->GetName();
}
Bool_t TObject::InheritsFrom(const char *classname) const {
    return IsA()->InheritsFrom(classname);
}
Bool_t TObject::InheritsFrom(const TClass *cl) const {
    return IsA()->InheritsFrom(cl);
}
const char *TObject::GetName() const {
    return IsA()->GetName();
}
const char *TObject::GetTitle() const {
    return IsA()->GetTitle();
}
TObject *TObject::FindObject(const char *) const {
    return nullptr;
}
void TObject::Draw(Option_t *option) {
    AppendPad(option);
}
void TObject::RecursiveRemove(TObject *) {}

// ROOT's listing line: indentation, class, name, title, the kCanDelete bit and the address
// (left out with option "noaddr").
void TObject::ListLine(const TObject *o, Option_t *option) {
    TROOT::IndentLevel();
    std::printf("OBJ: %s\t%s\t%s : %d", o->ClassName(), o->GetName(), o->GetTitle(),
                o->TestBit(kCanDelete) ? 1 : 0);
    if (!option || !std::strstr(option, "noaddr")) std::printf(" at: %p", static_cast<const void *>(o));
    std::printf("\n");
    std::fflush(stdout);
}

void TObject::Print(Option_t *) const {
    std::printf("OBJ: %s\t%s\t%s\n", ClassName(), GetName(), GetTitle());
    std::fflush(stdout);
}

void TObject::ls(Option_t *option) const {
    ListLine(this, option);
}

Int_t TObject::Write(const char *name, Int_t option, Int_t bufsize) {
    // The cast selects the const overload; without it this function would call itself.
    return const_cast<const TObject *>(this)->Write(name, option, bufsize);
}

Int_t TObject::Write(const char *name, Int_t option, Int_t bufsize) const {
    TString opt;
    if (option & kSingleKey) opt += "SingleKey";
    if (option & kOverwrite) opt += "OverWrite";
    if (option & kWriteDelete) opt += "WriteDelete";
    TDirectory *dir = gDirectory;
    if (!dir) return 0;
    return dir->WriteTObject(this, name, opt.Data(), bufsize);
}
