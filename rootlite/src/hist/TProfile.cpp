/*
 * Keeps one- and two-dimensional histograms whose bins give the weighted mean of a further value v
 * instead of a count. A fill adds w*v to fArray, w*v*v to fSumw2, w to fBinEntries and, once
 * squares are kept, w*w to fBinSumw2; means and errors are worked out from these sums when read.
 * Both classes share the helpers of the unnamed namespace. BuildOptions has to size the arrays
 * before the first fill, since addToBin indexes them unchecked.
 */
#include "TProfile.h"
#include "TProfile2D.h"

#include "TError.h"
#include "hist/Stats.h"

#include <cmath>
#include <cstring>

namespace {

// The letters are looked for in a fixed order and in either case, so "s" wins over "i" and "i"
// over "g": "gi" gives kERRORSPREADI. A null or letterless option gives the error of the mean.
TProfile::EErrorType errorMode(Option_t *option) {
    TString opt(option ? option : "");
    if (opt.Contains("s") || opt.Contains("S")) return TProfile::kERRORSPREAD;
    if (opt.Contains("i") || opt.Contains("I")) return TProfile::kERRORSPREADI;
    if (opt.Contains("g") || opt.Contains("G")) return TProfile::kERRORSPREADG;
    return TProfile::kERRORMEAN;
}

// The error of a profile bin from its raw sums (TProfile and TProfile2D alike).
Double_t profileError(TProfile::EErrorType mode, Double_t cont, Double_t sum, Double_t err2,
                      Double_t neff) {
    // Without weight there is no mean to divide out. As an example, fills of 1 and 3 with weight 1
    // give cont 4, sum 2 and err2 10: the mean is 2, the spread sqrt(10/2 - 4) = 1, and the error
    // of the mean 1/sqrt(2), about 0.71.
    if (sum == 0) return 0;
    if (mode == TProfile::kERRORSPREADG) return 1. / std::sqrt(sum);
    const Double_t mean = cont / sum;
    // Rounding can push this variance slightly below zero when the values are nearly equal; fabs
    // keeps sqrt from returning NaN.
    const Double_t eprim = std::sqrt(std::fabs(err2 / sum - mean * mean));
    if (mode == TProfile::kERRORSPREADI) {
        if (eprim != 0) return eprim / std::sqrt(neff);
        return 1 / std::sqrt(12 * neff); // integer values: a spread of 1/sqrt(12)
    }
    if (mode == TProfile::kERRORSPREAD) return eprim;
    return eprim / std::sqrt(neff);
}

// Starts (or drops) the per-bin sums of w^2 of a profile; the fills so far all had weight 1.
void keepBinSumw2(TArrayD &binSumw2, const TArrayD &binEntries, Int_t ncells, Bool_t flag) {
    if (!flag) {
        binSumw2.Set(0);
        return;
    }
    // Sums already being kept must survive a second call, as copying the entries again would
    // overwrite w*w with w.
    if (binSumw2.fN == ncells) return;
    binSumw2.Set(ncells);
    for (Int_t bin = 0; bin < ncells; ++bin)
        binSumw2.fArray[bin] = binEntries.fArray[bin];
}

// Adds value v with weight w to a profile bin's sums.
void addToBin(Double_t *sumwv, Double_t *sumwv2, TArrayD &binSumw2, TArrayD &binEntries, Int_t bin,
              Double_t v, Double_t w) {
    sumwv[bin] += w * v;
    sumwv2[bin] += w * v * v;
    if (binSumw2.fN) binSumw2.fArray[bin] += w * w;
    binEntries.fArray[bin] += w;
}

} // namespace

TProfile::TProfile() : TH1D() {}

TProfile::TProfile(const char *name, const char *title, Int_t nbinsx, Double_t xlow, Double_t xup,
                   Option_t *option)
    : TH1D(name, title, nbinsx, xlow, xup) {
    // Equal limits turn the range test in Fill off, so y is not restricted.
    BuildOptions(0, 0, option);
}

