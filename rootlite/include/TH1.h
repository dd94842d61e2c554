#ifndef ROOTLITE_TH1
#define ROOTLITE_TH1

#include "TArrayD.h"
#include "TArrayF.h"
#include "TArrayI.h"
#include "TAttFill.h"
#include "TAttLine.h"
#include "TAttMarker.h"
#include "TAxis.h"
#include "TNamed.h"

#include <cmath>

// As in ROOT, this header declares the 1-D histograms rootlite has: TH1F, TH1D, TH1I
// (TH1C and TH1S are not built, see docs/library.md).

class TDirectory;
class TF1;
class TCollection;
class TList;

// Histogram base. Statistics are kept as ROOT keeps them: fEntries counts fills (and
// SetBinContent calls), fTsumw... sum the in-range fills only, fSumw2 holds per-bin sums of
// squared weights when errors are kept; SetBinContent leaves the sums to be recomputed from
// the bin contents.
class TH1 : public TNamed, public TAttLine, public TAttFill, public TAttMarker {
  public:
    enum EBinErrorOpt { kNormal = 0, kPoisson = 1, kPoisson2 = 2 };
    enum EStatusBits { kNoStats = BIT(9), kIsNotW = BIT(11) };
    static constexpr Int_t kNstat = 13;

    TH1(const TH1 &) = delete;
    TH1 &operator=(const TH1 &) = delete;
    ~TH1() override;

    virtual Int_t Fill(Double_t x);
    virtual Int_t Fill(Double_t x, Double_t w);
    virtual Int_t Fill(Double_t x, Double_t y, Double_t w);
    virtual void AddBinContent(Int_t bin) { AddBinContent(bin, 1.0); }
    virtual void AddBinContent(Int_t bin, Double_t w) = 0;
    virtual Double_t GetBinContent(Int_t bin) const;
    virtual Double_t GetBinContent(Int_t binx, Int_t biny) const {
        return GetBinContent(GetBin(binx, biny));
    }
    virtual void SetBinContent(Int_t bin, Double_t content);
    virtual void SetBinContent(Int_t binx, Int_t biny, Double_t content) {
        SetBinContent(GetBin(binx, biny), content);
    }
    virtual Double_t GetBinError(Int_t bin) const;
    virtual void SetBinError(Int_t bin, Double_t error);
    virtual Int_t GetBin(Int_t binx, Int_t biny = 0, Int_t binz = 0) const;
    virtual Int_t FindBin(Double_t x, Double_t y = 0, Double_t z = 0);
    virtual Double_t GetBinCenter(Int_t bin) const { return fXaxis.GetBinCenter(bin); }

    virtual void GetStats(Double_t *stats) const;
    virtual void PutStats(Double_t *stats);
    virtual Double_t GetMean(Int_t axis = 1) const;
    virtual Double_t GetStdDev(Int_t axis = 1) const;
    virtual Double_t GetRMS(Int_t axis = 1) const { return GetStdDev(axis); }
    virtual Double_t GetEntries() const { return fEntries; }
    virtual void SetEntries(Double_t n) { fEntries = n; }
    virtual Double_t GetEffectiveEntries() const;
    virtual Double_t GetSumOfWeights() const;
    virtual Double_t Integral(Option_t *option = "") const;
    virtual Double_t Integral(Int_t binx1, Int_t binx2, Option_t *option = "") const;
    virtual void Sumw2(Bool_t flag = kTRUE);
    Int_t GetSumw2N() const { return fSumw2.fN; }
    const TArrayD *GetSumw2() const { return &fSumw2; }
    TArrayD *GetSumw2() { return &fSumw2; }
    virtual void Reset(Option_t *option = "");
    virtual void ResetStats();

