#ifndef ROOTLITE_TArray
#define ROOTLITE_TArray

#include "Rtypes.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace rootlite {
template <class T> class SparseCells; // the cells of a sparse array (src/base/SparseCells.h)
} // namespace rootlite

// Base of the fixed-size arrays of basic values that histograms and trees keep.
class TArray {
  public:
    TArray() = default;
    explicit TArray(Int_t n) : fN(n < 0 ? 0 : n) {}
    virtual ~TArray() = default;
    Int_t GetSize() const { return fN; }
    virtual void Set(Int_t n) = 0;
    virtual Double_t GetAt(Int_t i) const = 0;
    virtual void SetAt(Double_t v, Int_t i) = 0;

    Int_t fN = 0;
};

// The arrays themselves (TArrayD, TArrayF, TArrayI name them). Zero-initialised storage from
// calloc: a large histogram whose cells are never touched does not cost resident memory.
// Made for those three types (TArray.cpp).
template <class T> class TArrayT : public TArray {
  public:
    TArrayT() = default;
    explicit TArrayT(Int_t n) { Set(n); }
    TArrayT(Int_t n, const T *array) { Set(n, array); }
    TArrayT(const TArrayT &other) : TArray() { CopyFrom(other); }
    TArrayT &operator=(const TArrayT &other) {
        if (this != &other) CopyFrom(other);
        return *this;
    }
    ~TArrayT() override { std::free(fArray); }

    // Keeps existing values, zeroes new ones.
    void Set(Int_t n) override;
    void Set(Int_t n, const T *array);
    void Reset(T val = 0);
    // Takes over memory from malloc.
    void Adopt(Int_t n, T *array);
    T At(Int_t i) const {
        if (i < 0 || i >= fN) return 0;
        return fSparse ? SparseAt(i) : fArray[i];
    }
    Double_t GetAt(Int_t i) const override { return At(i); }
    void SetAt(Double_t v, Int_t i) override { AddAt(static_cast<T>(v), i); }
    // As ROOT's: sets the value.
    void AddAt(T v, Int_t i) {
        if (i < 0 || i >= fN) return;
        if (!fSparse)
            fArray[i] = v;
        else
            SparseSet(i, v);
    }
    T &operator[](Int_t i) {
        MakePlain();
        return fArray[i];
    }
    T operator[](Int_t i) const { return fSparse ? At(i) : fArray[i]; }
    const T *GetArray() const {
        MakePlain();
        return fArray;
    }
    T *GetArray() {
        MakePlain();
        return fArray;
    }
    Double_t GetSum() const;

    bool IsSparse() const { return fSparse != nullptr; }
    // The values not zero, by index (only while sparse).
    std::vector<std::pair<Int_t, T>> SortedValues() const;
    // fArray[i] += w, in either form (i within the array).
    void AddTo(Int_t i, T w) {
        if (!fSparse)
            fArray[i] += w;
        else
            SparseAdd(i, w);
    }

    static constexpr Int_t kSparseMost = 16;

    T *fArray = nullptr;

  protected:
    // rootlite: keeps the values as (index, value) pairs, with fArray null meanwhile, for a
    // large array that stays mostly empty (a histogram of many cells and few fills). The array
    // turns plain again once more than one value in kSparseMost is set, and when GetArray()
    // or the non-const operator[] is used; everything else, writing included, uses the pairs.
    // Protected: only a class whose own code goes through At, AddAt and AddTo may offer it
    // (TH2D does).
    void KeepSparse();

  private:
    struct DropCells {
        void operator()(rootlite::SparseCells<T> *cells) const;
    };
    T SparseAt(Int_t i) const;
    void SparseSet(Int_t i, T v);
    void SparseAdd(Int_t i, T w);
    void CopyFrom(const TArrayT &other);
    // Logically const: the values stay what they are.
    void MakePlain() const {
        if (fSparse) const_cast<TArrayT *>(this)->Unsparse();
    }
    void Unsparse();

    std::unique_ptr<rootlite::SparseCells<T>, DropCells> fSparse;
};

#endif
