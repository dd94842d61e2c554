/*
 * Adds a marker colour, style and size to the classes that inherit it, each stored unchecked and
 * without a redraw.
 */
#ifndef ROOTLITE_TAttMarker
#define ROOTLITE_TAttMarker

#include "Rtypes.h"

class TAttMarker {
  public:
    TAttMarker() = default;
    TAttMarker(Color_t color, Style_t style, Size_t size)
        : fMarkerColor(color), fMarkerStyle(style), fMarkerSize(size) {}
    virtual ~TAttMarker() = default;
    Color_t GetMarkerColor() const { return fMarkerColor; }
    Style_t GetMarkerStyle() const { return fMarkerStyle; }
    Size_t GetMarkerSize() const { return fMarkerSize; }
    virtual void SetMarkerColor(Color_t c) { fMarkerColor = c; }
    virtual void SetMarkerStyle(Style_t s) { fMarkerStyle = s; }
    virtual void SetMarkerSize(Size_t s) { fMarkerSize = s; }

  protected:
    /* Style 1 is ROOT's dot, which does not scale: fMarkerSize shows only after a scalable style
       is chosen. */
    Color_t fMarkerColor = 1;
    Style_t fMarkerStyle = 1;
    Size_t fMarkerSize = 1;

    ROOTLITE_CLASS_NV(TAttMarker)
};

#endif
