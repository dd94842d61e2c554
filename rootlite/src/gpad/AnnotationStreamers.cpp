// Member tables of the annotations drawn on pads, as ROOT 6.08 writes them:
//   TAttText v2: fTextAngle, fTextSize (float), fTextAlign, fTextColor, fTextFont (short)
//   TLine v3: TObject, TAttLine, TAttBBox2D | fX1, fY1, fX2, fY2 (double)
//   TArrow v2: TLine, TAttFill | fAngle, fArrowSize (float), fOption (TString)
//   TBox v3: TObject, TAttLine, TAttFill, TAttBBox2D | fX1, fY1, fX2, fY2 (double)
//   TPave v3: TBox | fX1NDC ... fY2NDC (double), fBorderSize, fInit, fShadowColor (int),
//             fCornerRadius (double), fOption, fName (TString)
//   TPaveText v2: TPave, TAttText | fLabel (TString), fLongest (int), fMargin (float),
//                 fLines (TList*)
//   TText v3: TNamed, TAttText, TAttBBox2D | fX, fY (double)
//   TLatex v2: TText, TAttLine | fLimitFactorSize (int), fOriginSize (double)
//   TLegend v2: TPave, TAttText | fPrimitives (TList*), fEntrySeparation, fMargin (float),
//               fNColumns (int), fColumnSeparation (float)
//   TLegendEntry v1: TObject, TAttText, TAttLine, TAttFill, TAttMarker | fObject (TObject*),
//                    fLabel, fOption (TString)

#include "TArrow.h"
#include "TAttText.h"
#include "TBox.h"
#include "TLatex.h"
#include "TLegend.h"
#include "TLegendEntry.h"
#include "TLine.h"
#include "TList.h"
#include "TPaveText.h"
#include "base/ClassBuilder.h"
#include "gpad/BBox2D.h"

