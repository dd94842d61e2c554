#ifndef ROOTLITE_TArrayF
#define ROOTLITE_TArrayF

#include "TArray.h"

// ROOT's array of floats.
class TArrayF : public TArrayT<Float_t> {
  public:
    using TArrayT<Float_t>::TArrayT;
};

#endif
