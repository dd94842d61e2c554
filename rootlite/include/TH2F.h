/*
 * A two-dimensional histogram that joins TH2's statistics to float cells inherited from TArrayF,
 * which the overrides index directly.
 */
#ifndef ROOTLITE_TH2F
#define ROOTLITE_TH2F

#include "TArrayF.h"
#include "TH2.h"

// One float per cell.
class TH2F : public TH2, public TArrayF {
  public:
    TH2F();
    TH2F(const char *name, const char *title, Int_t nbinsx, Double_t xlow, Double_t xup,
         Int_t nbinsy, Double_t ylow, Double_t yup);
    ~TH2F() override;
    // A float counts in ones only up to 16777216 (2^24); from there adding 1 rounds back to the
    // same value.
    void AddBinContent(Int_t bin) override { ++fArray[bin]; }
    void AddBinContent(Int_t bin, Double_t w) override { fArray[bin] += static_cast<Float_t>(w); }
    void Reset(Option_t *option = "") override;
    Double_t RetrieveBinContent(Int_t bin) const override { return fArray[bin]; }
    void UpdateBinContent(Int_t bin, Double_t content) override {
        fArray[bin] = static_cast<Float_t>(content);
    }

  protected:
    void SetCells(Int_t ncells) override { TArrayF::Set(ncells); }

    ROOTLITE_CLASS(TH2F)
};

#endif
