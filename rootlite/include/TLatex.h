#ifndef ROOTLITE_TLatex
#define ROOTLITE_TLatex

#include "TAttLine.h"
#include "TText.h"

// A text with ROOT's TLatex markup: ^{} and _{} for super- and subscripts, #alpha ... #omega
// and #Alpha ... #Omega, #mu, #pm, #times, #sqrt{...} and #frac{...}{...} among others.
class TLatex : public TText, public TAttLine {
  public:
    enum { kTextNDC = BIT(14) };

    TLatex() = default;
    TLatex(Double_t x, Double_t y, const char *text);
    ~TLatex() override = default;

    TLatex *DrawLatex(Double_t x, Double_t y, const char *text);
    TLatex *DrawLatexNDC(Double_t x, Double_t y, const char *text);
    virtual void SetIndiceSize(Double_t factorSize) { fFactorSize = factorSize; }
    virtual void SetLimitIndiceSize(Int_t limitFactorSize) { fLimitFactorSize = limitFactorSize; }

  protected:
    Double_t fFactorSize = 1.5;       //! not written
    Double_t fFactorPos = 0.6;        //! not written
    Int_t fLimitFactorSize = 3;
    Double_t fOriginSize = 0.04;

    ROOTLITE_CLASS(TLatex)
};

#endif
