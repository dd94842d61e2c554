/*
 * Adds a line colour, style and width to the classes that inherit it, each stored unchecked.
 */
#ifndef ROOTLITE_TAttLine
#define ROOTLITE_TAttLine

#include "Rtypes.h"

class TAttLine {
  public:
    TAttLine() = default;
    TAttLine(Color_t color, Style_t style, Width_t width)
        : fLineColor(color), fLineStyle(style), fLineWidth(width) {}
    virtual ~TAttLine() = default;
    Color_t GetLineColor() const { return fLineColor; }
    Style_t GetLineStyle() const { return fLineStyle; }
    Width_t GetLineWidth() const { return fLineWidth; }
    /* The setters are virtual so that a derived class can react to a change; the constructor sets
       the fields directly and bypasses them. */
    virtual void SetLineColor(Color_t c) { fLineColor = c; }
    virtual void SetLineStyle(Style_t s) { fLineStyle = s; }
    virtual void SetLineWidth(Width_t w) { fLineWidth = w; }

  protected:
    Color_t fLineColor = 1;
    Style_t fLineStyle = 1;
    Width_t fLineWidth = 1;

    ROOTLITE_CLASS_NV(TAttLine)
};

#endif
