#include "FillCounts.h"

#include "TH1.h"

#include <cmath>
#include <limits>
#include <map>

namespace quindle {

bool ApplyCounts(TH1 &h, const uint64_t *counts, size_t n, uint64_t beyond) {
    if (h.GetEntries() != 0 || TH1::GetStatOverflows()) return false;
    // A float bin stops growing at 2^24: one more is rounded back to it.
    const bool floatBins = dynamic_cast<TH1F *>(&h) != nullptr;
    const double floatCeiling = 16777216.0;
    std::map<int, uint64_t> bins; // bin -> fills, in bin order
    uint64_t entries = beyond, sumw = 0, sumwx = 0, sumwx2 = 0;
    for (size_t x = 0; x < n; ++x) {
        const uint64_t c = counts[x];
        if (c == 0) continue;
        const int bin = h.GetXaxis()->FindBin(static_cast<double>(x));
        bins[bin] += c;
        entries += c;
        if (bin == 0 || bin > h.GetXaxis()->GetNbins()) continue;
        sumw += c;
        sumwx += c * x;
        sumwx2 += c * x * x;
    }
    if (beyond) bins[h.GetXaxis()->GetNbins() + 1] += beyond;
    TArrayD *sumw2 = h.GetSumw2();
    for (const auto &b : bins) {
        const double c = static_cast<double>(b.second);
        h.SetBinContent(b.first, floatBins ? std::fmin(c, floatCeiling) : c);
        if (sumw2->fN) sumw2->fArray[b.first] = c; // each fill added 1 * 1
    }
    h.SetEntries(static_cast<double>(entries));
    double stats[4] = {static_cast<double>(sumw), static_cast<double>(sumw),
                       static_cast<double>(sumwx), static_cast<double>(sumwx2)};
    h.PutStats(stats);
    return true;
}

uint32_t FirstAbove(double ped, double threshold) {
    uint32_t lo = 0, hi = 65536; // the answer lies in [lo, hi]
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (static_cast<double>(mid) - ped > threshold)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

} // namespace quindle
