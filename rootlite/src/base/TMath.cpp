#include "TMath.h"

#include <gsl/gsl_randist.h>
#include <gsl/gsl_sf_gamma.h>

// GSL's Landau density is that of ROOT's TMath::Landau with mpv 0 and sigma 1: the location
// parameter is not the most probable value (that lies near -0.22), as in ROOT.
Double_t TMath::Landau(Double_t x, Double_t mpv, Double_t sigma, Bool_t norm) {
    if (sigma <= 0) return 0;
    const Double_t d = gsl_ran_landau_pdf((x - mpv) / sigma);
    return norm ? d / sigma : d;
}

Double_t TMath::Prob(Double_t chi2, Int_t ndf) {
    if (ndf <= 0) return 0;
    if (chi2 <= 0) return chi2 < 0 ? 0 : 1;
    return gsl_sf_gamma_inc_Q(0.5 * ndf, 0.5 * chi2);
}

Double_t TMath::Poisson(Double_t x, Double_t par) {
    if (x < 0 || par < 0) return 0;
    if (x == 0) return std::exp(-par);
    return std::exp(x * std::log(par) - par - std::lgamma(x + 1));
}

Double_t TMath::Factorial(Int_t n) {
    return n < 0 ? 0 : std::tgamma(n + 1.0);
}

Double_t TMath::Binomial(Int_t n, Int_t k) {
    if (k < 0 || n < 0 || k > n) return 0;
    return std::round(std::exp(std::lgamma(n + 1.0) - std::lgamma(k + 1.0) - std::lgamma(n - k + 1.0)));
}