namespace rootlite {

// The specialisations below add their rows in the order of the table at the top of the file, bases
// first and then members, so moving a call changes the layout. TAttText has a description of its
// own because TPaveText, TText, TLegendEntry and TLegend each name it as a base.
template <> struct Describe<TAttText> {
    static constexpr const char *kName = "TAttText", *kTitle = "Text attributes";
    static constexpr Version_t kVersion = versions::TAttText;
    static void Build(ClassBuilder<TAttText> &c) {
        // The field is a template argument, so renaming it without changing this line stops the
        // build. The quoted name beside it is plain text that the compiler does not compare with
        // the field.
        c.Member<&TAttText::fTextAngle>("fTextAngle", "Text angle");
        c.Member<&TAttText::fTextSize>("fTextSize", "Text size");
        c.Member<&TAttText::fTextAlign>("fTextAlign", "Text alignment");
        c.Member<&TAttText::fTextColor>("fTextColor", "Text color");
        c.Member<&TAttText::fTextFont>("fTextFont", "Text font");
    }
};

// The end points come after the three bases. SetHorizontal and SetVertical overwrite fY2 or fX2,
// so a line made level or upright is described by its changed coordinates.
template <> struct Describe<TLine> {
    static constexpr const char *kName = "TLine", *kTitle = "A line segment";
    static constexpr Version_t kVersion = versions::TLine;
    static void Build(ClassBuilder<TLine> &c) {
        c.Base<TObject>();
        c.Base<TAttLine>();
        // This base takes nothing from the line: its writer ignores the object it is handed and
        // emits the empty record. It has to stay between the attributes and the coordinates,
        // because even an empty record takes up bytes.
        BBox2DBase(c);
        c.Member<&TLine::fX1>("fX1", "X of 1st point");
        c.Member<&TLine::fY1>("fY1", "Y of 1st point");
        c.Member<&TLine::fX2>("fX2", "X of 2nd point");
        c.Member<&TLine::fY2>("fY2", "Y of 2nd point");
    }
};

// TLine's description already covers TObject, the line attributes and the end points, so none of
// them is listed again. The fill is a base of the arrow itself and therefore follows the whole of
// TLine.
template <> struct Describe<TArrow> {
    static constexpr const char *kName = "TArrow", *kTitle = "Arrow";
    static constexpr Version_t kVersion = versions::TArrow;
    static void Build(ClassBuilder<TArrow> &c) {
        c.Base<TLine>();
        c.Base<TAttFill>();
        c.Member<&TArrow::fAngle>("fAngle", "Arrow opening angle (degrees)");
        c.Member<&TArrow::fArrowSize>("fArrowSize", "Arrow Size");
        c.Member<&TArrow::fOption>("fOption", "Arrow shapes");
    }
};

// Same shape as TLine with the fill attributes added, which puts the empty bounding-box record one
// place later, after both attribute bases.
template <> struct Describe<TBox> {
    static constexpr const char *kName = "TBox", *kTitle = "Box class";
    static constexpr Version_t kVersion = versions::TBox;
    static void Build(ClassBuilder<TBox> &c) {
        c.Base<TObject>();
        c.Base<TAttLine>();
        c.Base<TAttFill>();
        BBox2DBase(c);
        c.Member<&TBox::fX1>("fX1", "X of 1st point");
        c.Member<&TBox::fY1>("fY1", "Y of 1st point");
        c.Member<&TBox::fX2>("fX2", "X of 2nd point");
        c.Member<&TBox::fY2>("fY2", "Y of 2nd point");
    }
};

// A pave has two sets of corners: those inherited from TBox and the NDC ones listed here. Both are
// described, so a change to one set in the class needs a look at the other.
template <> struct Describe<TPave> {
    static constexpr const char *kName = "TPave", *kTitle = "Pave. A box with shadowing";
    static constexpr Version_t kVersion = versions::TPave;
    static void Build(ClassBuilder<TPave> &c) {
        c.Base<TBox>();
        c.Member<&TPave::fX1NDC>("fX1NDC", "X1 point in NDC coordinates");
        c.Member<&TPave::fY1NDC>("fY1NDC", "Y1 point in NDC coordinates");
        c.Member<&TPave::fX2NDC>("fX2NDC", "X2 point in NDC coordinates");
        c.Member<&TPave::fY2NDC>("fY2NDC", "Y2 point in NDC coordinates");
        c.Member<&TPave::fBorderSize>("fBorderSize", "window box bordersize in pixels");
        // The TPave constructor sets this to 1 when its option holds NDC, as it then fills the
        // four NDC corners itself. For other options it leaves the field alone.
        c.Member<&TPave::fInit>("fInit", "(=0 if transformation to NDC not yet done)");
        c.Member<&TPave::fShadowColor>("fShadowColor", "Color of the pave's shadow");
        c.Member<&TPave::fCornerRadius>("fCornerRadius", "Corner radius in case of option arc");
        // TPave::IsNDC searches this string, so the option decides how the corners are meant and
        // has to travel with them.
        c.Member<&TPave::fOption>("fOption", "Pave style");
        c.Member<&TPave::fName>("fName", "Pave name");
    }
};

template <> struct Describe<TPaveText> {
    static constexpr const char *kName = "TPaveText", *kTitle = "PaveText. A Pave with several lines of text.";
    static constexpr Version_t kVersion = versions::TPaveText;
    static void Build(ClassBuilder<TPaveText> &c) {
        c.Base<TPave>();
        c.Base<TAttText>();
        c.Member<&TPaveText::fLabel>("fLabel", "Label written at the top of the pavetext");
        c.Member<&TPaveText::fLongest>("fLongest", "Length of the longest line");
        c.Member<&TPaveText::fMargin>("fMargin", "Text margin");
        // An owned pointer, unlike the plain one of TLegendEntry::fObject: the pave's constructors
        // create the list, and its destructor deletes the lines and then the list itself.
        c.OwnedPointer<&TPaveText::fLines>("fLines", "TList*", "List of labels");
    }
};

// No row here holds the string. As in ROOT, a text keeps it in its TNamed base, so the rows of its
// own are just the position.
template <> struct Describe<TText> {
    static constexpr const char *kName = "TText", *kTitle = "Text";
    static constexpr Version_t kVersion = versions::TText;
    static void Build(ClassBuilder<TText> &c) {
        c.Base<TNamed>();
        c.Base<TAttText>();
        BBox2DBase(c);
        c.Member<&TText::fX>("fX", "X position of text (left,center,etc..)");
        c.Member<&TText::fY>("fY", "Y position of text (left,center,etc..)");
    }
};

// The line attributes are a second base next to TText, not a part of it, which is also why
// TLatex::DrawLatex has to copy them in a step of its own.
template <> struct Describe<TLatex> {
    static constexpr const char *kName = "TLatex", *kTitle = "The Latex-style text processor class";
    static constexpr Version_t kVersion = versions::TLatex;
    static void Build(ClassBuilder<TLatex> &c) {
        c.Base<TText>();
        c.Base<TAttLine>();
        c.Member<&TLatex::fLimitFactorSize>("fLimitFactorSize", "lower bound for subscripts/superscripts size");
        c.Member<&TLatex::fOriginSize>("fOriginSize", "Font size of the starting font");
    }
};

// The four attribute bases hold the entry's own copy of the symbol's look, filled by SetObject. An
// entry whose object pointer was cleared by RecursiveRemove therefore still has its attributes to
// write.
template <> struct Describe<TLegendEntry> {
    static constexpr const char *kName = "TLegendEntry", *kTitle = "Storage class for one entry of a TLegend";
    static constexpr Version_t kVersion = versions::TLegendEntry;
    static void Build(ClassBuilder<TLegendEntry> &c) {
        c.Base<TObject>();
        c.Base<TAttText>();
        c.Base<TAttLine>();
        c.Base<TAttFill>();
        c.Base<TAttMarker>();
        // The object stands in the pad; a reference to it once the pad wrote it.
        c.Pointer<&TLegendEntry::fObject>("fObject", "TObject*", "pointer to object being represented by this entry");
        c.Member<&TLegendEntry::fLabel>("fLabel", "Text associated with the entry, will become latex");
        c.Member<&TLegendEntry::fOption>("fOption", "Options associated with this entry");
    }
};

// Shares the bases of TPaveText but not its members, since a legend is a sibling of that class and
// keeps entries in place of text lines.
template <> struct Describe<TLegend> {
    static constexpr const char *kName = "TLegend", *kTitle = "Legend of markers/lines/boxes to represent obj's";
    static constexpr Version_t kVersion = versions::TLegend;
    static void Build(ClassBuilder<TLegend> &c) {
        c.Base<TPave>();
        c.Base<TAttText>();
        // The legend owns its entries and deletes them with the list, while each entry merely
        // points at the object it represents.
        c.OwnedPointer<&TLegend::fPrimitives>("fPrimitives", "TList*", "List of TLegendEntries");
        c.Member<&TLegend::fEntrySeparation>("fEntrySeparation", "Separation between entries, as a fraction of");
        c.Member<&TLegend::fMargin>("fMargin", "Fraction of total width used for symbol");
        c.Member<&TLegend::fNColumns>("fNColumns", "Number of columns in the legend");
        c.Member<&TLegend::fColumnSeparation>("fColumnSeparation", "Separation between columns, as a fraction of");
    }
};

} // namespace rootlite

