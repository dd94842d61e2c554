#include "TGraph.h"

#include "TCollection.h"
#include "TGraphErrors.h"
#include "TList.h"
#include "TVirtualPad.h"

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace {
// A copy of n values grown to size, the rest zero.
Double_t *grown(const Double_t *old, Int_t n, Int_t size) {
    auto *p = new Double_t[size > 0 ? size : 1]();
    if (old && n > 0) std::memcpy(p, old, sizeof(Double_t) * static_cast<size_t>(std::min(n, size)));
    return p;
}
} // namespace

TGraph::TGraph() : TAttLine(1, 1, 1), TAttFill(0, 1000), TAttMarker(1, 1, 1) {
    fFunctions = new TList;
}

TGraph::TGraph(Int_t n) : TGraph() {
    Resize(n < 0 ? 0 : n);
}

TGraph::TGraph(Int_t n, const Double_t *x, const Double_t *y) : TGraph(n) {
    for (Int_t i = 0; i < fNpoints; ++i) {
        fX[i] = x ? x[i] : i;
        fY[i] = y ? y[i] : 0;
    }
}

TGraph::TGraph(Int_t n, const Float_t *x, const Float_t *y) : TGraph(n) {
    for (Int_t i = 0; i < fNpoints; ++i) {
        fX[i] = x ? x[i] : i;
        fY[i] = y ? y[i] : 0;
    }
}

TGraph::~TGraph() {
    delete[] fX;
    delete[] fY;
    if (fFunctions) {
        fFunctions->Delete();
        delete fFunctions;
    }
}

void TGraph::SetTitle(const char *title) {
    fTitle = title ? title : "";
}

void TGraph::Resize(Int_t n) {
    Double_t *x = grown(fX, fNpoints, n), *y = grown(fY, fNpoints, n);
    delete[] fX;
    delete[] fY;
    fX = x;
    fY = y;
    fNpoints = n;
}

void TGraph::SetPoint(Int_t i, Double_t x, Double_t y) {
    if (i < 0) return;
    if (i >= fNpoints) Resize(i + 1);
    fX[i] = x;
    fY[i] = y;
}

Int_t TGraph::GetPoint(Int_t i, Double_t &x, Double_t &y) const {
    if (i < 0 || i >= fNpoints) return -1;
    x = fX[i];
    y = fY[i];
    return i;
}

Double_t TGraph::GetMean(Int_t axis) const {
    if (fNpoints <= 0 || (axis != 1 && axis != 2)) return 0;
    const Double_t *v = axis == 1 ? fX : fY;
    Double_t s = 0;
    for (Int_t i = 0; i < fNpoints; ++i) s += v[i];
    return s / fNpoints;
}

Double_t TGraph::GetRMS(Int_t axis) const {
    if (fNpoints <= 0 || (axis != 1 && axis != 2)) return 0;
    const Double_t *v = axis == 1 ? fX : fY;
    Double_t s = 0, s2 = 0;
    for (Int_t i = 0; i < fNpoints; ++i) {
        s += v[i];
        s2 += v[i] * v[i];
    }
    const Double_t m = s / fNpoints, var = s2 / fNpoints - m * m;
    return var > 0 ? std::sqrt(var) : 0;
}

void TGraph::Print(Option_t *) const {
    for (Int_t i = 0; i < fNpoints; ++i) std::printf("x[%d]=%g, y[%d]=%g\n", i, fX[i], i, fY[i]);
    std::fflush(stdout);
}

TGraphErrors::TGraphErrors(Int_t n) : TGraph(n) {
    fEX = grown(nullptr, 0, fNpoints);
    fEY = grown(nullptr, 0, fNpoints);
}

TGraphErrors::TGraphErrors(Int_t n, const Double_t *x, const Double_t *y, const Double_t *ex,
                           const Double_t *ey)
    : TGraphErrors(n) {
    for (Int_t i = 0; i < fNpoints; ++i) {
        fX[i] = x ? x[i] : i;
        fY[i] = y ? y[i] : 0;
        fEX[i] = ex ? ex[i] : 0;
        fEY[i] = ey ? ey[i] : 0;
    }
}

TGraphErrors::~TGraphErrors() {
    delete[] fEX;
    delete[] fEY;
}

void TGraphErrors::Resize(Int_t n) {
    const Int_t old = fNpoints;
    Double_t *ex = grown(fEX, old, n), *ey = grown(fEY, old, n);
    delete[] fEX;
    delete[] fEY;
    fEX = ex;
    fEY = ey;
    TGraph::Resize(n);
}

void TGraphErrors::SetPointError(Int_t i, Double_t ex, Double_t ey) {
    if (i < 0) return;
    if (i >= fNpoints) Resize(i + 1);
    fEX[i] = ex;
    fEY[i] = ey;
}

void TGraphErrors::Print(Option_t *) const {
    for (Int_t i = 0; i < fNpoints; ++i)
        std::printf("x[%d]=%g, y[%d]=%g, ex[%d]=%g, ey[%d]=%g\n", i, fX[i], i, fY[i], i, fEX[i], i,
                    fEY[i]);
    std::fflush(stdout);
}

void TGraph::Draw(Option_t *option) {
    std::string opt;
    for (const char *c = option ? option : ""; *c; ++c)
        opt += *c == '*' ? 'p' : static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    if (option && std::strchr(option, '*')) SetMarkerStyle(3);
    if (opt.empty() && (!gPad || gPad->GetListOfPrimitives()->GetSize() == 0)) opt = "alp";
    if (gPad && opt.find('a') != std::string::npos) gPad->Clear();
    AppendPad(opt.c_str());
}
