// Member tables of pads and canvases, as ROOT writes them (the classes of a TCanvas record).
// TAttPad sits on the base floor with TVirtualPad but is only ever written inside pads, so
// its table lives here with theirs.
//
// TCanvas record (ROOT's hand-written streamer, version 8; no StreamerInfo of its own):
//   byte count | version 8 | TPad (its member table) | fDISPLAY TString | fDoubleBuffer int |
//   fRetained bool | fXsizeUser, fYsizeUser, fXsizeReal, fYsizeReal float | fWindowTopX,
//   fWindowTopY int | fWindowWidth, fWindowHeight, fCw, fCh unsigned | fCatt TAttCanvas |
//   kMoveOpaque, kResizeOpaque bits (1 byte each) | fHighLightColor short | fBatch bool |
//   kShowEventStatus, kAutoExec, kMenuBar bits (1 byte each)
// TVirtualPad's base TQObject writes nothing; TPad's base TAttBBox2D (version 0) writes an
// empty record: byte count 2, version 0.

#include "TAttCanvas.h"
#include "TAttPad.h"
#include "TCanvas.h"
#include "TList.h"
#include "TPad.h"
#include "TROOT.h"
#include "base/ClassBuilder.h"
#include "gpad/BBox2D.h"

#include <cstring>

