/*
 * Keeps a pad's margins and frame style as a base class for pad types. Values are stored as given,
 * so callers must keep opposite margins adding up to less than 1.
 */
#ifndef ROOTLITE_TAttPad
#define ROOTLITE_TAttPad

#include "Rtypes.h"

// Pad attributes: the margins around the frame and the frame's look, with the defaults of
// ROOT's standard style.
class TAttPad {
  public:
    TAttPad() = default;
    virtual ~TAttPad() = default;

    Float_t GetLeftMargin() const { return fLeftMargin; }
    Float_t GetRightMargin() const { return fRightMargin; }
    Float_t GetBottomMargin() const { return fBottomMargin; }
    Float_t GetTopMargin() const { return fTopMargin; }
    virtual void SetLeftMargin(Float_t m) { fLeftMargin = m; }
    virtual void SetRightMargin(Float_t m) { fRightMargin = m; }
    virtual void SetBottomMargin(Float_t m) { fBottomMargin = m; }
    virtual void SetTopMargin(Float_t m) { fTopMargin = m; }
    // Writes the fields directly, so overrides of the single-margin setters are not called from
    // here; a class that must see each margin change has to override this too.
    virtual void SetMargin(Float_t left, Float_t right, Float_t bottom, Float_t top) {
        fLeftMargin = left;
        fRightMargin = right;
        fBottomMargin = bottom;
        fTopMargin = top;
    }

  protected:
    // Margins are fractions of the pad's width or height: 0.1 on the left and right leaves the
    // frame 0.8 of the width.
    Float_t fLeftMargin = 0.1f;
    Float_t fRightMargin = 0.1f;
    Float_t fBottomMargin = 0.1f;
    Float_t fTopMargin = 0.1f;
    Float_t fXfile = 2, fYfile = 2, fAfile = 1;
    Float_t fXstat = 0.99f, fYstat = 0.99f, fAstat = 2;
    Color_t fFrameFillColor = 0;
    Color_t fFrameLineColor = 1;
    Style_t fFrameFillStyle = 1001;
    Style_t fFrameLineStyle = 1;
    Width_t fFrameLineWidth = 1;
    Width_t fFrameBorderSize = 1;
    Int_t fFrameBorderMode = 0;

    ROOTLITE_CLASS_NV(TAttPad)
};

#endif
