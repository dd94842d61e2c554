#ifndef ROOTLITE_TLine
#define ROOTLITE_TLine

#include "TAttLine.h"
#include "TObject.h"

// A line segment in the pad's user coordinates, or in NDC with kLineNDC.
class TLine : public TObject, public TAttLine {
  public:
    enum { kLineNDC = BIT(14), kVertical = BIT(15), kHorizontal = BIT(16) };

    TLine() = default;
    TLine(Double_t x1, Double_t y1, Double_t x2, Double_t y2) : fX1(x1), fY1(y1), fX2(x2), fY2(y2) {}
    TLine(const TLine &line);
    ~TLine() override = default;

    // A copy of this line's attributes from (x1, y1) to (x2, y2), drawn and owned by the pad.
    virtual TLine *DrawLine(Double_t x1, Double_t y1, Double_t x2, Double_t y2);
    virtual TLine *DrawLineNDC(Double_t x1, Double_t y1, Double_t x2, Double_t y2);
    void Draw(Option_t *option = "") override { AppendPad(option); }
    Double_t GetX1() const { return fX1; }
    Double_t GetX2() const { return fX2; }
    Double_t GetY1() const { return fY1; }
    Double_t GetY2() const { return fY2; }
    virtual void SetX1(Double_t x1) { fX1 = x1; }
    virtual void SetX2(Double_t x2) { fX2 = x2; }
    virtual void SetY1(Double_t y1) { fY1 = y1; }
    virtual void SetY2(Double_t y2) { fY2 = y2; }
    void SetNDC(Bool_t isNDC = kTRUE) { SetBit(kLineNDC, isNDC); }
    Bool_t IsHorizontal() const { return TestBit(kHorizontal); }
    Bool_t IsVertical() const { return TestBit(kVertical); }
    void SetHorizontal(Bool_t set = kTRUE);
    void SetVertical(Bool_t set = kTRUE);

  protected:
    Double_t fX1 = 0, fY1 = 0, fX2 = 0, fY2 = 0;

    ROOTLITE_CLASS(TLine)
};

#endif
