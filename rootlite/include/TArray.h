#ifndef ROOTLITE_TArray
#define ROOTLITE_TArray

#include "Rtypes.h"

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

#endif
