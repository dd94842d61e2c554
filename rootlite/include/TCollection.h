#ifndef ROOTLITE_TCollection
#define ROOTLITE_TCollection

#include "TObject.h"
#include "TString.h"

#include <cstddef>
#include <iterator>
#include <vector>

// Collections hold plain pointers; an owning collection deletes its heap elements.
class TCollection : public TObject {
  public:
    // Each element as a key of its own (under name, when given), as ROOT does; with
    // kSingleKey the whole collection as one key.
    Int_t Write(const char *name = nullptr, Int_t option = 0, Int_t bufsize = 0) override;
    Int_t Write(const char *name = nullptr, Int_t option = 0, Int_t bufsize = 0) const override;
    TCollection() = default;
    TCollection(const TCollection &) = delete;
    TCollection &operator=(const TCollection &) = delete;

    const char *GetName() const override;
    void SetName(const char *name) { fName = name; }
    virtual void Add(TObject *obj) = 0;
    virtual TObject *Remove(TObject *obj) = 0;
    virtual TObject *At(Int_t idx) const = 0;
    virtual Int_t GetEntries() const { return GetSize(); }
    Int_t GetSize() const { return fSize; }
    Bool_t IsEmpty() const { return GetEntries() == 0; }
    enum { kIsOwner = BIT(14) };
    Bool_t IsOwner() const { return fOwner; }
    // As in ROOT, ownership is also a status bit, which is written with the collection.
    void SetOwner(Bool_t enable = kTRUE) {
        fOwner = enable;
        SetBit(kIsOwner, enable);
    }
    TObject *FindObject(const char *name) const override;
    virtual TObject *FindObject(const TObject *obj) const;
    Bool_t Contains(const TObject *obj) const { return FindObject(obj) != nullptr; }
    // Removes every element; an owning collection deletes those on the heap.
    void Clear(Option_t *option = "") override;
    // Removes every element and deletes those on the heap.
    virtual void Delete(Option_t *option = "");
    void RecursiveRemove(TObject *obj) override;
    void Print(Option_t *option = "") const override;

    // The two ways to walk a collection, both skipping empty slots: range-for,
    //   for (TObject *o : *collection) ...
    // and ROOT's TIter (below). Both walk the slots by index, so removing the current object
    // while walking does not invalidate them.
    class Iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = TObject *;
        using difference_type = std::ptrdiff_t;
        using pointer = TObject *const *;
        using reference = TObject *;

        Iterator(const TCollection *c, Int_t i) : fCol(c), fIdx(i) { Skip(); }
        TObject *operator*() const { return fCol->SlotAt(fIdx); }
        Iterator &operator++() {
            ++fIdx;
            Skip();
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator &o) const { return fIdx == o.fIdx; }
        bool operator!=(const Iterator &o) const { return fIdx != o.fIdx; }

      private:
        void Skip() {
            while (fIdx < fCol->Slots() && !fCol->SlotAt(fIdx))
                ++fIdx;
        }
        const TCollection *fCol;
        Int_t fIdx;
    };
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, Slots()); }

  protected:
    friend class TIter;
    virtual void RemoveAllNoDelete() = 0;
    // Number of slots an iteration walks (null slots are skipped).
    virtual Int_t Slots() const { return fSize; }
    virtual TObject *SlotAt(Int_t i) const { return At(i); }
    TString fName;
    Int_t fSize = 0;
    Bool_t fOwner = kFALSE;

    ROOTLITE_CLASS(TCollection)
};

class TSeqCollection : public TCollection {
  public:
    ROOTLITE_CLASS(TSeqCollection)
};

// A sequence of objects, each with an option string (what TList stores on file).
class TList : public TSeqCollection {
  public:
    TList() = default;
    ~TList() override;

    void Add(TObject *obj) override { AddLast(obj); }
    void Add(TObject *obj, Option_t *option) { AddLast(obj, option); }
    virtual void AddFirst(TObject *obj);
    virtual void AddLast(TObject *obj, Option_t *option = "");
    TObject *Remove(TObject *obj) override;
    TObject *At(Int_t idx) const override;
    TObject *First() const { return fObjs.empty() ? nullptr : fObjs.front(); }
    TObject *Last() const { return fObjs.empty() ? nullptr : fObjs.back(); }
    Int_t IndexOf(const TObject *obj) const;
    const char *GetOption(Int_t idx) const;

  protected:
    void RemoveAllNoDelete() override;

  private:
    std::vector<TObject *> fObjs;
    std::vector<TString> fOptions;

    ROOTLITE_CLASS(TList)
};

// An array of object slots; empty slots are null.
class TObjArray : public TSeqCollection {
  public:
    explicit TObjArray(Int_t capacity = 16, Int_t lowerBound = 0);
    ~TObjArray() override;

    void Add(TObject *obj) override { AddLast(obj); }
    virtual void AddLast(TObject *obj);
    virtual void AddAt(TObject *obj, Int_t idx);
    TObject *Remove(TObject *obj) override;
    TObject *At(Int_t idx) const override;
    TObject *UncheckedAt(Int_t idx) const { return fCont[idx - fLowerBound]; }
    TObject *operator[](Int_t idx) const { return At(idx); }
    Int_t GetEntries() const override;
    Int_t GetEntriesFast() const { return GetAbsLast() + 1; }
    Int_t GetLast() const { return fLowerBound + GetAbsLast(); }
    Int_t LowerBound() const { return fLowerBound; }

  protected:
    void RemoveAllNoDelete() override;
    Int_t Slots() const override { return GetAbsLast() + 1; }
    TObject *SlotAt(Int_t i) const override { return fCont[i]; }

  private:
    template <class> friend struct ::rootlite::Describe;
    Int_t GetAbsLast() const { return static_cast<Int_t>(fCont.size()) - 1; }
    std::vector<TObject *> fCont;
    Int_t fLowerBound = 0;

    ROOTLITE_CLASS(TObjArray)
};

// Iteration in ROOT's style: TIter next(list); while (TObject *o = next()) ...
class TIter {
  public:
    explicit TIter(const TCollection *col) : fCol(col) {}
    TObject *operator()() { return Next(); }
    TObject *Next();
    void Reset() { fIdx = 0; }

  private:
    const TCollection *fCol;
    Int_t fIdx = 0;
};

#endif
