/*
 * Adds a fill colour and style to the classes that inherit it; the setters store values unchecked
 * and trigger no redraw.
 */
#ifndef ROOTLITE_TAttFill
#define ROOTLITE_TAttFill

#include "Rtypes.h"

class TAttFill {
  public:
    TAttFill() = default;
    TAttFill(Color_t color, Style_t style) : fFillColor(color), fFillStyle(style) {}
    virtual ~TAttFill() = default;
    Color_t GetFillColor() const { return fFillColor; }
    Style_t GetFillStyle() const { return fFillStyle; }
    virtual void SetFillColor(Color_t c) { fFillColor = c; }
    virtual void SetFillStyle(Style_t s) { fFillStyle = s; }

  protected:
    /* Style 0 is hollow in ROOT, so colour 1 alone gives no filled area. */
    Color_t fFillColor = 1;
    Style_t fFillStyle = 0;

    ROOTLITE_CLASS_NV(TAttFill)
};

#endif
