#ifndef ROOTLITE_HIST_STATS_H
#define ROOTLITE_HIST_STATS_H

// The statistics the histograms keep, shared by every Fill and GetStats.
//
// A fill counts in the running sums unless it lands in a flow bin while TH1::StatOverflows is
// off. GetStats returns the running sums, or recomputes them from the bins (bin centres) when
// a range is set on an axis or the sums were reset; with no range set, the recomputation
// covers the flow bins too when statistics count them. The sums, in GetStats' order:
//   sumw, sumw2, sumwx, sumwx2 [, sumwy, sumwy2, sumwxy for two axes] [, then a profile's
//   sumwv, sumwv2 of its values]

#include "TAxis.h"

namespace rootlite {

// Whether a fill into this bin of this axis lands in a flow bin.
inline bool IsFlowBin(const TAxis &axis, Int_t bin) {
    return bin == 0 || bin > axis.GetNbins();
}

// The bins GetStats sums over on one axis.
struct StatRange {
    Int_t first, last;
};
inline StatRange StatBins(const TAxis &axis, bool withFlows) {
    StatRange r{axis.GetFirst(), axis.GetLast()};
    if (withFlows && !axis.TestBit(TAxis::kAxisRange)) {
        if (r.first == 1) r.first = 0;
        if (r.last == axis.GetNbins()) r.last += 1;
    }
    return r;
}

// Adds a point of weight w (squared weight w2) at x (and y) to the sums s.
inline void AddMoments(Double_t *s, Double_t w, Double_t w2, Double_t x) {
    s[0] += w;
    s[1] += w2;
    s[2] += w * x;
    s[3] += w * x * x;
}
inline void AddMoments(Double_t *s, Double_t w, Double_t w2, Double_t x, Double_t y) {
    AddMoments(s, w, w2, x);
    s[4] += w * y;
    s[5] += w * y * y;
    s[6] += w * x * y;
}

} // namespace rootlite

#endif
