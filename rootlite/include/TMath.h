/*
 * Supplies constants, thin inline wrappers over the standard math functions, and templates that
 * work on plain arrays given as a length and a pointer. Nothing here keeps state, so calls may
 * come in any order. The array templates lean on standard algorithms and on each other: RMS
 * forwards to StdDev, which takes its centre from Mean. Landau, Prob, Poisson, Factorial and
 * Binomial are only declared here.
 */
#ifndef ROOTLITE_TMath
#define ROOTLITE_TMath

// The part of ROOT's TMath that analysis code uses most: constants, elementary functions,
// the common distributions and statistics over arrays.

#include "RtypesCore.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <vector>

namespace TMath {

constexpr Double_t Pi() { return 3.14159265358979323846; }
constexpr Double_t TwoPi() { return 2.0 * Pi(); }
constexpr Double_t PiOver2() { return Pi() / 2.0; }
constexpr Double_t PiOver4() { return Pi() / 4.0; }
constexpr Double_t InvPi() { return 1.0 / Pi(); }
constexpr Double_t E() { return 2.71828182845904523536; }
constexpr Double_t Ln10() { return 2.30258509299404568402; }
constexpr Double_t LogE() { return 0.43429448190325182765; }
constexpr Double_t Sqrt2() { return 1.41421356237309504880; }
constexpr Double_t RadToDeg() { return 180.0 / Pi(); }
constexpr Double_t DegToRad() { return Pi() / 180.0; }
constexpr Double_t C() { return 2.99792458e8; }    // m s^-1
constexpr Double_t Ccgs() { return 2.99792458e10; } // cm s^-1
constexpr Double_t H() { return 6.62607015e-34; }   // J s
constexpr Double_t K() { return 1.380649e-23; }     // J K^-1
constexpr Double_t Qe() { return 1.602176634e-19; } // C
constexpr Double_t Na() { return 6.02214076e23; }   // mol^-1

inline Double_t Sqrt(Double_t x) { return std::sqrt(x); }
inline Double_t Exp(Double_t x) { return std::exp(x); }
inline Double_t Log(Double_t x) { return std::log(x); }
inline Double_t Log10(Double_t x) { return std::log10(x); }
inline Double_t Log2(Double_t x) { return std::log2(x); }
inline Double_t Power(Double_t x, Double_t y) { return std::pow(x, y); }
inline Double_t Power(Double_t x, Int_t y) { return std::pow(x, y); }
inline Double_t Sq(Double_t x) { return x * x; }
inline Double_t Sin(Double_t x) { return std::sin(x); }
inline Double_t Cos(Double_t x) { return std::cos(x); }
inline Double_t Tan(Double_t x) { return std::tan(x); }
inline Double_t ASin(Double_t x) { return std::asin(x); }
inline Double_t ACos(Double_t x) { return std::acos(x); }
inline Double_t ATan(Double_t x) { return std::atan(x); }
inline Double_t ATan2(Double_t y, Double_t x) { return std::atan2(y, x); }
inline Double_t SinH(Double_t x) { return std::sinh(x); }
inline Double_t CosH(Double_t x) { return std::cosh(x); }
inline Double_t TanH(Double_t x) { return std::tanh(x); }
inline Double_t Hypot(Double_t x, Double_t y) { return std::hypot(x, y); }
inline Double_t Floor(Double_t x) { return std::floor(x); }
inline Double_t Ceil(Double_t x) { return std::ceil(x); }
// Rounds down before the cast, because a cast alone drops the fraction towards zero: -2.5 gives -3
// here, not -2. The result must fit an Int_t.
inline Int_t FloorNint(Double_t x) { return static_cast<Int_t>(std::floor(x)); }
inline Int_t CeilNint(Double_t x) { return static_cast<Int_t>(std::ceil(x)); }
// Nearest integer, halves rounded to the even neighbour as ROOT does.
inline Int_t Nint(Double_t x) { return static_cast<Int_t>(std::nearbyint(x)); }
inline Double_t Erf(Double_t x) { return std::erf(x); }
inline Double_t Erfc(Double_t x) { return std::erfc(x); }
inline Double_t Gamma(Double_t x) { return std::tgamma(x); }
inline Double_t LnGamma(Double_t x) { return std::lgamma(x); }
inline Bool_t IsNaN(Double_t x) { return std::isnan(x); }
inline Bool_t Finite(Double_t x) { return std::isfinite(x); }
inline Double_t QuietNaN() { return std::numeric_limits<Double_t>::quiet_NaN(); }
inline Double_t Infinity() { return std::numeric_limits<Double_t>::infinity(); }
inline Bool_t Even(Long_t a) { return !(a & 1); }
inline Bool_t Odd(Long_t a) { return a & 1; }

template <typename T> inline T Abs(T x) { return x < 0 ? -x : x; }
template <typename T> inline T Min(T a, T b) { return a < b ? a : b; }
template <typename T> inline T Max(T a, T b) { return a > b ? a : b; }
// The magnitude of a with the sign of b; a zero b counts as positive, so Sign(-3, 0) is 3.
template <typename T> inline T Sign(T a, T b) { return b >= 0 ? Abs(a) : -Abs(a); }
// The comparison is strict, so with eps 0 even identical values are not equal.
inline Bool_t AreEqualAbs(Double_t a, Double_t b, Double_t eps) { return std::fabs(a - b) < eps; }
inline Bool_t AreEqualRel(Double_t a, Double_t b, Double_t rel) {
    // The tolerance is rel times the mean magnitude: for 100 and 101 with rel 0.01 it is 1.005, so
    // they match. Using <= lets two zeros compare equal.
    return std::fabs(a - b) <= 0.5 * rel * (std::fabs(a) + std::fabs(b));
}

// Gaussian of mean and sigma; with norm the density (integral 1), else 1 at the mean.
inline Double_t Gaus(Double_t x, Double_t mean = 0, Double_t sigma = 1, Bool_t norm = kFALSE) {
    // Returned ahead of the division by sigma, whatever x and norm are.
    if (sigma == 0) return 1.e30;
    const Double_t u = (x - mean) / sigma;
    const Double_t g = std::exp(-0.5 * u * u);
    // The constant is the square root of 2 pi. For x = 1, mean 0 and sigma 2, u is 0.5 and g about
    // 0.8825; with norm that becomes about 0.176.
    return norm ? g / (2.50662827463100050 * sigma) : g;
}
Double_t Landau(Double_t x, Double_t mpv = 0, Double_t sigma = 1, Bool_t norm = kFALSE);
// Probability that a chi-square of ndf degrees of freedom exceeds chi2.
Double_t Prob(Double_t chi2, Int_t ndf);
Double_t Poisson(Double_t x, Double_t par);
Double_t Factorial(Int_t n);
Double_t Binomial(Int_t n, Int_t k);

template <typename T> Long64_t LocMin(Long64_t n, const T *a) {
    // Among equal minima the first index wins: {3, 1, 1} gives 1. An empty or null array gives -1.
    return n <= 0 || !a ? -1 : std::min_element(a, a + n) - a;
}
template <typename T> Long64_t LocMax(Long64_t n, const T *a) {
    return n <= 0 || !a ? -1 : std::max_element(a, a + n) - a;
}
// Needs n of at least 1, since the iterator is dereferenced without the empty check that LocMin
// makes.
template <typename T> T MinElement(Long64_t n, const T *a) { return *std::min_element(a, a + n); }
template <typename T> T MaxElement(Long64_t n, const T *a) { return *std::max_element(a, a + n); }
template <typename T> Double_t Mean(Long64_t n, const T *a) {
    if (n <= 0) return 0;
    Double_t s = 0;
    // Summing in a Double_t keeps the fraction for integer arrays: {1, 2} gives 1.5.
    for (Long64_t i = 0; i < n; ++i) s += a[i];
    return s / n;
}
// Sample standard deviation (divided by n - 1), as ROOT's TMath::RMS and StdDev.
template <typename T> Double_t StdDev(Long64_t n, const T *a) {
    // A single value has no spread, and n - 1 would be a zero divisor below.
    if (n <= 1) return 0;
    const Double_t m = Mean(n, a);
    Double_t s = 0;
    for (Long64_t i = 0; i < n; ++i) s += (a[i] - m) * (a[i] - m);
    return std::sqrt(s / (n - 1));
}
// The spread about the mean, not the root of the mean square: {1, 3} gives about 1.414, not 2.236.
template <typename T> Double_t RMS(Long64_t n, const T *a) { return StdDev(n, a); }
template <typename T> Double_t Median(Long64_t n, const T *a) {
    if (n <= 0) return 0;
    // Works on a copy because nth_element reorders its range, and the caller's array is const.
    std::vector<T> v(a, a + n);
    const Long64_t k = n / 2;
    std::nth_element(v.begin(), v.begin() + k, v.end());
    if (n % 2) return v[k];
    const T hi = v[k];
    // After nth_element nothing before position k exceeds v[k], so the lower middle value is the
    // largest of that front part. For {4, 1, 3, 2}, k is 2, hi 3 and lo 2, giving 2.5.
    const T lo = *std::max_element(v.begin(), v.begin() + k);
    return 0.5 * (Double_t(lo) + Double_t(hi));
}
// Index of the last element <= value in a sorted array (-1 when value is below all).
template <typename T> Long64_t BinarySearch(Long64_t n, const T *a, T value) {
    // upper_bound finds the first element greater than value, so stepping back one lands on the
    // last of any duplicates: 3 in {1, 3, 3, 7} gives 2.
    return std::upper_bound(a, a + n, value) - a - 1;
}
// Fills index with the positions of a in ascending (or descending) order.
template <typename T, typename I> void Sort(I n, const T *a, I *index, Bool_t down = kTRUE) {
    std::iota(index, index + n, I(0));
    // Only index is rearranged, and it must have room for n entries. Stable sorting keeps ties in
    // their original order both ways: {5, 9, 5} descending gives 1, 0, 2.
    if (down)
        std::stable_sort(index, index + n, [a](I x, I y) { return a[x] > a[y]; });
    else
        std::stable_sort(index, index + n, [a](I x, I y) { return a[x] < a[y]; });
}

} // namespace TMath

#endif
