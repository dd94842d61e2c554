// Descriptions of the histogram classes, in ROOT's streaming order.

#include "TAttAxis.h"
#include "TAxis.h"
#include "TCollection.h"
#include "TDirectory.h"
#include "TF1.h"
#include "TH1.h"
#include "TGraph.h"
#include "TGraphErrors.h"
#include "THashList.h"
#include "TH1I.h"
#include "TH2.h"
#include "TH2F.h"
#include "TProfile.h"
#include "TProfile2D.h"
#include "base/ClassBuilder.h"

namespace rootlite {

template <> struct Describe<TAttAxis> {
    static constexpr const char *kName = "TAttAxis", *kTitle = "Axis attributes";
    static constexpr Version_t kVersion = versions::TAttAxis;
    static void Build(ClassBuilder<TAttAxis> &c) {
        c.Member<&TAttAxis::fNdivisions>("fNdivisions",
                                        "Number of divisions(10000*n3 + 100*n2 + n1)");
        c.Member<&TAttAxis::fAxisColor>("fAxisColor", "Color of the line axis");
        c.Member<&TAttAxis::fLabelColor>("fLabelColor", "Color of labels");
        c.Member<&TAttAxis::fLabelFont>("fLabelFont", "Font for labels");
        c.Member<&TAttAxis::fLabelOffset>("fLabelOffset", "Offset of labels");
        c.Member<&TAttAxis::fLabelSize>("fLabelSize", "Size of labels");
        c.Member<&TAttAxis::fTickLength>("fTickLength", "Length of tick marks");
        c.Member<&TAttAxis::fTitleOffset>("fTitleOffset", "Offset of axis title");
        c.Member<&TAttAxis::fTitleSize>("fTitleSize", "Size of axis title");
        c.Member<&TAttAxis::fTitleColor>("fTitleColor", "Color of axis title");
        c.Member<&TAttAxis::fTitleFont>("fTitleFont", "Font for axis title");
    }
};

template <> struct Describe<TAxis> {
    static constexpr const char *kName = "TAxis", *kTitle = "Axis class";
    static constexpr Version_t kVersion = versions::TAxis;
    static void Build(ClassBuilder<TAxis> &c) {
        c.Base<TNamed>();
        c.Base<TAttAxis>();
        c.Member<&TAxis::fNbins>("fNbins", "Number of bins");
        c.Member<&TAxis::fXmin>("fXmin", "low edge of first bin");
        c.Member<&TAxis::fXmax>("fXmax", "upper edge of last bin");
        c.Member<&TAxis::fXbins>("fXbins", "Bin edges array in X");
        c.Member<&TAxis::fFirst>("fFirst", "first bin to display");
        c.Member<&TAxis::fLast>("fLast", "last bin to display");
        c.Member<&TAxis::fBits2>("fBits2", "second bit status word");
        c.Member<&TAxis::fTimeDisplay>("fTimeDisplay",
                                      "on/off displaying time values instead of numerics");
        c.Member<&TAxis::fTimeFormat>("fTimeFormat", "Date&time format, ex: 09/12/99 12:34:00");
        c.OwnedPointer<&TAxis::fLabels>("fLabels", "THashList*", "List of labels");
        c.NullPointer("fModLabs", "List of modified labels", "TList*", &TList::Class);
    }
};

template <> struct Describe<TH1> {
    static constexpr const char *kName = "TH1", *kTitle = "1-Dim histogram base class";
    static constexpr Version_t kVersion = versions::TH1;
    // A histogram read back holds one cell per bin of its axes, under- and overflows included, in
    // its contents and in its sums of weights when it keeps them; the axes of a file that says
    // otherwise would lead reading and drawing outside the arrays.
    static bool SoundCells(const TH1 &h, Int_t contents) {
        long long cells = 1;
        const TAxis *axes[] = {&h.fXaxis, &h.fYaxis, &h.fZaxis};
        for (int d = 0; d < h.GetDimension() && d < 3; ++d) {
            if (axes[d]->GetNbins() < 1 || axes[d]->GetNbins() > (1 << 28)) return false;
            cells *= axes[d]->GetNbins() + 2LL;
        }
        return cells <= (1 << 28) && h.fNcells == cells && contents == cells &&
               (h.fSumw2.GetSize() == 0 || h.fSumw2.GetSize() == cells);
    }
    // Functions that could not be read (reported when read) leave the list, so that no one
    // evaluates or writes an empty one. The histogram or graph deletes the rest itself, as the
    // one that made them, so its list is no owner, and writes as it was written.
    static void AdoptFunctions(TList *functions) {
        if (!functions) return;
        for (Int_t i = functions->GetSize(); i-- > 0;) {
            TObject *obj = functions->At(i);
            if (obj && obj->IsZombie() && obj->InheritsFrom(TF1::Class())) {
                functions->Remove(obj);
                if (functions->IsOwner()) delete obj;
            }
        }
        functions->SetOwner(kFALSE);
    }
    template <class H> static bool AfterRead(ReadContext &, void *o) {
        const H &h = *static_cast<const H *>(o);
        return SoundCells(h, static_cast<const TArray &>(h).GetSize());
    }
    template <class P> static bool AfterReadProfile(ReadContext &c, void *o) {
        const P &p = *static_cast<const P *>(o);
        const Int_t n = p.GetNcells();
        return AfterRead<P>(c, o) && p.fBinEntries.GetSize() == n &&
               (p.fBinSumw2.GetSize() == 0 || p.fBinSumw2.GetSize() == n);
    }

    static void Build(ClassBuilder<TH1> &c) {
        c.Base<TNamed>();
        c.Base<TAttLine>();
        c.Base<TAttFill>();
        c.Base<TAttMarker>();
        c.Member<&TH1::fNcells>("fNcells", "number of bins(1D), cells (2D) +U/Overflows");
        c.Object<&TH1::fXaxis>("fXaxis", "X axis descriptor", 216);
        c.Object<&TH1::fYaxis>("fYaxis", "Y axis descriptor", 216);
        c.Object<&TH1::fZaxis>("fZaxis", "Z axis descriptor", 216);
        c.Member<&TH1::fBarOffset>("fBarOffset", "(1000*offset) for bar charts or legos");
        c.Member<&TH1::fBarWidth>("fBarWidth", "(1000*width) for bar charts or legos");
        c.Member<&TH1::fEntries>("fEntries", "Number of entries");
        c.Member<&TH1::fTsumw>("fTsumw", "Total Sum of weights");
        c.Member<&TH1::fTsumw2>("fTsumw2", "Total Sum of squares of weights");
        c.Member<&TH1::fTsumwx>("fTsumwx", "Total Sum of weight*X");
        c.Member<&TH1::fTsumwx2>("fTsumwx2", "Total Sum of weight*X*X");
        c.Member<&TH1::fMaximum>("fMaximum", "Maximum value for plotting");
        c.Member<&TH1::fMinimum>("fMinimum", "Minimum value for plotting");
        c.Member<&TH1::fNormFactor>("fNormFactor", "Normalization factor");
        c.Member<&TH1::fContour>("fContour", "Array to display contour levels");
        c.Member<&TH1::fSumw2>("fSumw2", "Array of sum of squares of weights");
        c.Member<&TH1::fOption>("fOption", "histogram options");
        c.InlinePointer<&TH1::fFunctions>("fFunctions",
                                          "->Pointer to list of functions (fits and user)");
        c.Counter<&TH1::fBufferSize>("fBufferSize", "fBuffer size");
        c.CountedArray<&TH1::fBuffer, &TH1::fBufferSize>("fBuffer", "[fBufferSize] entry buffer",
                                                         "fBufferSize");
        c.Enum<&TH1::fBinStatErrOpt>("fBinStatErrOpt", "TH1::EBinErrorOpt",
                                     "option for bin statistical errors");
        c.DirectoryAutoAdd([](TObject *o, TDirectory *dir) {
            if (TH1::AddDirectoryStatus()) static_cast<TH1 *>(o)->SetDirectory(dir);
        });
        c.AfterRead([](ReadContext &, void *o) {
            TH1 *h = static_cast<TH1 *>(o);
            h->fXaxis.SetParent(h);
            h->fYaxis.SetParent(h);
            h->fZaxis.SetParent(h);
            Describe<TH1>::AdoptFunctions(h->fFunctions);
            for (TObject *f : *h->fFunctions)
                if (f->InheritsFrom(TF1::Class())) static_cast<TF1 *>(f)->SetParent(h);
            return true;
        });
    }
};

template <> struct Describe<TH1F> {
    static constexpr const char *kName = "TH1F", *kTitle = "1-Dim histograms (one float per channel)";
    static constexpr Version_t kVersion = versions::TH1F;
    static void Build(ClassBuilder<TH1F> &c) {
        c.Base<TH1>();
        c.Base<TArrayF>();
        c.AfterRead(&Describe<TH1>::AfterRead<TH1F>);
    }
};

template <> struct Describe<TH1D> {
    static constexpr const char *kName = "TH1D", *kTitle = "1-Dim histograms (one double per channel)";
    static constexpr Version_t kVersion = versions::TH1D;
    static void Build(ClassBuilder<TH1D> &c) {
        c.Base<TH1>();
        c.Base<TArrayD>();
        c.AfterRead(&Describe<TH1>::AfterRead<TH1D>);
    }
};

template <> struct Describe<TH1I> {
    static constexpr const char *kName = "TH1I", *kTitle = "1-Dim histograms (one 32 bits integer per channel)";
    static constexpr Version_t kVersion = versions::TH1I;
    static void Build(ClassBuilder<TH1I> &c) {
        c.Base<TH1>();
        c.Base<TArrayI>();
        c.AfterRead(&Describe<TH1>::AfterRead<TH1I>);
    }
};

template <> struct Describe<TH2> {
    static constexpr const char *kName = "TH2", *kTitle = "2-Dim histogram base class";
    static constexpr Version_t kVersion = versions::TH2;
    static void Build(ClassBuilder<TH2> &c) {
        c.Base<TH1>();
        c.Member<&TH2::fScalefactor>("fScalefactor", "Scale factor");
        c.Member<&TH2::fTsumwy>("fTsumwy", "Total Sum of weight*Y");
        c.Member<&TH2::fTsumwy2>("fTsumwy2", "Total Sum of weight*Y*Y");
        c.Member<&TH2::fTsumwxy>("fTsumwxy", "Total Sum of weight*X*Y");
    }
};

template <> struct Describe<TH2D> {
    static constexpr const char *kName = "TH2D", *kTitle = "2-Dim histograms (one double per channel)";
    static constexpr Version_t kVersion = versions::TH2D;
    static void Build(ClassBuilder<TH2D> &c) {
        c.Base<TH2>();
        c.Base<TArrayD>();
        c.AfterRead(&Describe<TH1>::AfterRead<TH2D>);
    }
};

template <> struct Describe<TH2F> {
    static constexpr const char *kName = "TH2F", *kTitle = "2-Dim histograms (one float per channel)";
    static constexpr Version_t kVersion = versions::TH2F;
    static void Build(ClassBuilder<TH2F> &c) {
        c.Base<TH2>();
        c.Base<TArrayF>();
        c.AfterRead(&Describe<TH1>::AfterRead<TH2F>);
    }
};

template <> struct Describe<TGraph> {
    static constexpr const char *kName = "TGraph", *kTitle = "Graph graphics class";
    static constexpr Version_t kVersion = versions::TGraph;
    static void Build(ClassBuilder<TGraph> &c) {
        c.Base<TNamed>();
        c.Base<TAttLine>();
        c.Base<TAttFill>();
        c.Base<TAttMarker>();
        c.Counter<&TGraph::fNpoints>("fNpoints", "Number of points <= fMaxSize");
        c.CountedArray<&TGraph::fX, &TGraph::fNpoints>("fX", "[fNpoints] array of X points",
                                                       "fNpoints");
        c.CountedArray<&TGraph::fY, &TGraph::fNpoints>("fY", "[fNpoints] array of Y points",
                                                       "fNpoints");
        c.OwnedPointer<&TGraph::fFunctions>("fFunctions", "TList*",
                                       "Pointer to list of functions (fits and user)");
        c.NullPointer("fHistogram", "Pointer to histogram used for drawing axis", "TH1F*",
                      &TH1F::Class);
        c.Member<&TGraph::fMinimum>("fMinimum", "Minimum value for plotting along y");
        c.Member<&TGraph::fMaximum>("fMaximum", "Maximum value for plotting along y");
        // Every point has its coordinates: GetX()[i] below GetN() must be there.
        c.AfterRead([](ReadContext &, void *o) {
            const TGraph *g = static_cast<const TGraph *>(o);
            Describe<TH1>::AdoptFunctions(g->fFunctions);
            return g->fNpoints == 0 || (g->fNpoints > 0 && g->fX && g->fY);
        });
    }
};

template <> struct Describe<TGraphErrors> {
    static constexpr const char *kName = "TGraphErrors", *kTitle = "A graph with error bars";
    static constexpr Version_t kVersion = versions::TGraphErrors;
    static void Build(ClassBuilder<TGraphErrors> &c) {
        c.Base<TGraph>();
        c.CountedArray<&TGraphErrors::fEX, &TGraphErrors::fNpoints>(
            "fEX", "[fNpoints] array of X errors", "fNpoints");
        c.CountedArray<&TGraphErrors::fEY, &TGraphErrors::fNpoints>(
            "fEY", "[fNpoints] array of Y errors", "fNpoints");
        c.AfterRead([](ReadContext &, void *o) {
            const TGraphErrors *g = static_cast<const TGraphErrors *>(o);
            return g->fNpoints == 0 || (g->fEX && g->fEY);
        });
    }
};

template <> struct Describe<TProfile> {
    static constexpr const char *kName = "TProfile", *kTitle = "Profile histogram class";
    static constexpr Version_t kVersion = versions::TProfile;
    static void Build(ClassBuilder<TProfile> &c) {
        c.Base<TH1D>();
        c.Member<&TProfile::fBinEntries>("fBinEntries", "number of entries per bin");
        c.Enum<&TProfile::fErrorMode>("fErrorMode", "EErrorType", "Option to compute errors");
        c.Member<&TProfile::fYmin>("fYmin", "Lower limit in Y (if set)");
        c.Member<&TProfile::fYmax>("fYmax", "Upper limit in Y (if set)");
        c.Member<&TProfile::fTsumwy>("fTsumwy", "Total Sum of weight*Y");
        c.Member<&TProfile::fTsumwy2>("fTsumwy2", "Total Sum of weight*Y*Y");
        c.Member<&TProfile::fBinSumw2>("fBinSumw2", "Array of sum of squares of weights per bin");
        c.AfterRead(&Describe<TH1>::AfterReadProfile<TProfile>);
        c.ReadRule("type=read sourceClass=\"TProfile\" targetClass=\"TProfile\" version=\"[1-5]\" "
                   "source=\"\" target=\"fBinSumw2\" code=\"{ fBinSumw2.Reset(); }\" ");
    }
};

template <> struct Describe<TProfile2D> {
    static constexpr const char *kName = "TProfile2D", *kTitle = "Profile2D histogram class";
    static constexpr Version_t kVersion = versions::TProfile2D;
    static void Build(ClassBuilder<TProfile2D> &c) {
        c.Base<TH2D>();
        c.Member<&TProfile2D::fBinEntries>("fBinEntries", "number of entries per bin");
        c.Enum<&TProfile2D::fErrorMode>("fErrorMode", "EErrorType", "Option to compute errors");
        c.Member<&TProfile2D::fZmin>("fZmin", "Lower limit in Z (if set)");
        c.Member<&TProfile2D::fZmax>("fZmax", "Upper limit in Z (if set)");
        c.Member<&TProfile2D::fTsumwz>("fTsumwz", "Total Sum of weight*Z");
        c.Member<&TProfile2D::fTsumwz2>("fTsumwz2", "Total Sum of weight*Z*Z");
        c.Member<&TProfile2D::fBinSumw2>("fBinSumw2", "Array of sum of squares of weights per bin");
        c.AfterRead(&Describe<TH1>::AfterReadProfile<TProfile2D>);
        c.ReadRule("type=read sourceClass=\"TProfile2D\" targetClass=\"TProfile2D\" "
                   "version=\"[1-6]\" source=\"\" target=\"fBinSumw2\" "
                   "code=\"{ fBinSumw2.Reset(); }\" ");
    }
};

} // namespace rootlite

