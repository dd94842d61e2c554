#ifndef ROOTLITE_TProfile2D
#define ROOTLITE_TProfile2D

#include "TH2.h"
#include "TProfile.h"

// Mean of z per (x, y) bin, with the raw sums of TProfile.
class TProfile2D : public TH2D {
  public:
    TProfile2D();
    TProfile2D(const char *name, const char *title, Int_t nbinsx, Double_t xlow, Double_t xup,
               Int_t nbinsy, Double_t ylow, Double_t yup, Option_t *option = "");
    TProfile2D(const char *name, const char *title, Int_t nbinsx, Double_t xlow, Double_t xup,
               Int_t nbinsy, Double_t ylow, Double_t yup, Double_t zlow, Double_t zup,
               Option_t *option = "");
    ~TProfile2D() override;

    using TH2D::Fill;
    Int_t Fill(Double_t x, Double_t y) override;
    Int_t Fill(Double_t x, Double_t y, Double_t z) override;
    virtual Int_t Fill(Double_t x, Double_t y, Double_t z, Double_t w);
    using TH1::GetBinContent;
    Double_t GetBinContent(Int_t bin) const override;
    // A cell's value is its mean, as in ROOT: Integral, GetMaximum and the projections see
    // means, not the sums kept.
    Double_t RetrieveBinContent(Int_t bin) const override { return TProfile2D::GetBinContent(bin); }
    Double_t GetBinError(Int_t bin) const override;
    virtual Double_t GetBinEntries(Int_t bin) const;
    void GetStats(Double_t *stats) const override;
    void PutStats(Double_t *stats) override;
    // Profiles merged as profiles: sums of w*y, w*y*y, w and w*w per cell (HistMerge.cpp).
    Long64_t Merge(TCollection *list) override;
    void Reset(Option_t *option = "") override;
    void Sumw2(Bool_t flag = kTRUE) override;
    void SetErrorOption(Option_t *option = "");

  protected:
    void BuildOptions(Double_t zmin, Double_t zmax, Option_t *option);

    TArrayD fBinEntries;
    // Uses TProfile's enum, so one set of error modes serves both profile classes.
    TProfile::EErrorType fErrorMode = TProfile::kERRORMEAN;
    Double_t fZmin = 0;
    Double_t fZmax = 0;
    Double_t fTsumwz = 0;
    Double_t fTsumwz2 = 0;
    // Needed only once weights other than 1 are used, as in TProfile.
    TArrayD fBinSumw2;

    ROOTLITE_CLASS(TProfile2D)
};

#endif
