#include "gpad/PadPainter.h"

#include "TCanvas.h"
#include "TCollection.h"
#include "TError.h"
#include "TH1.h"
#include "TPad.h"
#include "gpad/HistPainter.h"

#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo-svg.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace rootlite {
namespace gpad {

namespace {

void paintPrimitives(Painter &p, const TPad &pad, const PadBox &box) {
    if (pad.GetFillStyle() != 0) p.FillRect(box.x, box.y, box.x + box.w, box.y + box.h, ColorOf(pad.GetFillColor()));
    TList *prims = pad.GetListOfPrimitives();
    Int_t idx = 0;
    for (TObject *o : *prims) {
        const std::string option = prims->GetOption(idx++);
        if (o->InheritsFrom(TPad::Class())) {
            const TPad &sub = static_cast<const TPad &>(*o);
            PadBox b;
            b.x = box.x + sub.GetXlowNDC() * box.w;
            b.y = box.y + (1 - sub.GetYlowNDC() - sub.GetHNDC()) * box.h;
            b.w = sub.GetWNDC() * box.w;
            b.h = sub.GetHNDC() * box.h;
            p.Clip(b.x, b.y, b.x + b.w, b.y + b.h);
            paintPrimitives(p, sub, b);
            p.Unclip();
        } else if (o->InheritsFrom(TH1::Class())) {
            PaintHistogram(p, pad, box, static_cast<const TH1 &>(*o), option);
        }
    }
}

} // namespace

void PaintPad(cairo_t *cr, const TPad &pad, double w, double h) {
    Painter p(cr);
    PadBox box;
    box.w = w;
    box.h = h;
    paintPrimitives(p, pad, box);
}

void PadPixels(const TPad &pad, int &w, int &h) {
    const TCanvas *c = pad.GetCanvas();
    double fw = 1, fh = 1;
    for (const TVirtualPad *q = &pad; q && q != c; q = q->GetMother()) {
        const TPad *tp = static_cast<const TPad *>(q);
        fw *= tp->GetWNDC();
        fh *= tp->GetHNDC();
    }
    w = c ? static_cast<int>(std::lround(c->GetWindowWidth() * fw)) : 700;
    h = c ? static_cast<int>(std::lround(c->GetWindowHeight() * fh)) : 500;
    w = std::max(w, 1);
    h = std::max(h, 1);
}

bool SavePicture(const TPad &pad, const std::string &filename) {
    int w = 0, h = 0;
    PadPixels(pad, w, h);
    std::string ext;
    const size_t dot = filename.rfind('.');
    if (dot != std::string::npos)
        for (char ch : filename.substr(dot + 1))
            ext += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    cairo_surface_t *s = nullptr;
    if (ext == "png")
        s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    else if (ext == "svg")
        s = cairo_svg_surface_create(filename.c_str(), w, h);
    else if (ext == "pdf")
        s = cairo_pdf_surface_create(filename.c_str(), w, h);
    else if (ext == "ps" || ext == "eps") {
        s = cairo_ps_surface_create(filename.c_str(), w, h);
        if (ext == "eps") cairo_ps_surface_set_eps(s, 1);
    } else {
        Error("TPad::SaveAs", "unknown picture format of %s (png, svg, pdf, ps, eps)",
              filename.c_str());
        return false;
    }
    cairo_t *cr = cairo_create(s);
    PaintPad(cr, pad, w, h);
    cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    cairo_status_t st = cairo_surface_status(s);
    if (st == CAIRO_STATUS_SUCCESS && ext == "png")
        st = cairo_surface_write_to_png(s, filename.c_str());
    cairo_surface_finish(s);
    if (st == CAIRO_STATUS_SUCCESS) st = cairo_surface_status(s);
    cairo_surface_destroy(s);
    if (st != CAIRO_STATUS_SUCCESS) {
        Error("TPad::SaveAs", "cannot write %s: %s", filename.c_str(), cairo_status_to_string(st));
        return false;
    }
    Info("TCanvas::Print", "%s file %s has been created", ext.c_str(), filename.c_str());
    return true;
}

} // namespace gpad
} // namespace rootlite
