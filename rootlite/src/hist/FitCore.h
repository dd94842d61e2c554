#ifndef ROOTLITE_HIST_FITCORE_H
#define ROOTLITE_HIST_FITCORE_H

// The minimisations behind TH1::Fit, on a list of points (bin centres, contents, errors).

#include "RtypesCore.h"

#include <vector>

class TF1;

namespace rootlite {

struct FitPoints {
    std::vector<Double_t> x, y, e;
};

struct FitResult {
    std::vector<Double_t> params, errors, cov; // cov: npar x npar, row by row
    Double_t fcn = 0;                          // the minimised value
    Double_t chi2 = 0; // the chi-square, or twice the likelihood ratio to the saturated model
    Double_t edm = 0;  // 0.5 g^T C g at the minimum, as Minuit estimates its distance
    Int_t ndf = 0;
    Int_t ncalls = 0;
};

// Both start from f1's parameters and leave f1 unchanged. They return 0 when converged,
// 4 when the minimiser stopped without converging, -1 when the points cannot determine the
// parameters (fewer points than parameters).
Int_t FitChisquare(const TF1 &f1, const FitPoints &pts, FitResult &r);
Int_t FitLikelihood(const TF1 &f1, const FitPoints &pts, FitResult &r);

} // namespace rootlite

#endif
