#include "gpad/AxisLabels.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace rootlite {
namespace gpad {

namespace {

// Rounds a division width up to 1, 2 or 5 times a power of ten.
double niceWidth(double awidth) {
    int jlog = static_cast<int>(std::log10(awidth));
    if (awidth <= 1) --jlog;
    // The small offset keeps an exact 1, 2 or 5 from rounding up through precision loss.
    const double mantissa = awidth * std::pow(10.0, -jlog) - 1e-10;
    double rounded = 1;
    if (mantissa <= 1)
        rounded = 1;
    else if (mantissa <= 2)
        rounded = 2;
    else if (mantissa <= 5)
        rounded = 5;
    else {
        rounded = 1;
        ++jlog;
    }
    return rounded * std::pow(10.0, jlog);
}

constexpr int kMaxDigits = 5;     // ROOT's TGaxis::fgMaxDigits
constexpr double kEpsilon = 1e-5; // absolute slack TGaxis allows at the axis ends

} // namespace

Divisions OptimizeDivisions(double a1, double a2, int nold) {
    const double al = std::min(a1, a2);
    double ah = std::max(a1, a2);
    if (al == ah) ah = al + 1;
    Divisions d;
    d.nbins = nold;
    int ntemp = std::max(nold, 2);
    for (;;) {
        const double awidth = (ah - al) / ntemp;
        if (!(awidth > 0) || awidth >= FLT_MAX || std::fabs(std::log10(awidth)) > 200) {
            d.low = al;
            d.high = ah;
            d.width = ah - al;
            d.nbins = 1;
            return d;
        }
        d.width = niceWidth(awidth);
        double alb = al / d.width;
        if (std::fabs(alb) > 1e9) {
            d.low = al;
            d.high = ah;
            return d;
        }
        int lwid = static_cast<int>(alb);
        if (alb < 0) --lwid;
        d.low = d.width * lwid;
        alb = ah / d.width + 1.00001;
        int kwid = static_cast<int>(alb);
        if (alb < 0) --kwid;
        d.high = d.width * kwid;
        d.nbins = kwid - lwid;
        if (nold <= 5) {
            // Very few divisions asked for: one wide division rather than several.
            if (nold <= 1 && d.nbins != 1) {
                d.width *= 2;
                d.nbins = 1;
            }
            break;
        }
        // Exactly half the divisions asked for: try again with a finer width.
        if (2 * d.nbins == nold) {
            ++ntemp;
            continue;
        }
        break;
    }
    const Divisions outer = d;
    const double atest = d.width * 0.0001;
    if (al - d.low >= atest) {
        d.low += d.width;
        --d.nbins;
    }
    if (d.high - ah >= atest) {
        d.high -= d.width;
        --d.nbins;
    }
    if (d.low >= d.high) d = outer;
    return d;
}

namespace {

// The printf format of the labels, and the power of ten they are given in.
struct LabelFormat {
    int width = 6, decimals = 2, exponent = 0;
};

LabelFormat chooseFormat(double wmin, double wmax, int n1a, double &wlabel, double &dwlabel) {
    LabelFormat f;
    double ww = std::max(std::fabs(wmin), std::fabs(wmax));
    int nexe = 0;
    bool fixed = false;
    // Divisions below 10^-5: labels of tiny numbers in units of 10^-3k.
    if (std::fabs(wmax - wmin) / n1a < std::pow(10.0, -kMaxDigits)) {
        const double af = std::log10(ww) + kEpsilon;
        if (af < 0) {
            nexe = static_cast<int>(af);
            int iexe = std::abs(nexe);
            if (iexe % 3 == 1)
                iexe += 2;
            else if (iexe % 3 == 2)
                iexe += 1;
            nexe = nexe < 0 ? -iexe : iexe;
            wlabel *= std::pow(10.0, iexe);
            dwlabel *= std::pow(10.0, iexe);
            f.width = kMaxDigits;
            f.decimals = kMaxDigits - 2;
            fixed = true;
        }
    }
    if (!fixed) {
        double af = ww >= 1 ? std::log10(ww) : std::log10(ww * 0.0001);
        af += kEpsilon;
        const int nf = static_cast<int>(af) + 1;
        if (nf > kMaxDigits) {
            do {
                ++nexe;
                ww /= 10;
                wlabel /= 10;
                dwlabel /= 10;
            } while (!(nexe % 3 == 0 && ww <= std::pow(10.0, kMaxDigits - 1)));
        } else if (nf < -kMaxDigits) {
            const double rne = 1 / std::pow(10.0, kMaxDigits - 2);
            do {
                --nexe;
                ww *= 10;
                wlabel *= 10;
                dwlabel *= 10;
            } while (!(nexe % 3 == 0 && ww >= rne));
        }
        int na = 0;
        for (int i = kMaxDigits - 1; i > 0; --i)
            if (std::fabs(ww) < std::pow(10.0, i)) na = kMaxDigits - i;
        for (int ndyn = n1a; ndyn;) {
            if (std::fabs((wmax - wmin) / ndyn) <= 0.999 && na < kMaxDigits - 2) {
                ++na;
                ndyn /= 10;
            } else
                break;
        }
        f.decimals = na;
        f.width = std::max(nf + na, kMaxDigits) + 1;
    }
    if (std::min(wmin, wmax) < 0) ++f.width;
    f.width = std::min(f.width, 32);
    while (dwlabel < std::pow(10.0, -f.decimals)) {
        ++f.width;
        ++f.decimals;
    }
    f.width = std::clamp(f.width, 0, 14);
    f.decimals = std::min(f.decimals, 14);
    f.exponent = nexe;
    return f;
}

// A label as ROOT prints it: no blanks, no trailing zeros or dot, a zero before a leading dot.
std::string formatLabel(const LabelFormat &f, double value) {
    char buf[64];
    if (f.decimals > 0)
        std::snprintf(buf, sizeof buf, "%*.*f", f.width, f.decimals, value);
    else
        std::snprintf(buf, sizeof buf, "%*.1f", f.width + 1, value);
    std::string s(buf);
    s.erase(0, s.find_first_not_of(' '));
    if (!s.empty() && s[0] == '.') s.insert(0, "0");
    if (s.size() > 1 && s[0] == '-' && s[1] == '.') s.insert(1, "0");
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0')
            s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

} // namespace

AxisTicks LinearTicks(double wmin, double wmax, int ndiv) {
    AxisTicks t;
    if (wmin > wmax) std::swap(wmin, wmax);
    if (!(wmax > wmin) || !std::isfinite(wmax - wmin) || ndiv <= 0) return t;
    const int n1a = ndiv % 100;
    const int n2a = (ndiv % 10000 - n1a) / 100;
    if (n1a <= 0) return t;
    Divisions p = OptimizeDivisions(wmin, wmax, n1a);
    if (wmin - p.low > kEpsilon) {
        p.low += p.width;
        --p.nbins;
    }
    if (p.high - wmax > kEpsilon) {
        p.high -= p.width;
        --p.nbins;
    }
    if (p.nbins <= 0 || !(p.width > 0)) return t;
    int nsub = 1;
    if (n2a > 1) nsub = std::max(OptimizeDivisions(p.low, p.low + p.width, n2a).nbins, 1);

    const double dmajor = (p.high - p.low) / p.nbins, dminor = dmajor / nsub;
    for (int k = 0; k <= p.nbins; ++k)
        t.major.push_back(p.low + k * dmajor);
    const double slack = 1e-9 * (wmax - wmin);
    // Secondary ticks fill the axis beyond the first and last label too; counted, since a
    // step below the numbers' resolution would never move.
    for (int k = 1; k <= nsub && p.low - k * dminor >= wmin - slack; ++k)
        t.minor.push_back(p.low - k * dminor);
    for (int k = 0; k < p.nbins * nsub; ++k)
        if (k % nsub != 0) t.minor.push_back(p.low + k * dminor);
    for (int k = 1; k <= nsub && p.high + k * dminor <= wmax + slack; ++k)
        t.minor.push_back(p.high + k * dminor);
    std::sort(t.minor.begin(), t.minor.end());

    double wlabel = p.low, dwlabel = dmajor;
    const LabelFormat f = chooseFormat(p.low, p.high, p.nbins, wlabel, dwlabel);
    for (int k = 0; k <= p.nbins; ++k)
        t.labels.push_back(formatLabel(f, wlabel + k * dwlabel));
    t.exponent = f.exponent;
    return t;
}

AxisTicks LogTicks(double wmin, double wmax) {
    AxisTicks t;
    if (!(wmin > 0) || !(wmax > wmin)) return t;
    const int first = static_cast<int>(std::floor(std::log10(wmin) + 1e-9));
    const int last = static_cast<int>(std::floor(std::log10(wmax) + 1e-9));
    for (int d = first; d <= last; ++d) {
        const double decade = std::pow(10.0, d);
        if (decade >= wmin * (1 - 1e-9)) {
            t.major.push_back(decade);
            char buf[32];
            if (d == 0 || d == 1)
                std::snprintf(buf, sizeof buf, "%d", d == 0 ? 1 : 10);
            else
                std::snprintf(buf, sizeof buf, "10^{%d}", d);
            t.labels.push_back(buf);
        }
        for (int m = 2; m <= 9; ++m) {
            const double x = m * decade;
            if (x >= wmin && x <= wmax) t.minor.push_back(x);
        }
    }
    return t;
}

} // namespace gpad
} // namespace rootlite
