#ifndef ROOTLITE_TAttCanvas
#define ROOTLITE_TAttCanvas

#include "Rtypes.h"

// Canvas attributes, stored with every canvas; rootlite keeps ROOT's defaults.
class TAttCanvas {
  public:
    TAttCanvas() = default;
    virtual ~TAttCanvas() = default;

  protected:
    Float_t fXBetween = 2, fYBetween = 2, fTitleFromTop = 1.2f;
    Float_t fXdate = 0.2f, fYdate = 0.3f, fAdate = 1;

    ROOTLITE_CLASS_NV(TAttCanvas)
};

#endif
