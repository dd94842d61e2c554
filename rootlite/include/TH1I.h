/*
 * A one-dimensional histogram whose bins are the integers of the inherited TArrayI: SetCells sizes
 * that array and the overrides index it by bin number.
 */
#ifndef ROOTLITE_TH1I
#define ROOTLITE_TH1I

#include "TArrayI.h"
#include "TH1.h"

// One 32-bit integer per bin; contents saturate at +-INT_MAX as in ROOT.
class TH1I : public TH1, public TArrayI {
  public:
    TH1I();
    TH1I(const char *name, const char *title, Int_t nbinsx, Double_t xlow, Double_t xup);
    ~TH1I() override;
    void AddBinContent(Int_t bin) override {
        // Tested before the increment, since going past 2147483647 would overflow a signed
        // integer.
        if (fArray[bin] < 2147483647) ++fArray[bin];
    }
    void AddBinContent(Int_t bin, Double_t w) override;
    void Reset(Option_t *option = "") override;
    Double_t RetrieveBinContent(Int_t bin) const override { return fArray[bin]; }
    void UpdateBinContent(Int_t bin, Double_t content) override;

  protected:
    void SetCells(Int_t ncells) override { TArrayI::Set(ncells); }

    ROOTLITE_CLASS(TH1I)
};

#endif
