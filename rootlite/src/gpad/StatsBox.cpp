#include "gpad/StatsBox.h"

#include "TF1.h"
#include "TH1.h"
#include "TList.h"
#include "TProfile.h"
#include "TStyle.h"

#include <cmath>
#include <cstdio>

namespace rootlite {
namespace gpad {

namespace {

std::string format(const std::string &fmt, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, ("%" + fmt).c_str(), v);
    std::string s(buf);
    s.erase(0, s.find_first_not_of(' '));
    return s;
}

// Digit k (from the right, 0 first) of a SetOptStat or SetOptFit value.
int digit(int value, int k) {
    for (int i = 0; i < k; ++i)
        value /= 10;
    return value % 10;
}

} // namespace

StatLines StatsOf(const TH1 &h, int optStat, int optFit) {
    StatLines lines;
    const std::string sf = gStyle->GetStatFormat(), ff = gStyle->GetFitFormat();
    const bool h2 = h.GetDimension() == 2, two = h2 || h.InheritsFrom(TProfile::Class());
    const double n = h.GetEntries();
    auto value = [&](double v, double err, bool withError) {
        return withError ? format(sf, v) + " #pm " + format(sf, err) : format(sf, v);
    };
    if (digit(optStat, 0)) lines.push_back({h.GetName(), ""});
    if (digit(optStat, 1)) lines.push_back({"Entries", format(".0f", n)});
    if (const int m = digit(optStat, 2)) {
        // ROOT names x "Mean x" only where y has a line of its own in a two-dimensional histogram.
        for (int axis = 1; axis <= (two ? 2 : 1); ++axis) {
            const double err = n > 0 ? h.GetStdDev(axis) / std::sqrt(n) : 0;
            lines.push_back({h2 ? (axis == 1 ? "Mean x" : "Mean y") : axis == 1 ? "Mean" : "Mean y",
                             value(h.GetMean(axis), err, m == 2)});
        }
    }
    if (const int r = digit(optStat, 3)) {
        for (int axis = 1; axis <= (two ? 2 : 1); ++axis) {
            const double err = n > 0 ? h.GetStdDev(axis) / std::sqrt(2 * n) : 0;
            lines.push_back({h2 ? (axis == 1 ? "Std Dev x" : "Std Dev y") : axis == 1 ? "Std Dev" : "Std Dev y",
                             value(h.GetStdDev(axis), err, r == 2)});
        }
    }
    if (h.GetDimension() == 1) {
        if (digit(optStat, 4)) lines.push_back({"Underflow", format(sf, h.GetBinContent(0))});
        if (digit(optStat, 5)) lines.push_back({"Overflow", format(sf, h.GetBinContent(h.GetNbinsX() + 1))});
    }
    if (digit(optStat, 6)) lines.push_back({"Integral", format(sf, h.Integral())});
    // The last function fitted, as SetOptFit's pcev asks: values (v, the units), errors (e),
    // chi2/ndf (c), probability (p, the thousands).
    const TF1 *fit = nullptr;
    if (optFit && h.GetListOfFunctions())
        for (TObject *o : *h.GetListOfFunctions())
            if (o->InheritsFrom(TF1::Class())) fit = static_cast<const TF1 *>(o);
    if (fit) {
        if (digit(optFit, 2))
            lines.push_back({"#chi^{2} / ndf", format(ff, fit->GetChisquare()) + " / " + std::to_string(fit->GetNDF())});
        if (digit(optFit, 3)) lines.push_back({"Prob", format(ff, fit->GetProb())});
        if (digit(optFit, 0))
            for (int i = 0; i < fit->GetNpar(); ++i) {
                std::string v = format(ff, fit->GetParameter(i));
                if (digit(optFit, 1)) v += " #pm " + format(ff, fit->GetParError(i));
                lines.push_back({fit->GetParName(i), v});
            }
    }
    return lines;
}

} // namespace gpad
} // namespace rootlite
