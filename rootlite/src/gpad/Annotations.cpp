// Lines, arrows, boxes, paves, texts and legends drawn on pads, and the drawing style.

#include "TArrow.h"
#include "TBox.h"
#include "TError.h"
#include "TLatex.h"
#include "TLegend.h"
#include "TLegendEntry.h"
#include "TLine.h"
#include "TList.h"
#include "TPaveText.h"
#include "TStyle.h"
#include "TVirtualPad.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

// An object that a Draw... method made: the pad deletes it.
template <class T> T *drawnCopy(T *obj, Option_t *option = "") {
    // The bit goes on before the object is appended, so the pad gets it already marked as one it
    // may delete. The caller receives a pointer it must not delete.
    obj->SetBit(TObject::kCanDelete);
    obj->AppendPad(option);
    return obj;
}

// A copy made by DrawText or DrawLatex: the text's attributes and, as in ROOT, its NDC bit.
template <class T> T *drawnText(const TText &from, T *t) {
    // The cast limits the assignment to the text attributes. Without it the string and the
    // position of the new text would be at risk of being replaced by those of `from`.
    static_cast<TAttText &>(*t) = from;
    t->SetNDC(from.GetNDC());
    return drawnCopy(t);
}

// The search ignores case and position, so "brNDC" and "ndc" both match, and a null option counts
// as empty. The cast to unsigned char is needed because toupper is undefined for negative values.
bool hasNDC(const char *option) {
    std::string o;
    for (const char *c = option ? option : ""; *c; ++c) o += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    return o.find("NDC") != std::string::npos;
}

} // namespace

// --- TLine, TArrow, TBox ------------------------------------------------------------------------

TLine::TLine(const TLine &line) : TObject(line), TAttLine(line), fX1(line.fX1), fY1(line.fY1), fX2(line.fX2), fY2(line.fY2) {}

// The new line takes this one's line attributes but not its bits, so a horizontal or NDC setting
// is not handed on.
TLine *TLine::DrawLine(Double_t x1, Double_t y1, Double_t x2, Double_t y2) {
    auto *l = new TLine(x1, y1, x2, y2);
    static_cast<TAttLine &>(*l) = *this;
    return drawnCopy(l);
}

TLine *TLine::DrawLineNDC(Double_t x1, Double_t y1, Double_t x2, Double_t y2) {
    TLine *l = DrawLine(x1, y1, x2, y2);
    l->SetNDC();
    return l;
}

// Horizontal and vertical exclude each other. Setting one also moves the second point: (1,2)-(5,6)
// becomes (1,2)-(5,2). Clearing the bit later does not bring the old fY2 back.
void TLine::SetHorizontal(Bool_t set) {
    SetBit(kHorizontal, set);
    if (set) {
        SetBit(kVertical, kFALSE);
        fY2 = fY1;
    }
}

void TLine::SetVertical(Bool_t set) {
    SetBit(kVertical, set);
    if (set) {
        SetBit(kHorizontal, kFALSE);
        fX2 = fX1;
    }
}

TArrow::TArrow() : TAttFill(0, 1001), fOption(">") {}

TArrow::TArrow(Double_t x1, Double_t y1, Double_t x2, Double_t y2, Float_t arrowsize, Option_t *option)
    : TLine(x1, y1, x2, y2), TAttFill(0, 1001), fArrowSize(arrowsize), fOption(option ? option : ">") {
    // A filled head takes the line's colour, as in ROOT.
    SetFillColor(GetLineColor());
}

// A non-empty option replaces the stored one, so a later DrawArrow without an option takes it over
// too. A null or empty one leaves fOption as it was.
void TArrow::Draw(Option_t *option) {
    if (option && *option) fOption = option;
    AppendPad(option);
}

