#ifndef ROOTLITE_TArray
#define ROOTLITE_TArray

#include "Rtypes.h"

#include <cstdlib>
#include <cstring>
#include <new>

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
template <class T> class TArrayT : public TArray {
  public:
    TArrayT() = default;
    explicit TArrayT(Int_t n) { Set(n); }
    TArrayT(Int_t n, const T *array) { Set(n, array); }
    TArrayT(const TArrayT &other) : TArray() { Set(other.fN, other.fArray); }
    TArrayT &operator=(const TArrayT &other) {
        if (this != &other) Set(other.fN, other.fArray);
        return *this;
    }
    ~TArrayT() override { std::free(fArray); }

    // Keeps existing values, zeroes new ones.
    void Set(Int_t n) override {
        if (n < 0) n = 0;
        if (n == fN) return;
        T *p = nullptr;
        if (n > 0) {
            p = static_cast<T *>(std::calloc(static_cast<size_t>(n), sizeof(T)));
            if (!p) throw std::bad_alloc();
            if (fArray) std::memcpy(p, fArray, sizeof(T) * static_cast<size_t>(fN < n ? fN : n));
        }
        std::free(fArray);
        fArray = p;
        fN = n;
    }
    void Set(Int_t n, const T *array) {
        std::free(fArray);
        fArray = nullptr;
        fN = 0;
        Set(n);
        if (array && fN > 0) std::memcpy(fArray, array, sizeof(T) * static_cast<size_t>(fN));
    }
    void Reset(T val = 0) {
        for (Int_t i = 0; i < fN; ++i)
            fArray[i] = val;
    }
    // Takes over memory from malloc.
    void Adopt(Int_t n, T *array) {
        std::free(fArray);
        fArray = array;
        fN = n;
    }
    T At(Int_t i) const { return (i >= 0 && i < fN) ? fArray[i] : 0; }
    Double_t GetAt(Int_t i) const override { return At(i); }
    void SetAt(Double_t v, Int_t i) override { AddAt(static_cast<T>(v), i); }
    // As ROOT's: sets the value.
    void AddAt(T v, Int_t i) {
        if (i >= 0 && i < fN) fArray[i] = v;
    }
    T &operator[](Int_t i) { return fArray[i]; }
    T operator[](Int_t i) const { return fArray[i]; }
    const T *GetArray() const { return fArray; }
    T *GetArray() { return fArray; }
    Double_t GetSum() const {
        Double_t s = 0;
        for (Int_t i = 0; i < fN; ++i)
            s += fArray[i];
        return s;
    }

    T *fArray = nullptr;
};

#endif
