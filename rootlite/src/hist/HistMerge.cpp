// Histograms merged as ROOT's Merge merges histograms of the same bins: cell by cell, flows
// included, with the errors, fEntries and the running sums (fTsumw, fTsumw2, fTsumwx, ...)
// added as they stand, never recomputed from the cells. Profiles add their raw sums per cell
// (of w*y, w*y*y, w and, where kept, w*w) and their sums of y. Histograms of other bins are
// refused: ROOT would look for common bins and rebin, which rootlite does not do; so are
// labelled histograms whose labels differ.

#include "TH1.h"
#include "TH2.h"
#include "TProfile.h"
#include "TProfile2D.h"

#include "TCollection.h"
#include "TError.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

bool sameEdges(const TAxis &a, const TAxis &b) {
    auto close = [](Double_t x, Double_t y) {
        return std::fabs(x - y) <= 1e-12 * 0.5 * (std::fabs(x) + std::fabs(y));
    };
    if (a.GetNbins() != b.GetNbins() || !close(a.GetXmin(), b.GetXmin()) ||
        !close(a.GetXmax(), b.GetXmax()))
        return false;
    const TArrayD *ea = a.GetXbins(), *eb = b.GetXbins();
    if (ea->fN != eb->fN) return false;
    for (Int_t i = 0; i < ea->fN; ++i)
        if (!close(ea->fArray[i], eb->fArray[i])) return false;
    // Labelled bins are the same bins only under the same labels (ROOT would match them by
    // label).
    if (a.GetLabels() || b.GetLabels())
        for (Int_t i = 1; i <= a.GetNbins(); ++i)
            if (std::string(a.GetBinLabel(i)) != b.GetBinLabel(i)) return false;
    return true;
}

std::string axisText(const TAxis &a) {
    return "(" + std::to_string(a.GetNbins()) + ", " + std::to_string(a.GetXmin()) + ", " +
           std::to_string(a.GetXmax()) + (a.GetXbins()->fN ? ", variable bins" : "") +
           (a.GetLabels() ? ", labelled \"" + std::string(a.GetBinLabel(1)) + "\"...)" : ")");
}

// The histograms of list but to itself, into out; false (an error printed) when one is not of
// to's class and bins.
template <class H> bool terms(const H &to, TCollection *list, const char *where, std::vector<const H *> &out) {
    for (TObject *o : *list) {
        const H *h = dynamic_cast<const H *>(o);
        if (!h || std::string(h->ClassName()) != to.ClassName()) {
            Error(where, "cannot merge %s %s into the %s %s", o ? o->ClassName() : "a null object",
                  o ? o->GetName() : "", to.ClassName(), to.GetName());
            return false;
        }
        if (h == &to) continue;
        const TAxis *ax[3] = {to.GetXaxis(), to.GetYaxis(), to.GetZaxis()};
        const TAxis *bx[3] = {h->GetXaxis(), h->GetYaxis(), h->GetZaxis()};
        for (int d = 0; d < to.GetDimension(); ++d)
            if (h->GetDimension() != to.GetDimension() || !sameEdges(*ax[d], *bx[d]) ||
                h->GetNcells() != to.GetNcells()) {
                Error(where, "cannot merge %s into %s: their bins differ (%c axis %s, %s); "
                      "rootlite merges histograms of the same bins only", h->GetName(), to.GetName(),
                      "xyz"[d], axisText(*bx[d]).c_str(), axisText(*ax[d]).c_str());
                return false;
            }
        out.push_back(h);
    }
    return true;
}

void addStats(Double_t *total, const TH1 &h) {
    Double_t s[TH1::kNstat] = {0};
    h.GetStats(s);
    for (Int_t i = 0; i < TH1::kNstat; ++i) total[i] += s[i];
}

} // namespace