// A size of 0 or less and a null or empty option fall back to this arrow's own values.
TArrow *TArrow::DrawArrow(Double_t x1, Double_t y1, Double_t x2, Double_t y2, Float_t arrowsize, Option_t *option) {
    auto *a = new TArrow(x1, y1, x2, y2, arrowsize > 0 ? arrowsize : fArrowSize,
                         option && *option ? option : fOption.Data());
    static_cast<TAttLine &>(*a) = *this;
    // Has to come after construction: the constructor set the fill colour from a default line
    // colour, and this puts the prototype's fill in its place.
    static_cast<TAttFill &>(*a) = *this;
    a->fAngle = fAngle;
    return drawnCopy(a, a->GetOption());
}

TBox *TBox::DrawBox(Double_t x1, Double_t y1, Double_t x2, Double_t y2) {
    auto *b = new TBox(x1, y1, x2, y2);
    static_cast<TAttLine &>(*b) = *this;
    static_cast<TAttFill &>(*b) = *this;
    return drawnCopy(b);
}

// --- TPave, TPaveText --------------------------------------------------------------------------

TPave::TPave() {
    SetFillColor(0);
    SetFillStyle(1001);
}

// The option is stored in the initialiser list because IsNDC, called in the body, reads fOption. A
// null option becomes "br", while an empty one stays empty.
TPave::TPave(Double_t x1, Double_t y1, Double_t x2, Double_t y2, Int_t bordersize, Option_t *option)
    : TBox(x1, y1, x2, y2), fBorderSize(bordersize), fOption(option ? option : "br") {
    SetFillColor(0);
    SetFillStyle(1001);
    // NDC corners are kept as given; user ones get their NDC when painted.
    if (IsNDC()) {
        fX1NDC = x1;
        fY1NDC = y1;
        fX2NDC = x2;
        fY2NDC = y2;
        fInit = 1;
    }
}

Bool_t TPave::IsNDC() const {
    return hasNDC(fOption.Data());
}

// Unlike TArrow::Draw, this does not store the option it is given. IsNDC keeps answering from the
// option of the constructor.
void TPave::Draw(Option_t *option) {
    AppendPad(option && *option ? option : fOption.Data());
}

TPaveText::TPaveText() : fLines(new TList) {
    fName = "TPave";
}

TPaveText::TPaveText(Double_t x1, Double_t y1, Double_t x2, Double_t y2, Option_t *option)
    : TPave(x1, y1, x2, y2, 4, option), TAttText(22, 0, 1, 42, 0), fLines(new TList) {
    fName = "TPave";
}

TPaveText::~TPaveText() {
    // Delete destroys the lines, after which the list itself can go. In ROOT, deleting a list that
    // does not own its objects would leave them behind.
    if (fLines) fLines->Delete();
    delete fLines;
}

TText *TPaveText::AddText(const char *label) {
    return AddText(0, 0, label);
}

// The pave owns the returned line, so the pointer is good until Clear or the destructor runs.
TText *TPaveText::AddText(Double_t x1, Double_t y1, const char *label) {
    // A line's attributes of 0 mean "the pave's".
    auto *t = new TLatex(x1, y1, label ? label : "");
    t->SetTextAlign(0);
    t->SetTextColor(0);
    t->SetTextFont(0);
    t->SetTextSize(0);
    fLines->Add(t);
    return t;
}

void TPaveText::Clear(Option_t *) {
    if (fLines) fLines->Delete();
}

TText *TPaveText::GetLine(Int_t number) const {
    if (!fLines || number < 0 || number >= fLines->GetSize()) return nullptr;
    return dynamic_cast<TText *>(fLines->At(number));
}

Int_t TPaveText::GetSize() const {
    return fLines ? fLines->GetSize() : 0;
}

// --- TText, TLatex -----------------------------------------------------------------------------

TText *TText::DrawText(Double_t x, Double_t y, const char *text) {
    return drawnText(*this, new TText(x, y, text));
}

// The bit is set last because DrawText copies this text's own NDC bit, which may be off.
TText *TText::DrawTextNDC(Double_t x, Double_t y, const char *text) {
    TText *t = DrawText(x, y, text);
    t->SetNDC();
    return t;
}

TLatex::TLatex(Double_t x, Double_t y, const char *text) : TText(x, y, text) {}

