#include "gpad/AnnotationPainter.h"

#include "TArrow.h"
#include "TH1.h"
#include "TLatex.h"
#include "TLegend.h"
#include "TLegendEntry.h"
#include "TList.h"
#include "TPad.h"
#include "TPaveText.h"
#include "gpad/HistPainter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

namespace rootlite {
namespace gpad {

namespace {

// User coordinates to device pixels for one pad.
struct Coords {
    PadBox box;
    Frame frame;
    bool haveFrame = false;
    double px1 = 0, py1 = 0, px2 = 1, py2 = 1; // the pad's range without a histogram

    double X(double x) const { return haveFrame ? frame.X(x) : box.X((x - px1) / (px2 - px1)); }
    double Y(double y) const { return haveFrame ? frame.Y(y) : box.Y((y - py1) / (py2 - py1)); }
    // User to NDC, for paves given in user coordinates.
    double U(double x) const { return (X(x) - box.x) / box.w; }
    double V(double y) const { return 1 - (Y(y) - box.y) / box.h; }
};

Coords coordsOf(const TPad &pad, const PadBox &box) {
    Coords c;
    c.box = box;
    c.haveFrame = FirstFrame(pad, box, c.frame);
    if (!c.haveFrame) {
        c.px1 = pad.GetX1();
        c.py1 = pad.GetY1();
        c.px2 = pad.GetX2() > pad.GetX1() ? pad.GetX2() : pad.GetX1() + 1;
        c.py2 = pad.GetY2() > pad.GetY1() ? pad.GetY2() : pad.GetY1() + 1;
    }
    return c;
}

// ROOT's line styles 2 ... 4 as dashes (in pixels), for the next stroke.
void setDash(Painter &p, int style, double width) {
    static const double dashed[] = {12, 12}, dotted[] = {3, 5}, dashDot[] = {12, 6, 3, 6};
    cairo_t *cr = p.Context();
    const double w = std::max(1.0, width);
    double d[4];
    const double *pattern = nullptr;
    int n = 0;
    if (style == 2) pattern = dashed, n = 2;
    if (style == 3) pattern = dotted, n = 2;
    if (style == 4) pattern = dashDot, n = 4;
    for (int i = 0; i < n; ++i) d[i] = pattern[i] * (w > 1 ? w / 2 : 1);
    cairo_set_dash(cr, d, n, 0);
}

void strokeLine(Painter &p, double x1, double y1, double x2, double y2, const TAttLine &att) {
    if (att.GetLineWidth() <= 0) return;
    setDash(p, att.GetLineStyle(), att.GetLineWidth());
    p.Line(x1, y1, x2, y2, att.GetLineColor(), att.GetLineWidth());
    cairo_set_dash(p.Context(), nullptr, 0, 0);
}

// A filled area: style 0 is hollow; 1001 solid; hatches (3000 ...) are painted solid.
void fillRect(Painter &p, double x1, double y1, double x2, double y2, const TAttFill &att) {
    if (att.GetFillStyle() == 0) return;
    p.FillRect(x1, y1, x2, y2, ColorOf(att.GetFillColor()));
}

// One arrow head at (x, y) pointing along the unit vector (ux, uy).
void head(Painter &p, const TArrow &a, double x, double y, double ux, double uy, double len, bool filled) {
    const double half = a.GetAngle() * M_PI / 360;
    const double w = len * std::tan(half);
    const double bx = x - ux * len, by = y - uy * len;
    cairo_t *cr = p.Context();
    cairo_move_to(cr, bx - uy * w, by + ux * w);
    cairo_line_to(cr, x, y);
    cairo_line_to(cr, bx + uy * w, by - ux * w);
    if (filled) {
        cairo_close_path(cr);
        p.SetColor(a.GetFillColor());
        cairo_fill_preserve(cr);
    }
    p.SetColor(a.GetLineColor());
    cairo_set_line_width(cr, std::max<int>(1, a.GetLineWidth()));
    cairo_stroke(cr);
}

void paintArrow(Painter &p, const Coords &c, const TArrow &a) {
    const bool ndc = a.TestBit(TLine::kLineNDC);
    const double x1 = ndc ? c.box.X(a.GetX1()) : c.X(a.GetX1()), y1 = ndc ? c.box.Y(a.GetY1()) : c.Y(a.GetY1());
    const double x2 = ndc ? c.box.X(a.GetX2()) : c.X(a.GetX2()), y2 = ndc ? c.box.Y(a.GetY2()) : c.Y(a.GetY2());
    strokeLine(p, x1, y1, x2, y2, a);
    const double l = std::hypot(x2 - x1, y2 - y1);
    if (l <= 0) return;
    const double ux = (x2 - x1) / l, uy = (y2 - y1) / l;
    // The head's length is the arrow size as a fraction of the pad's smaller side.
    const double len = a.GetArrowSize() * std::min(c.box.w, c.box.h);
    const std::string o = a.GetOption();
    // Heads at the end: ">" or "|>" as the option ends; at the start: "<" or "<|" as it begins.
    const bool endFilled = o.size() >= 2 && o.compare(o.size() - 2, 2, "|>") == 0;
    const bool end = !o.empty() && o.back() == '>';
    const bool startFilled = o.compare(0, 2, "<|") == 0;
    const bool start = !o.empty() && o.front() == '<';
    if (end) head(p, a, x2, y2, ux, uy, len, endFilled);
    if (start) head(p, a, x1, y1, -ux, -uy, len, startFilled);
    // "|" at an end without a head: a bar across it.
    const double w = len * std::tan(a.GetAngle() * M_PI / 360);
    if (!o.empty() && o.back() == '|') p.Line(x2 - uy * w, y2 + ux * w, x2 + uy * w, y2 - ux * w, a.GetLineColor(), std::max<int>(1, a.GetLineWidth()));
    if (!o.empty() && o.front() == '|') p.Line(x1 - uy * w, y1 + ux * w, x1 + uy * w, y1 - ux * w, a.GetLineColor(), std::max<int>(1, a.GetLineWidth()));
}

// The pave's corners on the device: NDC as given, or user coordinates converted.
void paveCorners(const Coords &c, const TPave &pv, double &x1, double &y1, double &x2, double &y2) {
    if (pv.IsNDC()) {
        x1 = c.box.X(pv.GetX1NDC());
        x2 = c.box.X(pv.GetX2NDC());
        y1 = c.box.Y(pv.GetY1NDC());
        y2 = c.box.Y(pv.GetY2NDC());
    } else {
        x1 = c.X(pv.GetX1());
        x2 = c.X(pv.GetX2());
        y1 = c.Y(pv.GetY1());
        y2 = c.Y(pv.GetY2());
    }
    if (x1 > x2) std::swap(x1, x2);
    if (y1 < y2) std::swap(y1, y2); // y1 is the bottom on the device
}

// A pave: its shadow (border sizes above 1, on the sides the option names), fill and outline.
void paintPave(Painter &p, const Coords &c, const TPave &pv, double x1, double y1, double x2, double y2) {
    const int border = pv.GetBorderSize();
    const std::string o = pv.GetOption();
    if (border > 1) {
        const double d = border;
        const bool left = o.find('l') != std::string::npos, top = o.find('t') != std::string::npos;
        const double sx = left ? -d : d, sy = top ? -d : d;
        p.FillRect(x1 + sx, y1 + sy, x2 + sx, y2 + sy, ColorOf(pv.GetShadowColor()));
    }
    fillRect(p, x1, y1, x2, y2, pv);
    if (pv.GetFillStyle() == 0 && border <= 1) (void)c;
    if (border > 0) p.StrokeRect(x1, y1, x2, y2, pv.GetLineColor(), std::max<int>(1, pv.GetLineWidth()));
}

// A text's size in pixels: a fraction of the pad, or pixels with a font of precision 3.
double textPixels(const PadBox &box, double size, int font) {
    return font % 10 == 3 ? size : box.TextPixels(size);
}

void paintText(Painter &p, const Coords &c, const TText &t) {
    const bool ndc = t.TestBit(TText::kTextNDC);
    const double x = ndc ? c.box.X(t.GetX()) : c.X(t.GetX()), y = ndc ? c.box.Y(t.GetY()) : c.Y(t.GetY());
    p.Text(x, y, t.GetTitle(), textPixels(c.box, t.GetTextSize(), t.GetTextFont()), t.GetTextAlign(),
           t.GetTextAngle(), t.GetTextColor());
}

void paintPaveText(Painter &p, const Coords &c, const TPaveText &pt) {
    double x1, y1, x2, y2;
    paveCorners(c, pt, x1, y1, x2, y2);
    paintPave(p, c, pt, x1, y1, x2, y2);
    const int n = pt.GetSize();
    if (n == 0) return;
    const double dy = (y1 - y2) / n, margin = pt.GetMargin() * (x2 - x1);
    for (int i = 0; i < n; ++i) {
        const TText *line = pt.GetLine(i);
        if (!line) continue;
        // Attributes of 0 are the pave's; a size of 0 fills 85 % of the line's height.
        const int align = line->GetTextAlign() ? line->GetTextAlign() : pt.GetTextAlign();
        const int color = line->GetTextColor() ? line->GetTextColor() : pt.GetTextColor();
        const int font = line->GetTextFont() ? line->GetTextFont() : pt.GetTextFont();
        const double size = line->GetTextSize() ? line->GetTextSize() : pt.GetTextSize();
        double pixels = size > 0 ? textPixels(c.box, size, font) : 0.85 * dy;
        const double room = (x2 - x1) - 2 * margin;
        const double need = p.TextWidth(line->GetTitle(), pixels);
        if (size <= 0 && need > room && need > 0) pixels *= room / need;
        const int h = align / 10;
        const double x = h == 1 ? x1 + margin : h == 3 ? x2 - margin : (x1 + x2) / 2;
        p.Text(x, y2 + (i + 0.5) * dy, line->GetTitle(), pixels, 10 * h + 2, line->GetTextAngle(), color);
    }
}

void paintLegend(Painter &p, const Coords &c, const TLegend &lg) {
    double x1, y1, x2, y2;
    paveCorners(c, lg, x1, y1, x2, y2);
    paintPave(p, c, lg, x1, y1, x2, y2);
    TList *entries = lg.GetListOfPrimitives();
    if (!entries || entries->GetSize() == 0) return;
    const int cols = std::max(1, lg.GetNColumns()), rows = lg.GetNRows();
    const double rowH = (y1 - y2) / rows, colW = (x2 - x1) / cols;
    const double margin = lg.GetMargin() * colW;
    // A size of 0: as large as the row allows, and no wider than the room for the labels.
    double pixels = lg.GetTextSize() > 0 ? textPixels(c.box, lg.GetTextSize(), lg.GetTextFont())
                                         : 0.75 * rowH * (1 - lg.GetEntrySeparation());
    if (lg.GetTextSize() <= 0)
        for (TObject *o : *entries) {
            const auto *e = static_cast<const TLegendEntry *>(o);
            const bool header = std::strchr(e->GetOption(), 'h') != nullptr;
            const double room = header ? 0.95 * (x2 - x1) : 0.95 * (colW - margin);
            const double need = p.TextWidth(e->GetLabel(), pixels);
            if (need > room && need > 0) pixels *= room / need;
        }
    int k = 0;
    for (TObject *o : *entries) {
        const auto *e = static_cast<const TLegendEntry *>(o);
        const std::string opt = e->GetOption();
        const int row = k / cols, col = k % cols;
        ++k;
        const double yc = y2 + (row + 0.5) * rowH, cx = x1 + col * colW;
        const int color = e->GetTextColor() ? e->GetTextColor() : lg.GetTextColor();
        if (opt.find('h') != std::string::npos) {
            const bool centre = opt.find('C') != std::string::npos;
            p.Text(centre ? (x1 + x2) / 2 : x1 + 0.02 * (x2 - x1), yc, e->GetLabel(), pixels, centre ? 22 : 12, 0, color);
            // The header fills its row; the entries start on the next.
            if (cols > 1) k = cols;
            continue;
        }
        // The symbol in the margin, the label beside it.
        const double sx1 = cx + 0.15 * margin, sx2 = cx + 0.85 * margin, sxc = cx + 0.5 * margin;
        if (opt.find('f') != std::string::npos && e->GetFillStyle() != 0)
            p.FillRect(sx1, yc - 0.35 * rowH, sx2, yc + 0.35 * rowH, ColorOf(e->GetFillColor()));
        if (opt.find('f') != std::string::npos)
            p.StrokeRect(sx1, yc - 0.35 * rowH, sx2, yc + 0.35 * rowH, e->GetLineColor(), 1);
        if (opt.find('l') != std::string::npos) strokeLine(p, sx1, yc, sx2, yc, *e);
        if (opt.find('e') != std::string::npos) strokeLine(p, sxc, yc - 0.35 * rowH, sxc, yc + 0.35 * rowH, *e);
        if (opt.find('p') != std::string::npos && e->GetMarkerStyle() != 1) {
            const double r = std::max(1.5, 4.0 * e->GetMarkerSize());
            p.SetColor(e->GetMarkerColor());
            cairo_arc(p.Context(), sxc, yc, r, 0, 2 * M_PI);
            cairo_fill(p.Context());
        }
        p.Text(cx + margin, yc, e->GetLabel(), pixels, 12, 0, color);
    }
}

} // namespace

bool PaintAnnotation(Painter &p, const TPad &pad, const PadBox &box, const TObject &obj) {
    const bool known = obj.InheritsFrom(TLine::Class()) || obj.InheritsFrom(TBox::Class()) ||
                       obj.InheritsFrom(TText::Class());
    if (!known) return false;
    const Coords c = coordsOf(pad, box);
    if (obj.InheritsFrom(TArrow::Class())) {
        paintArrow(p, c, static_cast<const TArrow &>(obj));
    } else if (obj.InheritsFrom(TLine::Class())) {
        const auto &l = static_cast<const TLine &>(obj);
        if (l.TestBit(TLine::kLineNDC))
            strokeLine(p, box.X(l.GetX1()), box.Y(l.GetY1()), box.X(l.GetX2()), box.Y(l.GetY2()), l);
        else
            strokeLine(p, c.X(l.GetX1()), c.Y(l.GetY1()), c.X(l.GetX2()), c.Y(l.GetY2()), l);
    } else if (obj.InheritsFrom(TLegend::Class())) {
        paintLegend(p, c, static_cast<const TLegend &>(obj));
    } else if (obj.InheritsFrom(TPaveText::Class())) {
        paintPaveText(p, c, static_cast<const TPaveText &>(obj));
    } else if (obj.InheritsFrom(TPave::Class())) {
        const auto &pv = static_cast<const TPave &>(obj);
        double x1, y1, x2, y2;
        paveCorners(c, pv, x1, y1, x2, y2);
        paintPave(p, c, pv, x1, y1, x2, y2);
    } else if (obj.InheritsFrom(TBox::Class())) {
        const auto &b = static_cast<const TBox &>(obj);
        const double x1 = c.X(b.GetX1()), y1 = c.Y(b.GetY1()), x2 = c.X(b.GetX2()), y2 = c.Y(b.GetY2());
        fillRect(p, x1, y1, x2, y2, b);
        if (b.GetFillStyle() == 0 || b.GetLineColor() != b.GetFillColor())
            p.StrokeRect(x1, y1, x2, y2, b.GetLineColor(), std::max<int>(1, b.GetLineWidth()));
    } else {
        paintText(p, c, static_cast<const TText &>(obj));
    }
    return true;
}

} // namespace gpad
} // namespace rootlite
