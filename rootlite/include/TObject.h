#ifndef ROOTLITE_TObject
#define ROOTLITE_TObject

#include "Rtypes.h"

#include <cstddef>
#include <new>

class TClass;

class TObject {
  public:
    enum EStatusBits {
        kCanDelete = BIT(0),
        kMustCleanup = BIT(3),
        kIsReferenced = BIT(4),
        kHasUUID = BIT(5),
        kCannotPick = BIT(6),
        kNoContextMenu = BIT(8),
        kInvalidObject = BIT(13)
    };
    enum {
        kIsOnHeap = 0x01000000,
        kNotDeleted = 0x02000000,
        kZombie = 0x04000000,
        kBitMask = 0x00ffffff
    };
    enum EWriteOptions { kSingleKey = BIT(0), kOverwrite = BIT(1), kWriteDelete = BIT(2) };

    TObject();
    TObject(const TObject &other);
    TObject &operator=(const TObject &other);
    virtual ~TObject();

    virtual TClass *IsA() const;
    static TClass *Class();
    const char *ClassName() const;
    Bool_t InheritsFrom(const char *classname) const;
    Bool_t InheritsFrom(const TClass *cl) const;

    virtual const char *GetName() const;
    virtual const char *GetTitle() const;
    virtual TObject *FindObject(const char *name) const;
    virtual void Draw(Option_t *option = "");
    // Adds this object to the current pad's primitives (making a default canvas if none).
    virtual void AppendPad(Option_t *option = "");
    virtual void Print(Option_t *option = "") const;
    virtual void ls(Option_t *option = "") const;
    virtual void Clear(Option_t * /*option*/ = "") {}
    // Called when obj is going away, so that references to it can be dropped.
    virtual void RecursiveRemove(TObject *obj);

    // Writes this object into the current directory (gDirectory); returns the bytes written.
    virtual Int_t Write(const char *name = nullptr, Int_t option = 0, Int_t bufsize = 0);
    virtual Int_t Write(const char *name = nullptr, Int_t option = 0, Int_t bufsize = 0) const;

    UInt_t GetUniqueID() const { return fUniqueID; }
    void SetUniqueID(UInt_t uid) { fUniqueID = uid; }
    UInt_t TestBits(UInt_t f) const { return fBits & f; }
    Bool_t TestBit(UInt_t f) const { return (fBits & f) != 0; }
    void SetBit(UInt_t f) { fBits |= f & kBitMask; }
    void SetBit(UInt_t f, Bool_t set) { set ? SetBit(f) : ResetBit(f); }
    void ResetBit(UInt_t f) { fBits &= ~(f & kBitMask); }
    Bool_t IsOnHeap() const { return (fBits & kIsOnHeap) != 0; }
    Bool_t IsZombie() const { return (fBits & kZombie) != 0; }

    // Heap allocation is recorded so that a constructor can tell heap objects from others.
    static void *operator new(size_t size);
    static void *operator new[](size_t size);
    static void *operator new(size_t, void *where) { return where; }
    static void *operator new[](size_t, void *where) { return where; }
    static void operator delete(void *p);
    static void operator delete[](void *p);
    static void operator delete(void *, void *) {}
    static void operator delete[](void *, void *) {}

  protected:
    // The line ls prints for an object, as ROOT prints it.
    static void ListLine(const TObject *o, Option_t *option);
    void MakeZombie() { fBits |= kZombie; }

  private:
    template <class> friend struct ::rootlite::Describe;
    UInt_t fUniqueID;
    UInt_t fBits;
};

#endif
