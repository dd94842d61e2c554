#ifndef ROOTLITE_TProfile
#define ROOTLITE_TProfile

#include "TH1.h"

// Mean of y per x bin. ROOT's raw sums are kept per bin: fArray holds the sum of w*y,
// fSumw2 the sum of w*y*y, fBinEntries the sum of w and, when weights other than 1 were
// used, fBinSumw2 the sum of w*w.
class TProfile : public TH1D {
  public:
    enum EErrorType { kERRORMEAN = 0, kERRORSPREAD, kERRORSPREADI, kERRORSPREADG };

    TProfile();
    TProfile(const char *name, const char *title, Int_t nbinsx, Double_t xlow, Double_t xup,
             Option_t *option = "");
    TProfile(const char *name, const char *title, Int_t nbinsx, Double_t xlow, Double_t xup,
             Double_t ylow, Double_t yup, Option_t *option = "");
    ~TProfile() override;

    Int_t Fill(Double_t x) override;
    Int_t Fill(Double_t x, Double_t y) override;
    Int_t Fill(Double_t x, Double_t y, Double_t w) override;
    using TH1::GetBinContent;
    Double_t GetBinContent(Int_t bin) const override;
    // A cell's value is its mean, as in ROOT: Integral, GetMaximum and the projections see
    // means, not the sums kept.
    Double_t RetrieveBinContent(Int_t bin) const override { return TProfile::GetBinContent(bin); }
    Double_t GetBinError(Int_t bin) const override;
    virtual Double_t GetBinEntries(Int_t bin) const;
    virtual Double_t GetBinEffectiveEntries(Int_t bin) const;
    void GetStats(Double_t *stats) const override;
    void PutStats(Double_t *stats) override;
    // Profiles merged as profiles: sums of w*y, w*y*y, w and w*w per cell (HistMerge.cpp).
    Long64_t Merge(TCollection *list) override;
    void Reset(Option_t *option = "") override;
    void Sumw2(Bool_t flag = kTRUE) override;
    void SetErrorOption(Option_t *option = "");
    Option_t *GetErrorOption() const;
    TArrayD *GetBinSumw2() { return &fBinSumw2; }
    const TArrayD *GetBinSumw2() const { return &fBinSumw2; }
    Double_t GetYmin() const { return fYmin; }
    Double_t GetYmax() const { return fYmax; }

  protected:
    void BuildOptions(Double_t ymin, Double_t ymax, Option_t *option);

    TArrayD fBinEntries;
    EErrorType fErrorMode = kERRORMEAN;
    Double_t fYmin = 0;
    Double_t fYmax = 0;
    Double_t fTsumwy = 0;
    Double_t fTsumwy2 = 0;
    TArrayD fBinSumw2;

    ROOTLITE_CLASS(TProfile)
};

#endif
