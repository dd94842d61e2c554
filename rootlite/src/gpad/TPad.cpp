#include "TPad.h"

#include "TCanvas.h"
#include "TClass.h"
#include "TCollection.h"
#include "TError.h"
#include "TH1.h"
#include "TROOT.h"
#include "gpad/HistPainter.h"
#include "gpad/MultiPage.h"
#include "gpad/PadPainter.h"
#include "io/ClassDesc.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The pad library makes ROOT's default canvas for the base's drawing; the build keeps this
// object in every program linked with rootlite (see rootlite/CMakeLists.txt).
extern "C" const bool rootlite_pad_library = [] {
    TROOT::SetMakeDefCanvas([] { new TCanvas("c1", "c1", 1); });
    return true;
}();

TPad::TPad() : fPrimitives(new TList) {
    SetFillColor(0);
    SetFillStyle(1001);
}

TPad::TPad(const char *name, const char *title, Double_t xlow, Double_t ylow, Double_t xup,
           Double_t yup, Color_t color, Short_t, Short_t)
    : TVirtualPad(name, title), fPrimitives(new TList), fXlowNDC(xlow), fYlowNDC(ylow),
      fWNDC(xup - xlow), fHNDC(yup - ylow) {
    // Without a colour a pad takes the style's, white.
    SetFillColor(color >= 0 ? color : 0);
    SetFillStyle(1001);
    if (gPad) {
        fMother = gPad;
        fCanvas = gPad->GetCanvas();
    }
}

TPad::~TPad() {
    if (fPrimitives) {
        Clear();
        delete fPrimitives;
        fPrimitives = nullptr;
    }
    if (gPad == this) gPad = fMother;
}

TVirtualPad *TPad::cd(Int_t subpadnumber) {
    if (subpadnumber == 0) {
        gPad = this;
        return this;
    }
    TVirtualPad *sub = GetPad(subpadnumber);
    if (sub) gPad = sub;
    return sub;
}

TVirtualPad *TPad::GetPad(Int_t subpadnumber) const {
    if (subpadnumber == 0) return const_cast<TPad *>(this);
    for (TObject *o : *fPrimitives) {
        if (!o->InheritsFrom(TPad::Class())) continue;
        TPad *p = static_cast<TPad *>(o);
        if (p->GetNumber() == subpadnumber) return p;
    }
    return nullptr;
}

void TPad::Clear(Option_t *) {
    if (!fPrimitives) return;
    // Sub-pads belong to their pad; drawn objects only leave it.
    std::vector<TObject *> objs(fPrimitives->begin(), fPrimitives->end());
    fPrimitives->Clear();
    std::vector<TObject *> read;
    read.swap(fReadPrimitives);
    for (TObject *o : objs) {
        const bool mine = std::find(read.begin(), read.end(), o) != read.end();
        if (o->IsOnHeap() && (o->TestBit(kCanDelete) || mine) && o->TestBit(kNotDeleted)) delete o;
    }
    cd();
    Modified();
}

void TPad::Divide(Int_t nx, Int_t ny, Float_t xmargin, Float_t ymargin, Int_t color) {
    if (nx <= 0) nx = 1;
    if (ny <= 0) ny = 1;
    Clear();
    TVirtualPad *saved = gPad;
    gPad = this;
    const Double_t dx = 1.0 / nx, dy = 1.0 / ny;
    Int_t n = 0;
    // Numbered row by row from the top left, as ROOT numbers them.
    for (Int_t iy = 0; iy < ny; ++iy) {
        const Double_t y2 = 1 - iy * dy - ymargin, y1 = y2 - dy + 2 * ymargin;
        for (Int_t ix = 0; ix < nx; ++ix) {
            const Double_t x1 = ix * dx + xmargin, x2 = x1 + dx - 2 * xmargin;
            ++n;
            auto *pad = new TPad(Form("%s_%d", GetName(), n), Form("%s_%d", GetName(), n), x1, y1,
                                 x2, y2, static_cast<Color_t>(color));
            pad->fNumber = n;
            pad->fXUpNDC = x2;
            pad->fYUpNDC = y2;
            pad->fMother = this;
            pad->fCanvas = fCanvas;
            pad->SetBit(kCanDelete);
            fPrimitives->Add(pad);
        }
    }
    gPad = saved;
    Modified();
}

void TPad::Draw(Option_t *option) {
    if (gPad && gPad != this) AppendPad(option);
}

void TPad::Update() {
    fModified = kFALSE;
    if (fCanvas && fCanvas != this) fCanvas->Update();
}