namespace rootlite {

TClass *TAttBBox2D_Class() {
    static TClass *const cl = InfoOnlyClass("TAttBBox2D", "2D bounding box attributes",
                                            versions::TAttBBox2D, {});
    return cl;
}

template <> struct Describe<TAttPad> {
    static constexpr const char *kName = "TAttPad", *kTitle = "Pad attributes";
    static constexpr Version_t kVersion = versions::TAttPad;
    static void Build(ClassBuilder<TAttPad> &c) {
        c.Member<&TAttPad::fLeftMargin>("fLeftMargin", "LeftMargin");
        c.Member<&TAttPad::fRightMargin>("fRightMargin", "RightMargin");
        c.Member<&TAttPad::fBottomMargin>("fBottomMargin", "BottomMargin");
        c.Member<&TAttPad::fTopMargin>("fTopMargin", "TopMargin");
        c.Member<&TAttPad::fXfile>("fXfile", "X position where to draw the file name");
        c.Member<&TAttPad::fYfile>("fYfile", "Y position where to draw the file name");
        c.Member<&TAttPad::fAfile>("fAfile", "Alignment for the file name");
        c.Member<&TAttPad::fXstat>("fXstat", "X position where to draw the statistics");
        c.Member<&TAttPad::fYstat>("fYstat", "Y position where to draw the statistics");
        c.Member<&TAttPad::fAstat>("fAstat", "Alignment for the statistics");
        c.Member<&TAttPad::fFrameFillColor>("fFrameFillColor", "Pad frame fill color");
        c.Member<&TAttPad::fFrameLineColor>("fFrameLineColor", "Pad frame line color");
        c.Member<&TAttPad::fFrameFillStyle>("fFrameFillStyle", "Pad frame fill style");
        c.Member<&TAttPad::fFrameLineStyle>("fFrameLineStyle", "Pad frame line style");
        c.Member<&TAttPad::fFrameLineWidth>("fFrameLineWidth", "Pad frame line width");
        c.Member<&TAttPad::fFrameBorderSize>("fFrameBorderSize", "Pad frame border size");
        c.Member<&TAttPad::fFrameBorderMode>("fFrameBorderMode", "Pad frame border mode");
    }
};

template <> struct Describe<TAttCanvas> {
    static constexpr const char *kName = "TAttCanvas", *kTitle = "Canvas attributes";
    static constexpr Version_t kVersion = versions::TAttCanvas;
    static void Build(ClassBuilder<TAttCanvas> &c) {
        c.Member<&TAttCanvas::fXBetween>("fXBetween", "X distance between pads");
        c.Member<&TAttCanvas::fYBetween>("fYBetween", "Y distance between pads");
        c.Member<&TAttCanvas::fTitleFromTop>("fTitleFromTop", "Y distance of Global Title from top");
        c.Member<&TAttCanvas::fXdate>("fXdate", "X position where to draw the date");
        c.Member<&TAttCanvas::fYdate>("fYdate", "X position where to draw the date");
        c.Member<&TAttCanvas::fAdate>("fAdate", "Alignment for the date");
    }
};

template <> struct Describe<TVirtualPad> {
    static constexpr const char *kName = "TVirtualPad",
                                *kTitle = "Abstract base class for Pads and Canvases";
    static constexpr Version_t kVersion = versions::TVirtualPad;
    static void Build(ClassBuilder<TVirtualPad> &c) {
        c.Base<TObject>();
        c.Base<TAttLine>();
        c.Base<TAttFill>();
        c.Base<TAttPad>();
        // Signals and slots; ROOT's TQObject streams nothing, and nothing is read for it.
        Element qobject = FixedBaseElement("TQObject", "Base class for object communication mechanism",
                                           versions::TQObject, 0x00042E9CU);
        qobject.read = [](ReadContext &, void *, const FileElement &) {};
        c.Add(qobject);
    }
};

template <> struct Describe<TPad> {
    static constexpr const char *kName = "TPad", *kTitle = "A Graphics pad";
    static constexpr Version_t kVersion = versions::TPad;
    static void Build(ClassBuilder<TPad> &c) {
        c.Base<TVirtualPad>();
        BBox2DBase(c);
        coordinates(c);
        c.Member<&TPad::fNumber>("fNumber", "pad number identifier");
        c.Member<&TPad::fTickx>("fTickx", "Set to 1 if tick marks along X");
        c.Member<&TPad::fTicky>("fTicky", "Set to 1 if tick marks along Y");
        c.Member<&TPad::fLogx>("fLogx", "(=0 if X linear scale, =1 if log scale)");
        c.Member<&TPad::fLogy>("fLogy", "(=0 if Y linear scale, =1 if log scale)");
        c.Member<&TPad::fLogz>("fLogz", "(=0 if Z linear scale, =1 if log scale)");
        c.Member<&TPad::fPadPaint>("fPadPaint", "Set to 1 while painting the pad");
        c.Member<&TPad::fCrosshair>("fCrosshair", "Crosshair type (0 if no crosshair requested)");
        c.Member<&TPad::fCrosshairPos>("fCrosshairPos", "Position of crosshair");
        c.Member<&TPad::fBorderSize>("fBorderSize", "pad bordersize in pixels");
        c.Member<&TPad::fBorderMode>("fBorderMode", "Bordermode (-1=down, 0 = no border, 1=up)");
        c.Member<&TPad::fModified>("fModified", "Set to true when pad is modified");
        c.Member<&TPad::fGridx>("fGridx", "Set to true if grid along X");
        c.Member<&TPad::fGridy>("fGridy", "Set to true if grid along Y");
        c.Member<&TPad::fAbsCoord>("fAbsCoord", "Use absolute coordinates");
        c.Member<&TPad::fEditable>("fEditable", "True if canvas is editable");
        c.Member<&TPad::fFixedAspectRatio>("fFixedAspectRatio", "True if fixed aspect ratio");
        c.InlinePointer<&TPad::fPrimitives>("fPrimitives", "->List of primitives (subpads)");
        c.NullPointer("fExecs", "List of commands to be executed when a pad event occurs", "TList*",
                      &TList::Class);
        // The name and title are TPad's own members in ROOT.
        Element name = StringElement("fName", "Pad name");
        name.read = [](ReadContext &ctx, void *o, const FileElement &fe) {
            if (fe.type != kTString) return ctx.Skip(fe);
            static_cast<TPad *>(o)->SetName(ctx.Buf().String().c_str());
        };
        c.Add(name, [](WBuffer &b, const void *o) {
            const char *s = static_cast<const TPad *>(o)->GetName();
            b.String(s, std::strlen(s));
        });
        Element title = StringElement("fTitle", "Pad title");
        title.read = [](ReadContext &ctx, void *o, const FileElement &fe) {
            if (fe.type != kTString) return ctx.Skip(fe);
            static_cast<TPad *>(o)->SetTitle(ctx.Buf().String().c_str());
        };
        c.Add(title, [](WBuffer &b, const void *o) {
            const char *s = static_cast<const TPad *>(o)->GetTitle();
            b.String(s, std::strlen(s));
        });
        c.Member<&TPad::fNumPaletteColor>("fNumPaletteColor", "Number of objects with an automatic color");
        c.Member<&TPad::fNextPaletteColor>("fNextPaletteColor", "Next automatic color");
        c.AfterRead([](ReadContext &, void *o) {
            Adopt(*static_cast<TPad *>(o));
            return true;
        });
    }

    // A pad read from a file holds what it drew as a pad holds what it made: sub-pads know
    // their mother and canvas, and the pad deletes what it drew when cleared or deleted.
    static void Adopt(TPad &pad) {
        TList *prims = pad.fPrimitives;
        if (!prims) return;
        const bool owned = prims->IsOwner();
        prims->SetOwner(kFALSE);
        for (TObject *obj : *prims) {
            if (owned && !obj->TestBit(TObject::kCanDelete)) pad.fReadPrimitives.push_back(obj);
            if (!obj->InheritsFrom(TPad::Class())) continue;
            TPad *sub = static_cast<TPad *>(obj);
            sub->fMother = &pad;
            sub->fCanvas = pad.fCanvas;
            Adopt(*sub);
        }
    }

    static void coordinates(ClassBuilder<TPad> &c) {
        c.Member<&TPad::fX1>("fX1", "X of lower X coordinate");
        c.Member<&TPad::fY1>("fY1", "Y of lower Y coordinate");
        c.Member<&TPad::fX2>("fX2", "X of upper X coordinate");
        c.Member<&TPad::fY2>("fY2", "Y of upper Y coordinate");
        c.Member<&TPad::fXtoAbsPixelk>("fXtoAbsPixelk", "Conversion coefficient for X World to absolute pixel");
        c.Member<&TPad::fXtoPixelk>("fXtoPixelk", "Conversion coefficient for X World to pixel");
        c.Member<&TPad::fXtoPixel>("fXtoPixel", "xpixel = fXtoPixelk + fXtoPixel*xworld");
        c.Member<&TPad::fYtoAbsPixelk>("fYtoAbsPixelk", "Conversion coefficient for Y World to absolute pixel");
        c.Member<&TPad::fYtoPixelk>("fYtoPixelk", "Conversion coefficient for Y World to pixel");
        c.Member<&TPad::fYtoPixel>("fYtoPixel", "ypixel = fYtoPixelk + fYtoPixel*yworld");
        c.Member<&TPad::fUtoAbsPixelk>("fUtoAbsPixelk", "Conversion coefficient for U NDC to absolute pixel");
        c.Member<&TPad::fUtoPixelk>("fUtoPixelk", "Conversion coefficient for U NDC to pixel");
        c.Member<&TPad::fUtoPixel>("fUtoPixel", "xpixel = fUtoPixelk + fUtoPixel*undc");
        c.Member<&TPad::fVtoAbsPixelk>("fVtoAbsPixelk", "Conversion coefficient for V NDC to absolute pixel");
        c.Member<&TPad::fVtoPixelk>("fVtoPixelk", "Conversion coefficient for V NDC to pixel");
        c.Member<&TPad::fVtoPixel>("fVtoPixel", "ypixel = fVtoPixelk + fVtoPixel*vndc");
        c.Member<&TPad::fAbsPixeltoXk>("fAbsPixeltoXk", "Conversion coefficient for absolute pixel to X World");
        c.Member<&TPad::fPixeltoXk>("fPixeltoXk", "Conversion coefficient for pixel to X World");
        c.Member<&TPad::fPixeltoX>("fPixeltoX", "xworld = fPixeltoXk + fPixeltoX*xpixel");
        c.Member<&TPad::fAbsPixeltoYk>("fAbsPixeltoYk", "Conversion coefficient for absolute pixel to Y World");
        c.Member<&TPad::fPixeltoYk>("fPixeltoYk", "Conversion coefficient for pixel to Y World");
        c.Member<&TPad::fPixeltoY>("fPixeltoY", "yworld = fPixeltoYk + fPixeltoY*ypixel");
        c.Member<&TPad::fXlowNDC>("fXlowNDC", "X bottom left corner of pad in NDC [0,1]");
        c.Member<&TPad::fYlowNDC>("fYlowNDC", "Y bottom left corner of pad in NDC [0,1]");
        c.Member<&TPad::fXUpNDC>("fXUpNDC", "");
        c.Member<&TPad::fYUpNDC>("fYUpNDC", "");
        c.Member<&TPad::fWNDC>("fWNDC", "Width of pad along X in Normalized Coordinates (NDC)");
        c.Member<&TPad::fHNDC>("fHNDC", "Height of pad along Y in Normalized Coordinates (NDC)");
        c.Member<&TPad::fAbsXlowNDC>("fAbsXlowNDC", "Absolute X top left corner of pad in NDC [0,1]");
        c.Member<&TPad::fAbsYlowNDC>("fAbsYlowNDC", "Absolute Y top left corner of pad in NDC [0,1]");
        c.Member<&TPad::fAbsWNDC>("fAbsWNDC", "Absolute Width of pad along X in NDC");
        c.Member<&TPad::fAbsHNDC>("fAbsHNDC", "Absolute Height of pad along Y in NDC");
        c.Member<&TPad::fUxmin>("fUxmin", "Minimum value on the X axis");
        c.Member<&TPad::fUymin>("fUymin", "Minimum value on the Y axis");
        c.Member<&TPad::fUxmax>("fUxmax", "Maximum value on the X axis");
        c.Member<&TPad::fUymax>("fUymax", "Maximum value on the Y axis");
        c.Member<&TPad::fTheta>("fTheta", "theta angle to view as lego/surface");
        c.Member<&TPad::fPhi>("fPhi", "phi angle   to view as lego/surface");
        c.Member<&TPad::fAspectRatio>("fAspectRatio", "ratio of w/h in case of fixed ratio");
    }
};

template <> struct Describe<TCanvas> {
    static constexpr const char *kName = "TCanvas", *kTitle = "Graphics canvas";
    static constexpr Version_t kVersion = versions::TCanvas;
    static void Build(ClassBuilder<TCanvas> &c) {
        c.Base<TPad>();
        c.NoInfo();
        c.Create([](TObject **asObject) -> void * {
            auto *cv = new TCanvas(kFALSE);
            *asObject = cv;
            return cv;
        });
        c.CustomRead([](ReadContext &ctx, void *o) {
            TCanvas &cv = *static_cast<TCanvas *>(o);
            RBuffer &b = ctx.Buf();
            const RBuffer::Object h = b.ReadVersion();
            if (h.version < 7 || !h.end) {
                b.Fail("TCanvas of version " + std::to_string(h.version) + " is not read");
                return false;
            }
            cv.fCanvas = &cv;
            ctx.ReadObject(*TPad::Class(), static_cast<TPad *>(&cv));
            b.String(); // fDISPLAY
            b.I32();    // fDoubleBuffer
            b.Bool();   // fRetained
            for (int i = 0; i < 4; ++i)
                b.F32(); // sizes in centimetres, recomputed when written
            cv.fWindowTopX = b.I32();
            cv.fWindowTopY = b.I32();
            cv.fWindowWidth = static_cast<Int_t>(b.U32());
            cv.fWindowHeight = static_cast<Int_t>(b.U32());
            // The rest (painted area, canvas attributes, option bits) is what rootlite writes
            // for every canvas.
            b.Finish(h);
            if (b.Ok()) Describe<TPad>::Adopt(cv);
            return b.Ok();
        });
        c.Custom([](WBuffer &b, const void *o) {
            const TCanvas &cv = *static_cast<const TCanvas *>(o);
            cv.UpdateGeometry();
            const WBuffer::Mark m = b.ReserveByteCount();
            b.Version(kVersion);
            StreamObject(b, *TPad::Class(), static_cast<const TPad *>(&cv));
            b.String("$DISPLAY", 8);
            b.I32(0);     // fDoubleBuffer
            b.Bool(true); // fRetained
            const Int_t w = cv.GetWindowWidth(), h = cv.GetWindowHeight();
            b.F32(0); // fXsizeUser, fYsizeUser: no size asked for in centimetres
            b.F32(0);
            // ROOT's real size: 20 cm high, as wide as the window's proportions make it.
            b.F32(h > 0 ? 20.0f * static_cast<Float_t>(w) / static_cast<Float_t>(h) : 20.0f);
            b.F32(20.0f);
            b.I32(cv.GetWindowTopX());
            b.I32(cv.GetWindowTopY());
            b.U32(static_cast<UInt_t>(w));
            b.U32(static_cast<UInt_t>(h));
            b.U32(cv.GetWw()); // fCw, fCh: the painted area
            b.U32(cv.GetWh());
            static const TAttCanvas attributes;
            StreamObject(b, *TAttCanvas::Class(), &attributes);
            b.U8(1);  // kMoveOpaque
            b.U8(1);  // kResizeOpaque
            b.I16(5); // fHighLightColor
            b.Bool(!cv.HasWindow());
            b.U8(0); // kShowEventStatus
            b.U8(1); // kAutoExec
            b.U8(1); // kMenuBar
            b.SetByteCount(m);
        });
    }
};

} // namespace rootlite

using rootlite::DescribedClass;

TClass *TAttPad::Class() {
    return DescribedClass<TAttPad>();
}
TClass *TAttCanvas::Class() {
    return DescribedClass<TAttCanvas>();
}
TClass *TVirtualPad::Class() {
    return DescribedClass<TVirtualPad>();
}
TClass *TPad::Class() {
    return DescribedClass<TPad>();
}
TClass *TCanvas::Class() {
    return DescribedClass<TCanvas>();
}

// Canvases and pads are read back from files too.
static const rootlite::Registered<TCanvas> registerTCanvas;
static const rootlite::Registered<TPad> registerTPad;