    // Arithmetic as ROOT's: bin by bin over every cell (flows included), errors kept in fSumw2
    // (started when a term keeps them or c1 != 1 in Scale). Add with non-negative coefficients
    // and Scale carry the statistics over; Multiply, Divide and subtraction recompute them from
    // the bins (entries: effective entries; "B" division: the denominator's entries). Returns
    // kFALSE, changing nothing, for histograms of other bins or a missing one.
    virtual void Scale(Double_t c1 = 1, Option_t *option = "");
    virtual Bool_t Add(const TH1 *h1, Double_t c1 = 1);
    // Adds the histograms of list (of this one's class and bins) into this one as ROOT's
    // Merge does: every cell (flows included), the errors (fSumw2, started when a term keeps
    // it), fEntries and the running sums. Different bins are refused, with an error naming
    // them, and leave this histogram untouched: -1; else the entries of the sum.
    virtual Long64_t Merge(TCollection *list);
    virtual Bool_t Add(const TH1 *h1, const TH1 *h2, Double_t c1 = 1, Double_t c2 = 1);
    virtual Bool_t Multiply(const TH1 *h1);
    virtual Bool_t Multiply(const TH1 *h1, const TH1 *h2, Double_t c1 = 1, Double_t c2 = 1,
                            Option_t *option = "");
    virtual Bool_t Divide(const TH1 *h1);
    // "B": binomial errors of an efficiency h1/h2 as ROOT gives them (0 where h1 == h2).
    virtual Bool_t Divide(const TH1 *h1, const TH1 *h2, Double_t c1 = 1, Double_t c2 = 1,
                          Option_t *option = "");
    // A copy (through the histogram's own record, as ROOT's streaming copy), named newname if
    // given, in the current directory when histograms join one.
    virtual TObject *Clone(const char *newname = "") const;
    // Merges ngroup adjacent bins: in place, or into a new histogram when newname is given.
    // Bins left over at the top go to the overflow (the statistics are then recomputed).
    // New bin edges (xbins) are not built and refused.
    virtual TH1 *Rebin(Int_t ngroup = 2, const char *newname = "", const Double_t *xbins = nullptr);
    // New bins for a 1-D histogram; contents are not kept meaningful (ROOT's rule).
    virtual void SetBins(Int_t nx, Double_t xmin, Double_t xmax);
    virtual void SetBins(Int_t nx, const Double_t *xbins);
    virtual Double_t GetBinLowEdge(Int_t bin) const { return fXaxis.GetBinLowEdge(bin); }
    virtual Double_t GetBinWidth(Int_t bin) const { return fXaxis.GetBinWidth(bin); }
    virtual Double_t GetNormFactor() const { return fNormFactor; }
    virtual void SetNormFactor(Double_t factor = 1) { fNormFactor = factor; }

    TAxis *GetXaxis() { return &fXaxis; }
    TAxis *GetYaxis() { return &fYaxis; }
    TAxis *GetZaxis() { return &fZaxis; }
    const TAxis *GetXaxis() const { return &fXaxis; }
    const TAxis *GetYaxis() const { return &fYaxis; }
    const TAxis *GetZaxis() const { return &fZaxis; }
    // "title;x title;y title;z title" sets the axis titles too; "#;" stands for a ';'.
    void SetTitle(const char *title) override;
    virtual void SetXTitle(const char *title) { fXaxis.SetTitle(title); }
    virtual void SetYTitle(const char *title) { fYaxis.SetTitle(title); }
    virtual void SetZTitle(const char *title) { fZaxis.SetTitle(title); }
    virtual Int_t GetNbinsX() const { return fXaxis.GetNbins(); }
    virtual Int_t GetNbinsY() const { return fYaxis.GetNbins(); }
    virtual Int_t GetNbinsZ() const { return fZaxis.GetNbins(); }
    virtual Int_t GetNcells() const { return fNcells; }
    virtual Int_t GetDimension() const { return fDimension; }