Long64_t TH1::Merge(TCollection *list) {
    if (!list || list->GetSize() == 0) return static_cast<Long64_t>(GetEntries());
    std::vector<const TH1 *> hs;
    if (!terms<TH1>(*this, list, "TH1::Merge", hs)) return -1;
    bool errors = fSumw2.fN > 0;
    for (const TH1 *h : hs) errors = errors || h->fSumw2.fN > 0;
    if (errors && fSumw2.fN == 0) Sumw2();
    Double_t total[kNstat] = {0};
    addStats(total, *this);
    Double_t entries = GetEntries();
    for (const TH1 *h : hs) {
        addStats(total, *h);
        entries += h->GetEntries();
        for (Int_t bin = 0; bin < fNcells; ++bin) {
            if (const Double_t c = h->RetrieveBinContent(bin); c != 0) AddBinContent(bin, c);
            if (fSumw2.fN) fSumw2.fArray[bin] += h->ErrorSq(bin);
        }
    }
    PutStats(total);
    SetEntries(entries);
    return static_cast<Long64_t>(entries);
}

namespace {

// A profile's cells: the sums kept per cell, as TProfile and TProfile2D both keep them.
struct ProfileCells {
    TArrayD *sumwy, *sumwy2, *sumw, *sumw2;
};

template <class P>
Long64_t mergeProfiles(P &to, ProfileCells mine, TCollection *list, const char *where,
                       ProfileCells (*cellsOf)(const P &)) {
    std::vector<const P *> ps;
    if (!terms<P>(to, list, where, ps)) return -1;
    bool binSumw2 = mine.sumw2->fN > 0;
    for (const P *p : ps) binSumw2 = binSumw2 || cellsOf(*p).sumw2->fN > 0;
    if (binSumw2 && mine.sumw2->fN == 0) to.Sumw2();
    Double_t total[TH1::kNstat] = {0};
    addStats(total, to);
    Double_t entries = to.GetEntries();
    const Int_t n = to.GetNcells();
    for (const P *p : ps) {
        addStats(total, *p);
        entries += p->GetEntries();
        const ProfileCells c = cellsOf(*p);
        for (Int_t bin = 0; bin < n; ++bin) {
            if (c.sumwy->fN == n) mine.sumwy->fArray[bin] += c.sumwy->fArray[bin];
            if (c.sumwy2->fN == n && mine.sumwy2->fN == n) mine.sumwy2->fArray[bin] += c.sumwy2->fArray[bin];
            if (c.sumw->fN == n) mine.sumw->fArray[bin] += c.sumw->fArray[bin];
            // A profile filled with weight 1 only keeps no w*w: its sum is that of w.
            if (mine.sumw2->fN == n)
                mine.sumw2->fArray[bin] += c.sumw2->fN == n ? c.sumw2->fArray[bin]
                                                            : (c.sumw->fN == n ? c.sumw->fArray[bin] : 0);
        }
    }
    to.PutStats(total);
    to.SetEntries(entries);
    return static_cast<Long64_t>(entries);
}

} // namespace

Long64_t TProfile::Merge(TCollection *list) {
    if (!list || list->GetSize() == 0) return static_cast<Long64_t>(GetEntries());
    auto cells = [](const TProfile &p) {
        auto &q = const_cast<TProfile &>(p);
        return ProfileCells{static_cast<TArrayD *>(&q), &q.fSumw2, &q.fBinEntries, &q.fBinSumw2};
    };
    return mergeProfiles<TProfile>(*this, cells(*this), list, "TProfile::Merge", cells);
}

Long64_t TProfile2D::Merge(TCollection *list) {
    if (!list || list->GetSize() == 0) return static_cast<Long64_t>(GetEntries());
    auto cells = [](const TProfile2D &p) {
        auto &q = const_cast<TProfile2D &>(p);
        return ProfileCells{static_cast<TArrayD *>(&q), &q.fSumw2, &q.fBinEntries, &q.fBinSumw2};
    };
    return mergeProfiles<TProfile2D>(*this, cells(*this), list, "TProfile2D::Merge", cells);
}
