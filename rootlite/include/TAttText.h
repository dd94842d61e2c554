#ifndef ROOTLITE_TAttText
#define ROOTLITE_TAttText

#include "Rtypes.h"

// Text attributes: angle in degrees, size (a fraction of the pad's height, or pixels with
// fonts of precision 3), alignment 10 * horizontal + vertical, colour and font.
class TAttText {
  public:
    TAttText() = default;
    TAttText(Int_t align, Float_t angle, Color_t color, Style_t font, Float_t size)
        : fTextAngle(angle), fTextSize(size), fTextAlign(static_cast<Short_t>(align)),
          fTextColor(color), fTextFont(font) {}
    virtual ~TAttText() = default;
    Short_t GetTextAlign() const { return fTextAlign; }
    Float_t GetTextAngle() const { return fTextAngle; }
    Color_t GetTextColor() const { return fTextColor; }
    Font_t GetTextFont() const { return fTextFont; }
    Float_t GetTextSize() const { return fTextSize; }
    virtual void SetTextAlign(Short_t align = 11) { fTextAlign = align; }
    virtual void SetTextAngle(Float_t angle = 0) { fTextAngle = angle; }
    virtual void SetTextColor(Color_t color = 1) { fTextColor = color; }
    virtual void SetTextFont(Font_t font = 62) { fTextFont = font; }
    virtual void SetTextSize(Float_t size = 1) { fTextSize = size; }

  protected:
    Float_t fTextAngle = 0;
    Float_t fTextSize = 0.05f;
    Short_t fTextAlign = 11;
    Color_t fTextColor = 1;
    Font_t fTextFont = 42; // the style's font, Helvetica

    ROOTLITE_CLASS_NV(TAttText)
};

#endif
