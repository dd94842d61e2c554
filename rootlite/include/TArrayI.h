#ifndef ROOTLITE_TArrayI
#define ROOTLITE_TArrayI

#include "TArray.h"

class TArrayI : public TArray {
  public:
    TArrayI() = default;
    explicit TArrayI(Int_t n) { Set(n); }
    TArrayI(const TArrayI &other);
    TArrayI &operator=(const TArrayI &other);
    ~TArrayI() override;

    void Set(Int_t n) override;
    Int_t At(Int_t i) const { return (i >= 0 && i < fN) ? fArray[i] : 0; }
    Double_t GetAt(Int_t i) const override { return At(i); }
    void SetAt(Double_t v, Int_t i) override {
        if (i >= 0 && i < fN) fArray[i] = static_cast<Int_t>(v);
    }
    Int_t &operator[](Int_t i) { return fArray[i]; }
    const Int_t *GetArray() const { return fArray; }
    void Reset(Int_t v = 0) {
        for (Int_t i = 0; i < fN; ++i) fArray[i] = v;
    }

    Int_t *fArray = nullptr;
};

#endif