TProfile::TProfile(const char *name, const char *title, Int_t nbinsx, Double_t xlow, Double_t xup,
                   Double_t ylow, Double_t yup, Option_t *option)
    : TH1D(name, title, nbinsx, xlow, xup) {
    BuildOptions(ylow, yup, option);
}

TProfile::~TProfile() = default;

void TProfile::BuildOptions(Double_t ymin, Double_t ymax, Option_t *option) {
    SetErrorOption(option);
    fYmin = ymin;
    fYmax = ymax;
    fBinEntries.Set(fNcells);
    // fSumw2 holds the sum of w*y*y here, not of w*w as in a plain histogram, and is sized
    // whatever the default, because addToBin writes to it on each call.
    fSumw2.Set(fNcells);
    if (GetDefaultSumw2()) fBinSumw2.Set(fNcells);
}

void TProfile::SetErrorOption(Option_t *option) {
    fErrorMode = errorMode(option);
}

Option_t *TProfile::GetErrorOption() const {
    switch (fErrorMode) {
    case kERRORSPREAD:
        return "s";
    case kERRORSPREADI:
        return "i";
    case kERRORSPREADG:
        return "g";
    default:
        return "";
    }
}

Int_t TProfile::Fill(Double_t) {
    Error("TProfile::Fill", "Invalid signature - do nothing");
    return -1;
}

Int_t TProfile::Fill(Double_t x, Double_t y) {
    return Fill(x, y, 1.0);
}

Int_t TProfile::Fill(Double_t x, Double_t y, Double_t w) {
    if (fYmin != fYmax) {
        // NaN compares false with both limits and needs its own test. A rejected y leaves even
        // fEntries unchanged.
        if (y < fYmin || y > fYmax || std::isnan(y)) return -1;
    }
    fEntries++;
    const Int_t bin = fXaxis.FindBin(x);
    if (bin < 0) return -1;
    // This has to come before addToBin: Sumw2 copies the bin entries as sums of squares, which is
    // right only while the new weight is not among them. Three fills of weight 1 followed by one
    // of weight 2 give 3 + 4 = 7, with 5 as the sum of weights.
    if (!fBinSumw2.fN && w != 1.0 && !TestBit(kIsNotW)) Sumw2();
    addToBin(fArray, fSumw2.fArray, fBinSumw2, fBinEntries, bin, y, w);
    // The bin has its content by now, but a flow bin stays out of the running totals unless
    // overflows count, and the caller gets -1 although the bin was filled.
    if (rootlite::IsFlowBin(fXaxis, bin) && !StatOverflowsNow()) return -1;
    AddStats(w, x);
    fTsumwy += w * y;
    fTsumwy2 += w * y * y;
    return bin;
}

Double_t TProfile::GetBinContent(Int_t bin) const {
    if (bin < 0 || bin >= fNcells) return 0;
    // Covers weights that cancel to 0 as well as bins that were not filled.
    if (fBinEntries.fArray[bin] == 0) return 0;
    return fArray[bin] / fBinEntries.fArray[bin];
}

Double_t TProfile::GetBinEntries(Int_t bin) const {
    if (bin < 0 || bin >= fNcells) return 0;
    return fBinEntries.fArray[bin];
}

Double_t TProfile::GetBinEffectiveEntries(Int_t bin) const {
    if (bin < 0 || bin >= fNcells) return 0;
    const Double_t sumw = fBinEntries.fArray[bin];
    if (fBinSumw2.fN != fNcells) return sumw;
    const Double_t sumw2 = fBinSumw2.fArray[bin];
    // Weights 1, 1, 1 and 2 give 25/7, about 3.6 effective entries, against a weight sum of 5.
    return sumw2 > 0 ? sumw * sumw / sumw2 : 0;
}

Double_t TProfile::GetBinError(Int_t bin) const {
    if (bin < 0 || bin >= fNcells) return 0;
    return profileError(fErrorMode, fArray[bin], fBinEntries.fArray[bin], fSumw2.fArray[bin],
                        GetBinEffectiveEntries(bin));
}

