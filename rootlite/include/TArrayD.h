#ifndef ROOTLITE_TArrayD
#define ROOTLITE_TArrayD

#include "TArray.h"

// Zero-initialised storage from calloc: a large histogram whose cells are never touched does
// not cost resident memory.
class TArrayD : public TArray {
  public:
    TArrayD() = default;
    explicit TArrayD(Int_t n) { Set(n); }
    TArrayD(Int_t n, const Double_t *array);
    TArrayD(const TArrayD &other);
    TArrayD &operator=(const TArrayD &other);
    ~TArrayD() override;

    void Set(Int_t n) override; // keeps existing values, zeroes new ones
    void Set(Int_t n, const Double_t *array);
    void Reset(Double_t val = 0);
    void Adopt(Int_t n, Double_t *array);
    Double_t At(Int_t i) const { return (i >= 0 && i < fN) ? fArray[i] : 0; }
    Double_t GetAt(Int_t i) const override { return At(i); }
    void SetAt(Double_t v, Int_t i) override { AddAt(v, i); }
    void AddAt(Double_t v, Int_t i) {
        if (i >= 0 && i < fN) fArray[i] = v;
    }
    Double_t &operator[](Int_t i) { return fArray[i]; }
    Double_t operator[](Int_t i) const { return fArray[i]; }
    const Double_t *GetArray() const { return fArray; }
    Double_t *GetArray() { return fArray; }
    Double_t GetSum() const;

    Double_t *fArray = nullptr;
};

#endif
