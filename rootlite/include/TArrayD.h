#ifndef ROOTLITE_TArrayD
#define ROOTLITE_TArrayD

#include "TArray.h"

// ROOT's array of doubles.
class TArrayD : public TArrayT<Double_t> {
  public:
    using TArrayT<Double_t>::TArrayT;
};

#endif
