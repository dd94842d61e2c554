#ifndef ROOTLITE_TBox
#define ROOTLITE_TBox

#include "TAttFill.h"
#include "TAttLine.h"
#include "TObject.h"

// A rectangle from (x1, y1) to (x2, y2) in the pad's user coordinates, outlined and filled.
class TBox : public TObject, public TAttLine, public TAttFill {
  public:
    TBox() = default;
    TBox(Double_t x1, Double_t y1, Double_t x2, Double_t y2) : fX1(x1), fY1(y1), fX2(x2), fY2(y2) {}
    ~TBox() override = default;

    virtual TBox *DrawBox(Double_t x1, Double_t y1, Double_t x2, Double_t y2);
    void Draw(Option_t *option = "") override { AppendPad(option); }
    Double_t GetX1() const { return fX1; }
    Double_t GetX2() const { return fX2; }
    Double_t GetY1() const { return fY1; }
    Double_t GetY2() const { return fY2; }
    virtual void SetX1(Double_t x1) { fX1 = x1; }
    virtual void SetX2(Double_t x2) { fX2 = x2; }
    virtual void SetY1(Double_t y1) { fY1 = y1; }
    virtual void SetY2(Double_t y2) { fY2 = y2; }

  protected:
    Double_t fX1 = 0, fY1 = 0, fX2 = 0, fY2 = 0;

    ROOTLITE_CLASS(TBox)
};

#endif
