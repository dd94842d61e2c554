#include "TH1I.h"
#include "TH2F.h"

#include <climits>

TH1I::TH1I() : TH1() {}

TH1I::TH1I(const char *name, const char *title, Int_t nbinsx, Double_t xlow, Double_t xup)
    : TH1(name, title, nbinsx, xlow, xup) {
    TArrayI::Set(fNcells);
    if (GetDefaultSumw2()) Sumw2();
}

TH1I::~TH1I() = default;

void TH1I::AddBinContent(Int_t bin, Double_t w) {
    UpdateBinContent(bin, static_cast<Double_t>(static_cast<Long64_t>(fArray[bin]) + static_cast<Long64_t>(w)));
}

void TH1I::UpdateBinContent(Int_t bin, Double_t content) {
    if (content > INT_MAX)
        fArray[bin] = INT_MAX;
    else if (content < -INT_MAX)
        fArray[bin] = -INT_MAX;
    else
        fArray[bin] = static_cast<Int_t>(content);
}

void TH1I::Reset(Option_t *option) {
    TH1::Reset(option);
    TArrayI::Reset();
}

TH2F::TH2F() : TH2() {}

TH2F::TH2F(const char *name, const char *title, Int_t nbinsx, Double_t xlow, Double_t xup,
           Int_t nbinsy, Double_t ylow, Double_t yup)
    : TH2(name, title, nbinsx, xlow, xup, nbinsy, ylow, yup) {
    TArrayF::Set(fNcells);
    if (GetDefaultSumw2()) Sumw2();
}

TH2F::~TH2F() = default;

void TH2F::Reset(Option_t *option) {
    TH2::Reset(option);
    TArrayF::Reset();
}