void TProfile::GetStats(Double_t *stats) const {
    // The running totals cannot serve a restricted axis range, so the moments are then rebuilt
    // from the bins. These take the bin centre for x and may differ slightly from totals made with
    // exact values. The array needs room for six numbers.
    if (fTsumw == 0 || fXaxis.TestBit(TAxis::kAxisRange)) {
        for (Int_t i = 0; i < 6; ++i)
            stats[i] = 0;
        const rootlite::StatRange r = rootlite::StatBins(fXaxis, StatOverflowsNow());
        for (Int_t bin = r.first; bin <= r.last; ++bin) {
            const Double_t w = fBinEntries.fArray[bin];
            rootlite::AddMoments(stats, w, fBinSumw2.fN ? fBinSumw2.fArray[bin] : w,
                                 fXaxis.GetBinCenter(bin));
            stats[4] += fArray[bin];
            stats[5] += fSumw2.fArray[bin];
        }
    } else {
        stats[0] = fTsumw;
        stats[1] = fTsumw2;
        stats[2] = fTsumwx;
        stats[3] = fTsumwx2;
        stats[4] = fTsumwy;
        stats[5] = fTsumwy2;
    }
}

void TProfile::PutStats(Double_t *stats) {
    TH1::PutStats(stats);
    fTsumwy = stats[4];
    fTsumwy2 = stats[5];
}

void TProfile::Reset(Option_t *option) {
    TH1D::Reset(option);
    // Entries left behind here would divide the contents of later fills by a stale weight.
    fBinEntries.Reset();
    fBinSumw2.Reset();
    fTsumwy = fTsumwy2 = 0;
}

void TProfile::Sumw2(Bool_t flag) {
    keepBinSumw2(fBinSumw2, fBinEntries, fNcells, flag);
}

// ---------------------------------------------------------------------------------------------

TProfile2D::TProfile2D() : TH2D() {}

TProfile2D::TProfile2D(const char *name, const char *title, Int_t nbinsx, Double_t xlow,
                       Double_t xup, Int_t nbinsy, Double_t ylow, Double_t yup, Option_t *option)
    : TH2D(name, title, nbinsx, xlow, xup, nbinsy, ylow, yup) {
    BuildOptions(0, 0, option);
}

TProfile2D::TProfile2D(const char *name, const char *title, Int_t nbinsx, Double_t xlow,
                       Double_t xup, Int_t nbinsy, Double_t ylow, Double_t yup, Double_t zlow,
                       Double_t zup, Option_t *option)
    : TH2D(name, title, nbinsx, xlow, xup, nbinsy, ylow, yup) {
    BuildOptions(zlow, zup, option);
}

TProfile2D::~TProfile2D() = default;

void TProfile2D::BuildOptions(Double_t zmin, Double_t zmax, Option_t *option) {
    SetErrorOption(option);
    fZmin = zmin;
    fZmax = zmax;
    fBinEntries.Set(fNcells);
    fSumw2.Set(fNcells);
    if (GetDefaultSumw2()) fBinSumw2.Set(fNcells);
}

void TProfile2D::SetErrorOption(Option_t *option) {
    fErrorMode = errorMode(option);
}

Int_t TProfile2D::Fill(Double_t, Double_t) {
    Error("TProfile2D::Fill", "Invalid signature - do nothing");
    return -1;
}

Int_t TProfile2D::Fill(Double_t x, Double_t y, Double_t z) {
    return Fill(x, y, z, 1.0);
}

