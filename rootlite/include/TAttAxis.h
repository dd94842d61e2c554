/*
 * Stores how an axis is divided, labelled and titled, as a base class that adds these settings to
 * an axis type. The setters store their argument unchecked and trigger no redraw.
 */
#ifndef ROOTLITE_TAttAxis
#define ROOTLITE_TAttAxis

#include "Rtypes.h"

// Axis drawing attributes, with the defaults of ROOT's standard style.
class TAttAxis {
  public:
    TAttAxis() = default;
    virtual ~TAttAxis() = default;
    Int_t GetNdivisions() const { return fNdivisions; }
    Float_t GetLabelOffset() const { return fLabelOffset; }
    Float_t GetLabelSize() const { return fLabelSize; }
    Float_t GetTitleOffset() const { return fTitleOffset; }
    Float_t GetTitleSize() const { return fTitleSize; }
    // Without an argument a setter restores the default, so its default argument has to stay equal
    // to the matching field initialiser below.
    virtual void SetNdivisions(Int_t n = 510) { fNdivisions = n; }
    virtual void SetLabelSize(Float_t s = 0.035) { fLabelSize = s; }
    virtual void SetLabelOffset(Float_t o = 0.005) { fLabelOffset = o; }
    virtual void SetTitleOffset(Float_t o = 1) { fTitleOffset = o; }
    virtual void SetTitleSize(Float_t s = 0.035) { fTitleSize = s; }

  protected:
    // ROOT packs divisions as primary + 100 * secondary, so 510 asks for 10 primary divisions of 5
    // each.
    Int_t fNdivisions = 510;
    Color_t fAxisColor = 1;
    Color_t fLabelColor = 1;
    Style_t fLabelFont = 42;
    Float_t fLabelOffset = 0.005f;
    Float_t fLabelSize = 0.035f;
    Float_t fTickLength = 0.03f;
    Float_t fTitleOffset = 1.0f;
    Float_t fTitleSize = 0.035f;
    Color_t fTitleColor = 1;
    Style_t fTitleFont = 42;

    ROOTLITE_CLASS_NV(TAttAxis)
};

#endif