void TPad::SaveAs(const char *filename, Option_t *) const {
    std::string name = filename && *filename ? filename : std::string(GetName()) + ".ps";
    std::string document;
    const char marker = rootlite::gpad::PageMarker(name, document);
    if (marker || rootlite::gpad::DocumentOpen(document))
        rootlite::gpad::PrintPage(*this, document, marker);
    else
        rootlite::gpad::SavePicture(*this, name);
}

void TPad::Print(const char *filename) const {
    SaveAs(filename);
}

TObject *TPad::FindObject(const char *name) const {
    if (!fPrimitives) return nullptr;
    if (TObject *o = fPrimitives->FindObject(name)) return o;
    for (TObject *o : *fPrimitives)
        if (o->InheritsFrom(TPad::Class()))
            if (TObject *f = static_cast<TPad *>(o)->FindObject(name)) return f;
    return nullptr;
}

TObject *TPad::FindObject(const TObject *obj) const {
    if (!fPrimitives) return nullptr;
    if (TObject *o = fPrimitives->FindObject(obj)) return o;
    for (TObject *o : *fPrimitives)
        if (o->InheritsFrom(TPad::Class()))
            if (TObject *f = static_cast<TPad *>(o)->FindObject(obj)) return f;
    return nullptr;
}

void TPad::RecursiveRemove(TObject *obj) {
    if (!fPrimitives || !obj) return;
    fPrimitives->RecursiveRemove(obj);
    fReadPrimitives.erase(std::remove(fReadPrimitives.begin(), fReadPrimitives.end(), obj),
                          fReadPrimitives.end());
    // Sub-pads and what else points at objects (a legend's entries) forget it too.
    for (TObject *o : *fPrimitives)
        o->RecursiveRemove(obj);
    if (obj == fMother) fMother = nullptr;
}

// ---------------------------------------------------------------------------------------------

TCanvas::TCanvas(Bool_t build) : TPad() {
    if (build) {
        SetName("c1");
        SetTitle("c1");
        Init("c1", 10, 10, 700, 500);
        return;
    }
    fCanvas = this;
}

TCanvas::TCanvas(const char *name, const char *title, Int_t form) : TPad() {
    SetName(name ? name : "c1");
    SetTitle(title ? title : "");
    // ROOT's predefined canvas sizes.
    if (form < 1 || form > 5) form = 1;
    if (form == 1)
        Init(name, 10, 10, 700, 500);
    else
        Init(name, 10 * form, 10 * form, 500, 500);
}

TCanvas::TCanvas(const char *name, const char *title, Int_t ww, Int_t wh) : TPad() {
    SetName(name ? name : "c1");
    SetTitle(title ? title : "");
    Init(name, 10, 10, ww, wh);
}

TCanvas::TCanvas(const char *name, const char *title, Int_t wtopx, Int_t wtopy, Int_t ww, Int_t wh)
    : TPad() {
    SetName(name ? name : "c1");
    SetTitle(title ? title : "");
    Init(name, wtopx, wtopy, ww, wh);
}

void TCanvas::Init(const char *name, Int_t wtopx, Int_t wtopy, Int_t ww, Int_t wh) {
    fCanvas = this;
    fMother = nullptr;
    fWindowTopX = wtopx;
    fWindowTopY = wtopy;
    fWindowWidth = ww;
    fWindowHeight = wh;
    // ROOT's canvas bits: auto-exec, menu bar, opaque moving and resizing.
    SetBit(kMustCleanup | BIT(16) | BIT(17) | BIT(20) | BIT(21));
    TSeqCollection *canvases = gROOT->GetListOfCanvases();
    if (TObject *old = canvases->FindObject(name ? name : "c1")) {
        Warning("TCanvas::Constructor", "Deleting canvas with same name: %s", GetName());
        delete old;
    }
    canvases->Add(this);
    cd();
    if (!gROOT->IsBatch()) fWindow = rootlite::gpad::Window::Open(*this, wtopx, wtopy, ww, wh);
}

TCanvas::~TCanvas() {
    delete fWindow;
    fWindow = nullptr;
    if (gROOT) gROOT->GetListOfCanvases()->Remove(this);
    if (gPad && (gPad == this || gPad->GetCanvas() == this)) gPad = nullptr;
}

void TCanvas::Update() {
    ++fUpdates;
    fModified = kFALSE;
    if (fWindow) fWindow->Show();
}

void TCanvas::HandleInput(EEventType, Int_t, Int_t) {}

unsigned long TCanvas::GetWindowID() const {
    return fWindow ? fWindow->Id() : 0;
}

void TCanvas::SetCanvasSize(UInt_t ww, UInt_t wh) {
    if (ww == 0 || wh == 0) return;
    fWindowWidth = static_cast<Int_t>(ww);
    fWindowHeight = static_cast<Int_t>(wh);
    Modified();
    if (fWindow) fWindow->Resize(fWindowWidth, fWindowHeight);
}