    // The display range; -1111 means "not set".
    virtual void SetMinimum(Double_t minimum = -1111) { fMinimum = minimum; }
    virtual void SetMaximum(Double_t maximum = -1111) { fMaximum = maximum; }
    virtual Double_t GetMinimumStored() const { return fMinimum; }
    virtual Double_t GetMaximumStored() const { return fMaximum; }
    // The stored value if set, otherwise the smallest (largest) in-range bin content.
    virtual Double_t GetMinimum(Double_t minval = -1e300) const;
    virtual Double_t GetMaximum(Double_t maxval = 1e300) const;
    virtual Int_t GetMaximumBin() const;
    virtual Int_t GetMinimumBin() const;

    // Whether the statistics box is drawn (the kNoStats bit).
    virtual void SetStats(Bool_t stats = kTRUE) { SetBit(kNoStats, !stats); }
    // Option BAR's bars: width and offset as fractions of a bin, kept in thousandths.
    virtual void SetBarWidth(Float_t width = 0.5) { fBarWidth = static_cast<Short_t>(1000 * width); }
    virtual void SetBarOffset(Float_t offset = 0.25) { fBarOffset = static_cast<Short_t>(1000 * offset); }
    Float_t GetBarWidth() const { return 0.001f * fBarWidth; }
    Float_t GetBarOffset() const { return 0.001f * fBarOffset; }
    void SetOption(Option_t *option = " ") { fOption = option; }
    Option_t *GetOption() const { return fOption.Data(); }
    // Fits a function of ROOT's list of functions (fname) or f1 to the bin contents with ROOT's
    // options: "Q" quiet, "0" keep but do not draw, "N" do not keep, "W" every non-empty bin
    // weighs 1, "R" the function's range, "L" Poisson likelihood, "+" add to the earlier fits,
    // "V" verbose, "B" start from the function's parameters. Without "B" a fit starts from
    // estimates of this histogram unless parameters were set since the function's last fit.
    // The function kept covers the range fitted. Returns 0 for a converged fit, -1 when there
    // is nothing to fit (no function is then kept), another value when the minimisation did
    // not converge.
    virtual Int_t Fit(const char *fname, Option_t *option = "", Option_t *goption = "",
                      Double_t xmin = 0, Double_t xmax = 0);
    virtual Int_t Fit(TF1 *f1, Option_t *option = "", Option_t *goption = "", Double_t xmin = 0,
                      Double_t xmax = 0);
    TList *GetListOfFunctions() const { return fFunctions; }
    virtual TF1 *GetFunction(const char *name) const;

    TDirectory *GetDirectory() const { return fDirectory; }
    virtual void SetDirectory(TDirectory *dir);
    static void AddDirectory(Bool_t add = kTRUE);
    static Bool_t AddDirectoryStatus();
    static void SetDefaultSumw2(Bool_t sumw2 = kTRUE);
    static Bool_t GetDefaultSumw2();
    static void StatOverflows(Bool_t flag = kTRUE) { fgStatOverflows = flag; }
    static Bool_t GetStatOverflows() { return fgStatOverflows; }

    void Draw(Option_t *option = "") override;
    void Print(Option_t *option = "") const override;
    void RecursiveRemove(TObject *obj) override;

    // Cell access without statistics (fArray of the concrete class).
    virtual Double_t RetrieveBinContent(Int_t bin) const = 0;
    virtual void UpdateBinContent(Int_t bin, Double_t content) = 0;

  protected:
    TH1();
    TH1(const char *name, const char *title, Int_t nbinsx, Double_t xlow, Double_t xup);
    TH1(const char *name, const char *title, Int_t nbinsx, const Double_t *xbins);
    // Whether h has this histogram's bins (number and edges on each axis); says why not.
    Bool_t SameBins(const TH1 *h, const char *where) const;
    Double_t ErrorSq(Int_t bin) const {
        return fSumw2.fN ? fSumw2.fArray[bin] : std::fabs(RetrieveBinContent(bin));
    }
    // Allocates the cells of the concrete class.
    virtual void SetCells(Int_t ncells) = 0;
    void Build();
    Bool_t StatOverflowsNow() const { return fgStatOverflows; }
    // Adds a fill at x with weight w to the running sums.
    void AddStats(Double_t w, Double_t x) {
        fTsumw += w;
        fTsumw2 += w * w;
        fTsumwx += w * x;
        fTsumwx2 += w * x * x;
    }
    static Bool_t fgStatOverflows;

