#ifndef ROOTLITE_TArrayF
#define ROOTLITE_TArrayF

#include "TArray.h"

class TArrayF : public TArray {
  public:
    TArrayF() = default;
    explicit TArrayF(Int_t n) { Set(n); }
    TArrayF(const TArrayF &other);
    TArrayF &operator=(const TArrayF &other);
    ~TArrayF() override;

    void Set(Int_t n) override;
    void Reset(Float_t val = 0);
    Float_t At(Int_t i) const { return (i >= 0 && i < fN) ? fArray[i] : 0; }
    Double_t GetAt(Int_t i) const override { return At(i); }
    void SetAt(Double_t v, Int_t i) override {
        if (i >= 0 && i < fN) fArray[i] = static_cast<Float_t>(v);
    }
    Float_t &operator[](Int_t i) { return fArray[i]; }
    Float_t operator[](Int_t i) const { return fArray[i]; }
    const Float_t *GetArray() const { return fArray; }
    Float_t *GetArray() { return fArray; }
    Double_t GetSum() const;

    Float_t *fArray = nullptr;
};

#endif
