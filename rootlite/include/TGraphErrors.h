#ifndef ROOTLITE_TGraphErrors
#define ROOTLITE_TGraphErrors

#include "TGraph.h"

// A graph with an error in x and in y for every point.
class TGraphErrors : public TGraph {
  public:
    TGraphErrors() = default;
    explicit TGraphErrors(Int_t n);
    TGraphErrors(Int_t n, const Double_t *x, const Double_t *y, const Double_t *ex = nullptr,
                 const Double_t *ey = nullptr);
    ~TGraphErrors() override;

    virtual void SetPointError(Int_t i, Double_t ex, Double_t ey);
    Double_t GetErrorX(Int_t i) const override { return i >= 0 && i < fNpoints ? fEX[i] : -1; }
    Double_t GetErrorY(Int_t i) const override { return i >= 0 && i < fNpoints ? fEY[i] : -1; }
    Double_t *GetEX() const { return fEX; }
    Double_t *GetEY() const { return fEY; }
    void Print(Option_t *option = "") const override;

  protected:
    void Resize(Int_t n) override;

    Double_t *fEX = nullptr;
    Double_t *fEY = nullptr;

    ROOTLITE_CLASS(TGraphErrors)
};

#endif