    Int_t fNcells = 0;
    TAxis fXaxis;
    TAxis fYaxis;
    TAxis fZaxis;
    Short_t fBarOffset = 0;
    Short_t fBarWidth = 1000;
    Double_t fEntries = 0;
    Double_t fTsumw = 0;
    Double_t fTsumw2 = 0;
    Double_t fTsumwx = 0;
    Double_t fTsumwx2 = 0;
    Double_t fMaximum = -1111;
    Double_t fMinimum = -1111;
    Double_t fNormFactor = 0;
    TArrayD fContour;
    TArrayD fSumw2;
    TString fOption;
    TList *fFunctions = nullptr;
    Int_t fBufferSize = 0;
    Double_t *fBuffer = nullptr;
    EBinErrorOpt fBinStatErrOpt = kNormal;
    TDirectory *fDirectory = nullptr; //! not written
    Int_t fDimension = 1;             //! not written

    ROOTLITE_CLASS(TH1)
};

class TH1F : public TH1, public TArrayF {
  public:
    TH1F();
    TH1F(const char *name, const char *title, Int_t nbinsx, Double_t xlow, Double_t xup);
    // Bins of their own widths: nbinsx + 1 increasing edges.
    TH1F(const char *name, const char *title, Int_t nbinsx, const Double_t *xbins);
    ~TH1F() override;
    void AddBinContent(Int_t bin) override { ++fArray[bin]; }
    void AddBinContent(Int_t bin, Double_t w) override { fArray[bin] += static_cast<Float_t>(w); }
    void Reset(Option_t *option = "") override;
    Double_t RetrieveBinContent(Int_t bin) const override { return fArray[bin]; }
    void UpdateBinContent(Int_t bin, Double_t content) override {
        fArray[bin] = static_cast<Float_t>(content);
    }

  protected:
    void SetCells(Int_t ncells) override { TArrayF::Set(ncells); }

    ROOTLITE_CLASS(TH1F)
};

class TH1D : public TH1, public TArrayD {
  public:
    TH1D();
    TH1D(const char *name, const char *title, Int_t nbinsx, Double_t xlow, Double_t xup);
    // Bins of their own widths: nbinsx + 1 increasing edges.
    TH1D(const char *name, const char *title, Int_t nbinsx, const Double_t *xbins);
    ~TH1D() override;
    void AddBinContent(Int_t bin) override { ++fArray[bin]; }
    void AddBinContent(Int_t bin, Double_t w) override { fArray[bin] += w; }
    void Reset(Option_t *option = "") override;
    Double_t RetrieveBinContent(Int_t bin) const override { return fArray[bin]; }
    void UpdateBinContent(Int_t bin, Double_t content) override { fArray[bin] = content; }

  protected:
    friend class TH2;
    void SetCells(Int_t ncells) override { TArrayD::Set(ncells); }

    ROOTLITE_CLASS(TH1D)
};

// One 32-bit integer per bin; contents saturate at +-INT_MAX as in ROOT.
class TH1I : public TH1, public TArrayI {
  public:
    TH1I();
    TH1I(const char *name, const char *title, Int_t nbinsx, Double_t xlow, Double_t xup);
    ~TH1I() override;
    void AddBinContent(Int_t bin) override {
        if (fArray[bin] < 2147483647) ++fArray[bin];
    }
    void AddBinContent(Int_t bin, Double_t w) override;
    void Reset(Option_t *option = "") override;
    Double_t RetrieveBinContent(Int_t bin) const override { return fArray[bin]; }
    void UpdateBinContent(Int_t bin, Double_t content) override;

  protected:
    void SetCells(Int_t ncells) override { TArrayI::Set(ncells); }

    ROOTLITE_CLASS(TH1I)
};

#endif