TLatex *TLatex::DrawLatex(Double_t x, Double_t y, const char *text) {
    auto *t = new TLatex(x, y, text);
    // drawnText copies text attributes and the NDC bit alone, so the line attributes are copied
    // here.
    static_cast<TAttLine &>(*t) = *this;
    return drawnText(*this, t);
}

TLatex *TLatex::DrawLatexNDC(Double_t x, Double_t y, const char *text) {
    TLatex *t = DrawLatex(x, y, text);
    t->SetNDC();
    return t;
}

// --- TLegend -----------------------------------------------------------------------------------

// A null label takes the object's title; an empty one stays empty, as in ROOT.
TLegendEntry::TLegendEntry(const TObject *obj, const char *label, Option_t *option)
    : TAttText(0, 0, 0, 0, 0), TAttLine(1, 1, 1), TAttFill(0, 0), TAttMarker(1, 21, 1),
      fLabel(label ? label : obj ? obj->GetTitle() : ""), fOption(option ? option : "lpf") {
    // Runs after the attribute bases have their defaults, so that what the object has replaces
    // them and what it lacks keeps them.
    if (obj) SetObject(const_cast<TObject *>(obj));
}

// Null is allowed: each dynamic_cast then gives null and the attributes stay. RecursiveRemove
// relies on this to drop an object while the entry keeps its look.
void TLegendEntry::SetObject(TObject *obj) {
    fObject = obj;
    // The symbol copies the object's attributes.
    if (auto *l = dynamic_cast<TAttLine *>(obj)) static_cast<TAttLine &>(*this) = *l;
    if (auto *f = dynamic_cast<TAttFill *>(obj)) static_cast<TAttFill &>(*this) = *f;
    if (auto *m = dynamic_cast<TAttMarker *>(obj)) static_cast<TAttMarker &>(*this) = *m;
}

TLegend::TLegend() : fPrimitives(new TList) {
    fName = "TPave";
}

TLegend::TLegend(Double_t x1, Double_t y1, Double_t x2, Double_t y2, const char *header, Option_t *option)
    : TPave(x1, y1, x2, y2, 4, option), TAttText(12, 0, 1, 42, 0), fPrimitives(new TList) {
    // The style's legend: a border of 1, white, font 42, the text sized to fit.
    fName = "TPave";
    // Replaces the border of 4 that was passed to TPave in the initialiser list.
    SetBorderSize(1);
    if (header && *header) SetHeader(header);
}

TLegend::~TLegend() {
    if (fPrimitives) fPrimitives->Delete();
    delete fPrimitives;
}

TLegendEntry *TLegend::AddEntry(const TObject *obj, const char *label, Option_t *option) {
    auto *e = new TLegendEntry(obj, label, option);
    fPrimitives->Add(e);
    return e;
}

// A name that is not found still adds an entry, with a null object. Its label is then the given
// one, or empty if that is null too.
TLegendEntry *TLegend::AddEntry(const char *name, const char *label, Option_t *option) {
    TObject *obj = nullptr;
    if (gPad && name && *name) obj = gPad->FindObject(name);
    if (name && *name && !obj)
        Error("TLegend::AddEntry", "no object %s in the current pad: an entry without a symbol", name);
    return AddEntry(obj, label, option);
}

void TLegend::Clear(Option_t *) {
    if (fPrimitives) fPrimitives->Delete();
}

void TLegend::Draw(Option_t *option) {
    AppendPad(option && *option ? option : fOption.Data());
}

// The header is recognised by an 'h' in the option of the first entry, so it has to stay at the
// front of the list. Without one the result is null.
const char *TLegend::GetHeader() const {
    if (fPrimitives && fPrimitives->GetSize() > 0) {
        auto *first = static_cast<TLegendEntry *>(fPrimitives->At(0));
        if (std::strchr(first->GetOption(), 'h')) return first->GetLabel();
    }
    return nullptr;
}