Int_t TProfile2D::Fill(Double_t x, Double_t y, Double_t z, Double_t w) {
    if (fZmin != fZmax) {
        if (z < fZmin || z > fZmax || std::isnan(z)) return -1;
    }
    fEntries++;
    const Int_t binx = fXaxis.FindBin(x);
    const Int_t biny = fYaxis.FindBin(y);
    if (binx < 0 || biny < 0) return -1;
    const Int_t bin = GetBin(binx, biny);
    if (!fBinSumw2.fN && w != 1.0 && !TestBit(kIsNotW)) Sumw2();
    addToBin(fArray, fSumw2.fArray, fBinSumw2, fBinEntries, bin, z, w);
    // A flow bin on either axis is enough to keep the fill out of the totals.
    const bool flow = rootlite::IsFlowBin(fXaxis, binx) || rootlite::IsFlowBin(fYaxis, biny);
    if (flow && !StatOverflowsNow()) return -1;
    AddStats(w, x, y);
    fTsumwz += w * z;
    fTsumwz2 += w * z * z;
    return bin;
}

Double_t TProfile2D::GetBinContent(Int_t bin) const {
    if (bin < 0 || bin >= fNcells) return 0;
    if (fBinEntries.fArray[bin] == 0) return 0;
    return fArray[bin] / fBinEntries.fArray[bin];
}

Double_t TProfile2D::GetBinEntries(Int_t bin) const {
    if (bin < 0 || bin >= fNcells) return 0;
    return fBinEntries.fArray[bin];
}

Double_t TProfile2D::GetBinError(Int_t bin) const {
    if (bin < 0 || bin >= fNcells) return 0;
    const Double_t sumw = fBinEntries.fArray[bin];
    // Same rule as TProfile::GetBinEffectiveEntries: while no squares are kept, the weight sum
    // serves as the count.
    Double_t neff = sumw;
    if (fBinSumw2.fN == fNcells)
        neff = fBinSumw2.fArray[bin] > 0 ? sumw * sumw / fBinSumw2.fArray[bin] : 0;
    return profileError(fErrorMode, fArray[bin], sumw, fSumw2.fArray[bin], neff);
}

void TProfile2D::GetStats(Double_t *stats) const {
    if (fTsumw == 0 || fXaxis.TestBit(TAxis::kAxisRange) || fYaxis.TestBit(TAxis::kAxisRange)) {
        for (Int_t i = 0; i < 9; ++i)
            stats[i] = 0;
        // The flow bins count as in TProfile and TH2 (and ROOT's TProfile2D).
        const rootlite::StatRange rx = rootlite::StatBins(fXaxis, StatOverflowsNow());
        const rootlite::StatRange ry = rootlite::StatBins(fYaxis, StatOverflowsNow());
        for (Int_t by = ry.first; by <= ry.last; ++by) {
            for (Int_t bx = rx.first; bx <= rx.last; ++bx) {
                const Int_t bin = GetBin(bx, by);
                const Double_t w = fBinEntries.fArray[bin];
                rootlite::AddMoments(stats, w, fBinSumw2.fN ? fBinSumw2.fArray[bin] : w,
                                     fXaxis.GetBinCenter(bx), fYaxis.GetBinCenter(by));
                // Slots 4 to 6 belong to the y and xy moments here, so the z sums go to 7 and 8,
                // and the caller's array needs room for nine numbers.
                stats[7] += fArray[bin];
                stats[8] += fSumw2.fArray[bin];
            }
        }
    } else {
        stats[0] = fTsumw;
        stats[1] = fTsumw2;
        stats[2] = fTsumwx;
        stats[3] = fTsumwx2;
        stats[4] = fTsumwy;
        stats[5] = fTsumwy2;
        stats[6] = fTsumwxy;
        stats[7] = fTsumwz;
        stats[8] = fTsumwz2;
    }
}

void TProfile2D::PutStats(Double_t *stats) {
    TH2::PutStats(stats);
    fTsumwz = stats[7];
    fTsumwz2 = stats[8];
}

void TProfile2D::Reset(Option_t *option) {
    TH2D::Reset(option);
    fBinEntries.Reset();
    fBinSumw2.Reset();
    fTsumwz = fTsumwz2 = 0;
}

void TProfile2D::Sumw2(Bool_t flag) {
    keepBinSumw2(fBinSumw2, fBinEntries, fNcells, flag);
}