using rootlite::DescribedClass;

TClass *TAttAxis::Class() {
    return DescribedClass<TAttAxis>();
}
TClass *TAxis::Class() {
    return DescribedClass<TAxis>();
}
TClass *TH1::Class() {
    return DescribedClass<TH1>();
}
TClass *TH1F::Class() {
    return DescribedClass<TH1F>();
}
TClass *TH1D::Class() {
    return DescribedClass<TH1D>();
}
TClass *TH2::Class() {
    return DescribedClass<TH2>();
}
TClass *TGraph::Class() {
    return DescribedClass<TGraph>();
}
TClass *TGraphErrors::Class() {
    return DescribedClass<TGraphErrors>();
}
TClass *TH1I::Class() {
    return DescribedClass<TH1I>();
}
TClass *TH2F::Class() {
    return DescribedClass<TH2F>();
}
TClass *TH2D::Class() {
    return DescribedClass<TH2D>();
}
TClass *TProfile::Class() {
    return DescribedClass<TProfile>();
}
TClass *TProfile2D::Class() {
    return DescribedClass<TProfile2D>();
}

// Classes a file may name, and the symbol that keeps them in every program (CMakeLists.txt).
extern "C" const char rootlite_hist_classes = 0;
static const rootlite::Registered<TH1F> registerTH1F;
static const rootlite::Registered<TH1D> registerTH1D;
static const rootlite::Registered<TH2D> registerTH2D;
static const rootlite::Registered<TH1I> registerTH1I;
static const rootlite::Registered<TH2F> registerTH2F;
static const rootlite::Registered<TGraph> registerTGraph;
static const rootlite::Registered<TGraphErrors> registerTGraphErrors;
static const rootlite::Registered<TProfile> registerTProfile;
static const rootlite::Registered<TProfile2D> registerTProfile2D;