using rootlite::DescribedClass;

// These definitions have to follow the specialisations above: C++ requires an explicit
// specialisation to be declared before the first use that would instantiate the template.
TClass *TAttText::Class() { return DescribedClass<TAttText>(); }
TClass *TLine::Class() { return DescribedClass<TLine>(); }
TClass *TArrow::Class() { return DescribedClass<TArrow>(); }
TClass *TBox::Class() { return DescribedClass<TBox>(); }
TClass *TPave::Class() { return DescribedClass<TPave>(); }
TClass *TPaveText::Class() { return DescribedClass<TPaveText>(); }
TClass *TText::Class() { return DescribedClass<TText>(); }
TClass *TLatex::Class() { return DescribedClass<TLatex>(); }
TClass *TLegendEntry::Class() { return DescribedClass<TLegendEntry>(); }
TClass *TLegend::Class() { return DescribedClass<TLegend>(); }

// Canvases read back hold them.
static const rootlite::Registered<TLine> registerTLine;
// Each static object does its work in its constructor, when the program or library is loaded. A
// new annotation class needs its own line here besides its Describe and Class(). TAttText has
// none, being used here as a base and not as an object drawn by itself.
static const rootlite::Registered<TArrow> registerTArrow;
static const rootlite::Registered<TBox> registerTBox;
static const rootlite::Registered<TPave> registerTPave;
static const rootlite::Registered<TPaveText> registerTPaveText;
static const rootlite::Registered<TText> registerTText;
static const rootlite::Registered<TLatex> registerTLatex;
static const rootlite::Registered<TLegendEntry> registerTLegendEntry;
static const rootlite::Registered<TLegend> registerTLegend;
