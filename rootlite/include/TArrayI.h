#ifndef ROOTLITE_TArrayI
#define ROOTLITE_TArrayI

#include "TArray.h"

// ROOT's array of integers.
class TArrayI : public TArrayT<Int_t> {
  public:
    using TArrayT<Int_t>::TArrayT;
};

#endif