Int_t TLegend::GetNRows() const {
    const Int_t n = fPrimitives ? fPrimitives->GetSize() : 0;
    const Int_t cols = fNColumns > 0 ? fNColumns : 1;
    // Rounds up: 5 entries in 2 columns give (5 + 1) / 2 = 3 rows. The header is in the list and
    // counts as an entry.
    return (n + cols - 1) / cols;
}

void TLegend::RecursiveRemove(TObject *obj) {
    if (!fPrimitives) return;
    for (TObject *o : *fPrimitives) {
        auto *e = static_cast<TLegendEntry *>(o);
        if (e->GetObject() == obj) e->SetObject(nullptr);
    }
}

void TLegend::SetHeader(const char *header, Option_t *option) {
    // The header is the first entry, with option "h"; option "C" centres it.
    std::string opt = "h";
    if (option && std::strchr(option, 'C')) opt += "C";
    if (const char *old = GetHeader()) {
        (void)old;
        // A second call rewrites the header in place, so there is one header however often it is
        // set.
        auto *first = static_cast<TLegendEntry *>(fPrimitives->At(0));
        first->SetLabel(header);
        first->SetOption(opt.c_str());
        return;
    }
    auto *e = new TLegendEntry(nullptr, header, opt.c_str());
    fPrimitives->AddFirst(e);
}

void TLegend::SetNColumns(Int_t nColumns) {
    if (nColumns < 1) {
        Error("TLegend::SetNColumns", "a legend needs one column at least, not %d", nColumns);
        return;
    }
    fNColumns = nColumns;
}

// --- TStyle ------------------------------------------------------------------------------------

TStyle::TStyle() = default;
TStyle::TStyle(const char *name, const char *) : fName(name ? name : "") {}

// Returns a reference to the pointer, so that a caller can make another style current by assigning
// to it. Both statics are built on the first call.
TStyle *&TStyle::Current() {
    static TStyle modern;
    static TStyle *current = &modern;
    return current;
}

void TStyle::Reset(Option_t *) {
    // The assignment below overwrites every field, so the name is saved first and put back.
    const std::string name = fName;
    *this = TStyle();
    fName = name;
}

void TStyle::SetOptStat(Int_t stat) {
    fOptStat = stat == 1 ? 1111 : stat;
}

void TStyle::SetOptStat(const char *stat) {
    // Each letter sets its digit: 1, or 2 as a capital (with errors).
    static const char kLetters[] = "nemruoisk";
    Int_t v = 0, place = 1;
    // The first letter stands for the units: "emr" gives 10 + 100 + 1000 = 1110, and "M" gives
    // 200. Null counts as empty and gives 0. After nine letters `place` is 10^9, which still fits
    // a 32-bit Int_t.
    for (const char *l = kLetters; *l; ++l, place *= 10) {
        if (std::strchr(stat ? stat : "", *l)) v += place;
        if (std::strchr(stat ? stat : "", std::toupper(static_cast<unsigned char>(*l)))) v += 2 * place;
    }
    fOptStat = v;
}

void TStyle::SetOptFit(Int_t fit) {
    fOptFit = fit == 1 ? 111 : fit;
}

// A count of 1 or less without colours selects kBird. A known palette number is accepted when no
// colour array comes with it; everything else reaches the error below and changes nothing.
void TStyle::SetPalette(Int_t ncolors, Int_t *colors, Float_t) {
    if (ncolors <= 1 && !colors) {
        fPalette = kBird;
        return;
    }
    switch (ncolors) {
    case kGreyScale:
    case kDarkBodyRadiator:
    case kBlueYellow:
    case kRainBow:
    case kInvertedDarkBodyRadiator:
    case kBird:
        if (!colors) {
            fPalette = ncolors;
            return;
        }
    }
    Error("TStyle::SetPalette", "palette %d%s is not available here (kBird, kRainBow, kGreyScale, "
          "kDarkBodyRadiator, kInvertedDarkBodyRadiator, kBlueYellow are): palette %d kept",
          ncolors, colors ? " of colours given one by one" : "", fPalette);
}
