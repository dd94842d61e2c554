#ifndef ROOTLITE_TText
#define ROOTLITE_TText

#include "TAttText.h"
#include "TNamed.h"

// A text at (x, y) in the pad's user coordinates, or in NDC with kTextNDC; the text is the
// title (the name is empty).
class TText : public TNamed, public TAttText {
  public:
    enum { kTextNDC = BIT(14) };

    TText() = default;
    TText(Double_t x, Double_t y, const char *text) : TNamed("", text), fX(x), fY(y) {}
    ~TText() override = default;

    virtual TText *DrawText(Double_t x, Double_t y, const char *text);
    virtual TText *DrawTextNDC(Double_t x, Double_t y, const char *text);
    void Draw(Option_t *option = "") override { AppendPad(option); }
    Double_t GetX() const { return fX; }
    Double_t GetY() const { return fY; }
    virtual void SetNDC(Bool_t isNDC = kTRUE) { SetBit(kTextNDC, isNDC); }
    Bool_t GetNDC() const { return TestBit(kTextNDC); }
    virtual void SetText(Double_t x, Double_t y, const char *text) {
        fX = x;
        fY = y;
        SetTitle(text);
    }
    virtual void SetX(Double_t x) { fX = x; }
    virtual void SetY(Double_t y) { fY = y; }

  protected:
    Double_t fX = 0, fY = 0;

    ROOTLITE_CLASS(TText)
};

#endif