void TCanvas::Draw(Option_t *) {
    Modified();
}

void TPad::Range(Double_t x1, Double_t y1, Double_t x2, Double_t y2) {
    fX1 = x1;
    fY1 = y1;
    fX2 = x2;
    fY2 = y2;
    Modified();
}

void TPad::RangeAxis(Double_t xmin, Double_t ymin, Double_t xmax, Double_t ymax) {
    fUxmin = xmin;
    fUymin = ymin;
    fUxmax = xmax;
    fUymax = ymax;
}

namespace {

// The pad range ROOT sets for a frame inside the margins (logarithmic axes in decades).
void frameRange(const TPad &pad, double xmin, double ymin, double xmax, double ymax, double r[4]) {
    const double dx = (xmax - xmin) / (1 - pad.GetLeftMargin() - pad.GetRightMargin());
    const double dy = (ymax - ymin) / (1 - pad.GetBottomMargin() - pad.GetTopMargin());
    r[0] = xmin - dx * pad.GetLeftMargin();
    r[1] = ymin - dy * pad.GetBottomMargin();
    r[2] = xmax + dx * pad.GetRightMargin();
    r[3] = ymax + dy * pad.GetTopMargin();
}

} // namespace

void TPad::UpdateGeometry() const {
    // Absolute place in the canvas, from the mothers' places.
    const TPad *mother = dynamic_cast<const TPad *>(fMother);
    if (mother && mother != this) {
        fAbsXlowNDC = mother->fAbsXlowNDC + fXlowNDC * mother->fAbsWNDC;
        fAbsYlowNDC = mother->fAbsYlowNDC + fYlowNDC * mother->fAbsHNDC;
        fAbsWNDC = fWNDC * mother->fAbsWNDC;
        fAbsHNDC = fHNDC * mother->fAbsHNDC;
    } else {
        fAbsXlowNDC = fXlowNDC;
        fAbsYlowNDC = fYlowNDC;
        fAbsWNDC = fWNDC;
        fAbsHNDC = fHNDC;
    }
    fXUpNDC = fXlowNDC + fWNDC;
    fYUpNDC = fYlowNDC + fHNDC;
    // The first histogram, graph or function drawn sets the range, as painting it does in ROOT.
    rootlite::gpad::Frame f;
    if (rootlite::gpad::FirstFrame(*this, rootlite::gpad::PadBox(), f)) {
        const double xmin = f.logx ? std::log10(f.xmin) : f.xmin, xmax = f.logx ? std::log10(f.xmax) : f.xmax;
        const double ymin = f.logy ? std::log10(f.ymin) : f.ymin, ymax = f.logy ? std::log10(f.ymax) : f.ymax;
        double r[4];
        frameRange(*this, xmin, ymin, xmax, ymax, r);
        fX1 = r[0], fY1 = r[1], fX2 = r[2], fY2 = r[3];
        fUxmin = xmin, fUymin = ymin, fUxmax = xmax, fUymax = ymax;
    }
    // ROOT's conversion coefficients (TPad::ResizePad), rounding half a pixel's 1e-4.
    const double ww = fCanvas ? fCanvas->GetWw() : 700, wh = fCanvas ? fCanvas->GetWh() : 500;
    const double pxlow = fAbsXlowNDC * ww, pylow = (1 - fAbsYlowNDC) * wh;
    const double pxrange = fAbsWNDC * ww, pyrange = -fAbsHNDC * wh, rounding = 0.00005;
    const double xrange = fX2 - fX1, yrange = fY2 - fY1;
    fXtoAbsPixelk = rounding + pxlow - pxrange * fX1 / xrange;
    fXtoPixelk = rounding - pxrange * fX1 / xrange;
    fXtoPixel = pxrange / xrange;
    fPixeltoX = xrange / pxrange;
    fAbsPixeltoXk = fX1 - pxlow * fPixeltoX;
    fPixeltoXk = fX1;
    fYtoAbsPixelk = rounding + pylow - pyrange * fY1 / yrange;
    fYtoPixelk = rounding - pyrange - pyrange * fY1 / yrange;
    fYtoPixel = pyrange / yrange;
    fPixeltoY = yrange / pyrange;
    fAbsPixeltoYk = fY1 - pylow * fPixeltoY;
    fPixeltoYk = fY1;
    fUtoAbsPixelk = rounding + pxlow;
    fUtoPixelk = rounding;
    fUtoPixel = pxrange;
    fVtoAbsPixelk = rounding + pylow;
    fVtoPixelk = -pyrange;
    fVtoPixel = pyrange;
    for (TObject *o : *fPrimitives)
        if (o->InheritsFrom(TPad::Class())) static_cast<const TPad *>(o)->UpdateGeometry();
}
