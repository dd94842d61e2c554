// Descriptions of the histogram classes, in ROOT's streaming order.

#include "TAttAxis.h"
#include "TAxis.h"
#include "TCollection.h"
#include "TH1.h"
#include "TH2.h"
#include "TProfile.h"
#include "TProfile2D.h"
#include "io/ClassDesc.h"
#include "io/ClassVersions.h"

TClass *THashList_Class();

namespace rootlite {

namespace {
// TArrayD/TArrayF have hand-written streamers: the length, then the values.
void writeArrayD(WBuffer &b, const TArrayD &a) {
    b.I32(a.fN);
    b.Array(a.fArray, static_cast<size_t>(a.fN));
}
void writeArrayF(WBuffer &b, const TArrayF &a) {
    b.I32(a.fN);
    b.Array(a.fArray, static_cast<size_t>(a.fN));
}
// Their checksums, as ROOT stores them in the base elements of TH1F and TH1D.
constexpr UInt_t kTArrayFCheckSum = 0x5A0BF6F1;
constexpr UInt_t kTArrayDCheckSum = 0x7139EF34;
} // namespace

template <> struct Describe<TAttAxis> {
    static void Build(ClassBuilder<TAttAxis> &c) {
        c.Basic<&TAttAxis::fNdivisions>("fNdivisions",
                                        "Number of divisions(10000*n3 + 100*n2 + n1)");
        c.Basic<&TAttAxis::fAxisColor>("fAxisColor", "Color of the line axis");
        c.Basic<&TAttAxis::fLabelColor>("fLabelColor", "Color of labels");
        c.Basic<&TAttAxis::fLabelFont>("fLabelFont", "Font for labels");
        c.Basic<&TAttAxis::fLabelOffset>("fLabelOffset", "Offset of labels");
        c.Basic<&TAttAxis::fLabelSize>("fLabelSize", "Size of labels");
        c.Basic<&TAttAxis::fTickLength>("fTickLength", "Length of tick marks");
        c.Basic<&TAttAxis::fTitleOffset>("fTitleOffset", "Offset of axis title");
        c.Basic<&TAttAxis::fTitleSize>("fTitleSize", "Size of axis title");
        c.Basic<&TAttAxis::fTitleColor>("fTitleColor", "Color of axis title");
        c.Basic<&TAttAxis::fTitleFont>("fTitleFont", "Font for axis title");
    }
};

template <> struct Describe<TAxis> {
    static void Build(ClassBuilder<TAxis> &c) {
        c.Base<TNamed>();
        c.Base<TAttAxis>();
        c.Basic<&TAxis::fNbins>("fNbins", "Number of bins");
        c.Basic<&TAxis::fXmin>("fXmin", "low edge of first bin");
        c.Basic<&TAxis::fXmax>("fXmax", "upper edge of last bin");
        c.Any<&TAxis::fXbins>("fXbins", "Bin edges array in X", "TArrayD", 24,
                              [](WBuffer &b, const void *o) {
                                  writeArrayD(b, static_cast<const TAxis *>(o)->fXbins);
                              });
        c.Basic<&TAxis::fFirst>("fFirst", "first bin to display");
        c.Basic<&TAxis::fLast>("fLast", "last bin to display");
        c.Basic<&TAxis::fBits2>("fBits2", "second bit status word");
        c.Basic<&TAxis::fTimeDisplay>("fTimeDisplay",
                                      "on/off displaying time values instead of numerics");
        c.String<&TAxis::fTimeFormat>("fTimeFormat", "Date&time format, ex: 09/12/99 12:34:00");
        c.NullPointer("fLabels", "List of labels", "THashList*", &THashList_Class);
        c.NullPointer("fModLabs", "List of modified labels", "TList*", &TList::Class);
    }
};

template <> struct Describe<TH1> {
    static void Build(ClassBuilder<TH1> &c) {
        c.Base<TNamed>();
        c.Base<TAttLine>();
        c.Base<TAttFill>();
        c.Base<TAttMarker>();
        c.Basic<&TH1::fNcells>("fNcells", "number of bins(1D), cells (2D) +U/Overflows");
        c.Object<&TH1::fXaxis>("fXaxis", "X axis descriptor", 216);
        c.Object<&TH1::fYaxis>("fYaxis", "Y axis descriptor", 216);
        c.Object<&TH1::fZaxis>("fZaxis", "Z axis descriptor", 216);
        c.Basic<&TH1::fBarOffset>("fBarOffset", "(1000*offset) for bar charts or legos");
        c.Basic<&TH1::fBarWidth>("fBarWidth", "(1000*width) for bar charts or legos");
        c.Basic<&TH1::fEntries>("fEntries", "Number of entries");
        c.Basic<&TH1::fTsumw>("fTsumw", "Total Sum of weights");
        c.Basic<&TH1::fTsumw2>("fTsumw2", "Total Sum of squares of weights");
        c.Basic<&TH1::fTsumwx>("fTsumwx", "Total Sum of weight*X");
        c.Basic<&TH1::fTsumwx2>("fTsumwx2", "Total Sum of weight*X*X");
        c.Basic<&TH1::fMaximum>("fMaximum", "Maximum value for plotting");
        c.Basic<&TH1::fMinimum>("fMinimum", "Minimum value for plotting");
        c.Basic<&TH1::fNormFactor>("fNormFactor", "Normalization factor");
        c.Any<&TH1::fContour>("fContour", "Array to display contour levels", "TArrayD", 24,
                              [](WBuffer &b, const void *o) {
                                  writeArrayD(b, static_cast<const TH1 *>(o)->fContour);
                              });
        c.Any<&TH1::fSumw2>(
            "fSumw2", "Array of sum of squares of weights", "TArrayD", 24,
            [](WBuffer &b, const void *o) { writeArrayD(b, static_cast<const TH1 *>(o)->fSumw2); });
        c.String<&TH1::fOption>("fOption", "histogram options");
        c.InlinePointer<&TH1::fFunctions>("fFunctions",
                                          "->Pointer to list of functions (fits and user)");
        c.Counter<&TH1::fBufferSize>("fBufferSize", "fBuffer size");
        c.BasicPointer<&TH1::fBuffer, &TH1::fBufferSize>("fBuffer", "[fBufferSize] entry buffer",
                                                         "fBufferSize");
        c.Enum<&TH1::fBinStatErrOpt>("fBinStatErrOpt", "TH1::EBinErrorOpt",
                                     "option for bin statistical errors");
    }
};

template <> struct Describe<TH1F> {
    static void Build(ClassBuilder<TH1F> &c) {
        c.Base<TH1>();
        c.FixedBase<TArrayF>(
            "TArrayF", "Array of floats", versions::TArray, kTArrayFCheckSum,
            [](WBuffer &b, const void *o) {
                writeArrayF(b, *static_cast<const TArrayF *>(static_cast<const TH1F *>(o)));
            });
    }
};

template <> struct Describe<TH1D> {
    static void Build(ClassBuilder<TH1D> &c) {
        c.Base<TH1>();
        c.FixedBase<TArrayD>(
            "TArrayD", "Array of doubles", versions::TArray, kTArrayDCheckSum,
            [](WBuffer &b, const void *o) {
                writeArrayD(b, *static_cast<const TArrayD *>(static_cast<const TH1D *>(o)));
            });
    }
};

template <> struct Describe<TH2> {
    static void Build(ClassBuilder<TH2> &c) {
        c.Base<TH1>();
        c.Basic<&TH2::fScalefactor>("fScalefactor", "Scale factor");
        c.Basic<&TH2::fTsumwy>("fTsumwy", "Total Sum of weight*Y");
        c.Basic<&TH2::fTsumwy2>("fTsumwy2", "Total Sum of weight*Y*Y");
        c.Basic<&TH2::fTsumwxy>("fTsumwxy", "Total Sum of weight*X*Y");
    }
};

template <> struct Describe<TH2D> {
    static void Build(ClassBuilder<TH2D> &c) {
        c.Base<TH2>();
        c.FixedBase<TArrayD>(
            "TArrayD", "Array of doubles", versions::TArray, kTArrayDCheckSum,
            [](WBuffer &b, const void *o) {
                writeArrayD(b, *static_cast<const TArrayD *>(static_cast<const TH2D *>(o)));
            });
    }
};

template <> struct Describe<TProfile> {
    static void Build(ClassBuilder<TProfile> &c) {
        c.Base<TH1D>();
        c.Any<&TProfile::fBinEntries>("fBinEntries", "number of entries per bin", "TArrayD", 24,
                                      [](WBuffer &b, const void *o) {
                                          writeArrayD(
                                              b, static_cast<const TProfile *>(o)->fBinEntries);
                                      });
        c.Enum<&TProfile::fErrorMode>("fErrorMode", "EErrorType", "Option to compute errors");
        c.Basic<&TProfile::fYmin>("fYmin", "Lower limit in Y (if set)");
        c.Basic<&TProfile::fYmax>("fYmax", "Upper limit in Y (if set)");
        c.Basic<&TProfile::fTsumwy>("fTsumwy", "Total Sum of weight*Y");
        c.Basic<&TProfile::fTsumwy2>("fTsumwy2", "Total Sum of weight*Y*Y");
        c.Any<&TProfile::fBinSumw2>("fBinSumw2", "Array of sum of squares of weights per bin",
                                    "TArrayD", 24, [](WBuffer &b, const void *o) {
                                        writeArrayD(b, static_cast<const TProfile *>(o)->fBinSumw2);
                                    });
    }
};

template <> struct Describe<TProfile2D> {
    static void Build(ClassBuilder<TProfile2D> &c) {
        c.Base<TH2D>();
        c.Any<&TProfile2D::fBinEntries>("fBinEntries", "number of entries per bin", "TArrayD", 24,
                                        [](WBuffer &b, const void *o) {
                                            writeArrayD(
                                                b, static_cast<const TProfile2D *>(o)->fBinEntries);
                                        });
        c.Enum<&TProfile2D::fErrorMode>("fErrorMode", "EErrorType", "Option to compute errors");
        c.Basic<&TProfile2D::fZmin>("fZmin", "Lower limit in Z (if set)");
        c.Basic<&TProfile2D::fZmax>("fZmax", "Upper limit in Z (if set)");
        c.Basic<&TProfile2D::fTsumwz>("fTsumwz", "Total Sum of weight*Z");
        c.Basic<&TProfile2D::fTsumwz2>("fTsumwz2", "Total Sum of weight*Z*Z");
        c.Any<&TProfile2D::fBinSumw2>("fBinSumw2", "Array of sum of squares of weights per bin",
                                      "TArrayD", 24, [](WBuffer &b, const void *o) {
                                          writeArrayD(
                                              b, static_cast<const TProfile2D *>(o)->fBinSumw2);
                                      });
    }
};

} // namespace rootlite

