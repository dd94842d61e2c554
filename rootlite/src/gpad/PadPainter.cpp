#include "gpad/PadPainter.h"

#include "TCanvas.h"
#include "TCollection.h"
#include "TError.h"
#include "TF1.h"
#include "TGraph.h"
#include "TH1.h"
#include "TPad.h"
#include "base/ReplacingFile.h"
#include "gpad/AnnotationPainter.h"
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

PadBox subBox(const TPad &sub, const PadBox &box) {
    PadBox b;
    b.x = box.x + sub.GetXlowNDC() * box.w;
    b.y = box.y + (1 - sub.GetYlowNDC() - sub.GetHNDC()) * box.h;
    b.w = sub.GetWNDC() * box.w;
    b.h = sub.GetHNDC() * box.h;
    return b;
}

void paintPrimitives(Painter &p, const TPad &pad, const PadBox &box) {
    if (pad.GetFillStyle() != 0) p.FillRect(box.x, box.y, box.x + box.w, box.y + box.h, ColorOf(pad.GetFillColor()));
    TList *prims = pad.GetListOfPrimitives();
    Int_t idx = 0;
    PadFrame frame;
    for (TObject *o : *prims) {
        const std::string option = prims->GetOption(idx++);
        if (o->InheritsFrom(TPad::Class())) {
            const TPad &sub = static_cast<const TPad &>(*o);
            const PadBox b = subBox(sub, box);
            p.Clip(b.x, b.y, b.x + b.w, b.y + b.h);
            paintPrimitives(p, sub, b);
            p.Unclip();
        } else if (o->InheritsFrom(TH1::Class())) {
            PaintHistogram(p, pad, box, static_cast<const TH1 &>(*o), option, frame);
        } else if (o->InheritsFrom(TGraph::Class())) {
            PaintGraph(p, pad, box, static_cast<const TGraph &>(*o), option, frame);
        } else if (o->InheritsFrom(TF1::Class())) {
            PaintFunction(p, pad, box, static_cast<const TF1 &>(*o), option, frame);
        } else {
            PaintAnnotation(p, pad, box, *o);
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

const TPad *PadAt(const TPad &top, double w, double h, double x, double y, PadBox &box) {
    box = PadBox();
    box.w = w;
    box.h = h;
    const TPad *pad = &top;
    // The last sub-pad drawn is the one on top.
    for (bool deeper = true; deeper;) {
        deeper = false;
        const TPad *hit = nullptr;
        PadBox hitBox;
        for (TObject *o : *pad->GetListOfPrimitives()) {
            if (!o->InheritsFrom(TPad::Class())) continue;
            const PadBox b = subBox(static_cast<const TPad &>(*o), box);
            if (x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h) {
                hit = static_cast<const TPad *>(o);
                hitBox = b;
            }
        }
        if (hit) {
            pad = hit;
            box = hitBox;
            deeper = true;
        }
    }
    return pad;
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

namespace {

// Cairo's output goes into the file that replaces the picture once it is complete.
struct PictureOut {
    ReplacingFile file;
    std::string error;
};

cairo_status_t writePicture(void *closure, const unsigned char *data, unsigned int length) {
    auto *out = static_cast<PictureOut *>(closure);
    if (!out->error.empty()) return CAIRO_STATUS_WRITE_ERROR;
    return out->file.Write(data, length, out->error) ? CAIRO_STATUS_SUCCESS
                                                     : CAIRO_STATUS_WRITE_ERROR;
}

} // namespace

bool SavePicture(const TPad &pad, const std::string &filename) {
    int w = 0, h = 0;
    PadPixels(pad, w, h);
    std::string ext;
    const size_t dot = filename.rfind('.');
    if (dot != std::string::npos)
        for (char ch : filename.substr(dot + 1))
            ext += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (ext != "png" && ext != "svg" && ext != "pdf" && ext != "ps" && ext != "eps") {
        Error("TPad::SaveAs", "unknown picture format of %s (png, svg, pdf, ps, eps)",
              filename.c_str());
        return false;
    }
    PictureOut out;
    if (!out.file.Create(filename, out.error)) {
        Error("TPad::SaveAs", "cannot write %s: %s", filename.c_str(), out.error.c_str());
        return false;
    }
    cairo_surface_t *s = nullptr;
    if (ext == "png")
        s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    else if (ext == "svg")
        s = cairo_svg_surface_create_for_stream(writePicture, &out, w, h);
    else if (ext == "pdf")
        s = cairo_pdf_surface_create_for_stream(writePicture, &out, w, h);
    else {
        s = cairo_ps_surface_create_for_stream(writePicture, &out, w, h);
        if (ext == "eps") cairo_ps_surface_set_eps(s, 1);
    }
    cairo_t *cr = cairo_create(s);
    PaintPad(cr, pad, w, h);
    cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    cairo_status_t st = cairo_surface_status(s);
    if (st == CAIRO_STATUS_SUCCESS && ext == "png")
        st = cairo_surface_write_to_png_stream(s, writePicture, &out);
    cairo_surface_finish(s);
    if (st == CAIRO_STATUS_SUCCESS) st = cairo_surface_status(s);
    cairo_surface_destroy(s);
    if (st == CAIRO_STATUS_SUCCESS && !out.file.Commit(out.error)) st = CAIRO_STATUS_WRITE_ERROR;
    if (st != CAIRO_STATUS_SUCCESS) {
        out.file.Discard();
        Error("TPad::SaveAs", "cannot write %s: %s", filename.c_str(),
              out.error.empty() ? cairo_status_to_string(st) : out.error.c_str());
        return false;
    }
    Info("TCanvas::Print", "%s file %s has been created", ext.c_str(), filename.c_str());
    return true;
}

} // namespace gpad
} // namespace rootlite