using rootlite::DescribedClass;
namespace v = rootlite::versions;

TClass *TAttAxis::Class() {
    return DescribedClass<TAttAxis>("TAttAxis", "Axis attributes", v::TAttAxis);
}
TClass *TAxis::Class() {
    return DescribedClass<TAxis>("TAxis", "Axis class", v::TAxis);
}
TClass *TH1::Class() {
    return DescribedClass<TH1>("TH1", "1-Dim histogram base class", v::TH1);
}
TClass *TH1F::Class() {
    return DescribedClass<TH1F>("TH1F", "1-Dim histograms (one float per channel)", v::TH1F);
}
TClass *TH1D::Class() {
    return DescribedClass<TH1D>("TH1D", "1-Dim histograms (one double per channel)", v::TH1D);
}
TClass *TH2::Class() {
    return DescribedClass<TH2>("TH2", "2-Dim histogram base class", v::TH2);
}
TClass *TH2D::Class() {
    return DescribedClass<TH2D>("TH2D", "2-Dim histograms (one double per channel)", v::TH2D);
}
TClass *TProfile::Class() {
    return DescribedClass<TProfile>("TProfile", "Profile histogram class", v::TProfile);
}
TClass *TProfile2D::Class() {
    return DescribedClass<TProfile2D>("TProfile2D", "Profile2D histogram class", v::TProfile2D);
}
