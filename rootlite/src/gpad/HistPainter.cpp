#include "gpad/HistPainter.h"

#include "TF1.h"
#include "TGraph.h"
#include "TH1.h"
#include "TH2.h"
#include "TList.h"
#include "TPad.h"
#include "TProfile.h"
#include "TStyle.h"
#include "gpad/AxisLabels.h"
#include "gpad/StatsBox.h"

#include <gsl/gsl_spline.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace rootlite {
namespace gpad {

double Frame::X(double x) const {
    if (logx) {
        x = x > 0 ? std::log10(x) : std::log10(xmin) - 10;
        return x1 + (x - std::log10(xmin)) / (std::log10(xmax) - std::log10(xmin)) * (x2 - x1);
    }
    return x1 + (x - xmin) / (xmax - xmin) * (x2 - x1);
}

double Frame::Y(double y) const {
    if (logy) {
        y = y > 0 ? std::log10(y) : std::log10(ymin) - 10;
        return y1 - (y - std::log10(ymin)) / (std::log10(ymax) - std::log10(ymin)) * (y1 - y2);
    }
    return y1 - (y - ymin) / (ymax - ymin) * (y1 - y2);
}

double Frame::XAt(double px) const {
    const double t = (px - x1) / (x2 - x1);
    if (logx) return std::pow(10, std::log10(xmin) + t * (std::log10(xmax) - std::log10(xmin)));
    return xmin + t * (xmax - xmin);
}

double Frame::YAt(double py) const {
    const double t = (y1 - py) / (y1 - y2);
    if (logy) return std::pow(10, std::log10(ymin) + t * (std::log10(ymax) - std::log10(ymin)));
    return ymin + t * (ymax - ymin);
}

namespace {

// ROOT's default style ("Modern").
constexpr int kHistLineColor = 602;
constexpr double kTitleY = 0.995, kTitleBox = 0.05, kTitleMaxW = 0.7;
constexpr double kStatX = 0.98, kStatY = 0.935, kStatW = 0.2, kStatH = 0.16;
constexpr int kContours = 20;

struct Options {
    bool same = false, errors = false, hist = false, colz = false, col = false, box = false;
    bool text = false, bar = false, markers = false, line = false, curve = false, star = false;
    bool stats = true;
    bool logz = false; // the pad's SetLogz, for colour cells
};

// Takes `word` out of the upper-cased option, as ROOT does, so that its letters are not read
// again as options of their own (the E of SAME or TEXT is no error bar).
bool take(std::string &o, const char *word) {
    const size_t at = o.find(word);
    if (at == std::string::npos) return false;
    o.replace(at, std::strlen(word), std::string(std::strlen(word), ' '));
    return true;
}

Options parseOptions(const std::string &option, const TH1 &h) {
    std::string o;
    for (char c : option)
        o += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    Options opt;
    opt.same = take(o, "SAME");
    opt.hist = take(o, "HIST");
    opt.colz = take(o, "COLZ");
    opt.col = opt.colz || take(o, "COL");
    opt.box = take(o, "BOX");
    opt.text = take(o, "TEXT");
    opt.bar = take(o, "BAR");
    // Words of drawings not made here, taken out so that their letters draw nothing else.
    for (const char *w : {"FUNC", "GOFF", "PROF", "AXIS", "LEGO", "SURF", "CONT", "ARR", "SCAT", "LF2"})
        take(o, w);
    opt.errors = o.find('E') != std::string::npos;
    opt.markers = o.find('P') != std::string::npos;
    opt.star = o.find('*') != std::string::npos;
    opt.line = o.find('L') != std::string::npos;
    opt.curve = o.find('C') != std::string::npos;
    opt.bar = opt.bar || o.find('B') != std::string::npos;
    const bool asked = opt.hist || opt.col || opt.box || opt.text || opt.bar || opt.errors ||
                       opt.markers || opt.star || opt.line || opt.curve;
    // Profiles and histograms with stored errors show error bars unless another way of
    // drawing is asked for; "same" alone keeps that rule.
    if (!asked && h.GetDimension() == 1)
        opt.errors = h.InheritsFrom(TProfile::Class()) || h.GetSumw2N() > 0;
    opt.stats = !h.TestBit(TH1::kNoStats) && !opt.same;
    return opt;
}

Double_t content(const TH1 &h, int bin) {
    return h.GetBinContent(bin);
}

} // namespace

std::pair<double, double> HistogramRange(const TH1 &h, bool withErrors, bool logy) {
    const TAxis *ax = h.GetXaxis();
    double ymin = 1e300, ymax = -1e300;
    for (int b = ax->GetFirst(); b <= ax->GetLast(); ++b) {
        const double y = content(h, b), e = withErrors ? h.GetBinError(b) : 0;
        if (logy && y - e <= 0 && y <= 0) continue;
        ymin = std::min(ymin, logy && y - e <= 0 ? y : y - e);
        ymax = std::max(ymax, y + e);
    }
    if (ymin > ymax) ymin = ymax = 0;
    return RangeOfExtremes(ymin, ymax, h.GetMinimumStored(), h.GetMaximumStored(), logy);
}

std::pair<double, double> RangeOfExtremes(double ymin, double ymax, double minimum,
                                          double maximum, bool logy) {
    const bool minSet = minimum != -1111, maxSet = maximum != -1111;
    if (minSet) ymin = minimum;
    if (maxSet) ymax = maximum;
    if (logy) {
        if (ymin <= 0) ymin = ymax > 0 ? std::min(1.0, 0.001 * ymax) : 1;
        if (ymax <= ymin) ymax = ymin * 10;
        const double lmin = std::log10(ymin), lmax = std::log10(ymax), d = 0.05 * (lmax - lmin);
        if (!minSet) ymin = std::pow(10.0, lmin - d);
        if (!maxSet) ymax = std::pow(10.0, lmax + d);
        return {ymin, ymax};
    }
    if (ymax <= ymin) {
        if (ymin == 0) {
            ymax = 1;
        } else if (ymin > 0) {
            ymin = 0;
            ymax *= 2;
        } else {
            ymax = 0;
            ymin *= 2;
        }
        if (minSet || maxSet) return {ymin, ymax};
    }
    const double d = 0.05 * (ymax - ymin);
    if (!minSet) ymin = (ymin >= 0 && ymin - d <= 0) ? 0 : ymin - d;
    if (!maxSet) ymax += d;
    return {ymin, ymax};
}

namespace {

// A TF1 over its own range within the frame's, at its number of points.
bool sampleTF1(const TObject &obj, double xmin, double xmax, Curve &out) {
    const auto &f = static_cast<const TF1 &>(obj);
    if (f.TestBit(TF1::kNotDraw)) return false; // fitted with option "0"
    const double lo = std::max(xmin, f.GetXmin()), hi = std::min(xmax, f.GetXmax());
    const int n = std::max(2, f.GetNpx());
    if (!(hi > lo)) return false;
    for (int i = 0; i <= n; ++i) {
        const double x = lo + (hi - lo) * i / n, y = f.Eval(x);
        if (std::isfinite(y)) out.points.push_back({x, y});
    }
    out.color = f.GetLineColor();
    out.width = f.GetLineWidth();
    return true;
}

std::map<std::string, CurveSampler> &samplers() {
    static std::map<std::string, CurveSampler> m{{"TF1", &sampleTF1}};
    return m;
}

void paintXAxis(Painter &p, const PadBox &box, const Frame &f, const TAxis &axis, bool top,
                bool grid) {
    const AxisTicks t = f.logx ? LogTicks(f.xmin, f.xmax)
                               : LinearTicks(f.xmin, f.xmax, axis.GetNdivisions());
    const double len = 0.03 * (f.y1 - f.y2);
    for (size_t i = 0; i < t.major.size(); ++i) {
        const double x = f.X(t.major[i]);
        if (grid) {
            cairo_set_dash(p.Context(), (const double[]){1, 2}, 2, 0);
            p.Line(x, f.y1, x, f.y2, 1);
            cairo_set_dash(p.Context(), nullptr, 0, 0);
        }
        p.Line(x, f.y1, x, f.y1 - len, 1);
        if (top) p.Line(x, f.y2, x, f.y2 + len, 1);
        const double size = box.TextPixels(axis.GetLabelSize());
        const double y = f.y1 + axis.GetLabelOffset() * box.h + 0.8 * size;
        p.Text(x, y, t.labels[i], size, 21);
    }
    for (double v : t.minor) {
        const double x = f.X(v);
        p.Line(x, f.y1, x, f.y1 - len / 2, 1);
        if (top) p.Line(x, f.y2, x, f.y2 + len / 2, 1);
    }
    const double lsize = box.TextPixels(axis.GetLabelSize());
    if (t.exponent)
        p.Text(f.x2 + 0.1 * lsize, f.y1 + 0.8 * lsize + axis.GetLabelOffset() * box.h,
               "#times10^{" + std::to_string(t.exponent) + "}", lsize, 11);
    if (*axis.GetTitle()) {
        const double tsize = box.TextPixels(axis.GetTitleSize());
        const double y = f.y1 + 1.6 * axis.GetTitleSize() * axis.GetTitleOffset() * box.h + tsize;
        const bool centre = axis.TestBit(TAxis::kCenterTitle);
        p.Text(centre ? (f.x1 + f.x2) / 2 : f.x2, y, axis.GetTitle(), tsize, centre ? 21 : 31);
    }
}

void paintYAxis(Painter &p, const PadBox &box, const Frame &f, const TAxis &axis, bool right,
                bool grid) {
    const AxisTicks t = f.logy ? LogTicks(f.ymin, f.ymax)
                               : LinearTicks(f.ymin, f.ymax, axis.GetNdivisions());
    const double len = 0.03 * (f.x2 - f.x1);
    const double size = box.TextPixels(axis.GetLabelSize());
    double widest = 0;
    for (size_t i = 0; i < t.major.size(); ++i) {
        const double y = f.Y(t.major[i]);
        if (grid) {
            cairo_set_dash(p.Context(), (const double[]){1, 2}, 2, 0);
            p.Line(f.x1, y, f.x2, y, 1);
            cairo_set_dash(p.Context(), nullptr, 0, 0);
        }
        p.Line(f.x1, y, f.x1 + len, y, 1);
        if (right) p.Line(f.x2, y, f.x2 - len, y, 1);
        p.Text(f.x1 - axis.GetLabelOffset() * box.w, y, t.labels[i], size, 32);
        widest = std::max(widest, p.TextWidth(t.labels[i], size));
    }
    for (double v : t.minor) {
        const double y = f.Y(v);
        p.Line(f.x1, y, f.x1 + len / 2, y, 1);
        if (right) p.Line(f.x2, y, f.x2 - len / 2, y, 1);
    }
    if (t.exponent)
        p.Text(f.x1, f.y2 - 0.1 * size, "#times10^{" + std::to_string(t.exponent) + "}", size, 11);
    if (*axis.GetTitle()) {
        const double tsize = box.TextPixels(axis.GetTitleSize());
        double x = f.x1 - 1.6 * axis.GetTitleSize() * axis.GetTitleOffset() * box.w;
        // Wide labels push the title out by their width, as ROOT does, rather than under it.
        const double labelsLeft = f.x1 - axis.GetLabelOffset() * box.w - widest;
        x = std::min(x, labelsLeft - 0.25 * tsize);
        const bool centre = axis.TestBit(TAxis::kCenterTitle);
        p.Text(x, centre ? (f.y1 + f.y2) / 2 : f.y2, axis.GetTitle(), tsize, centre ? 21 : 31, 90);
    }
}

// Pixel centres, as ROOT draws on whole pixels: steps stay one pixel wide and sharp.
double snap(double v) {
    return std::floor(v) + 0.5;
}

void paintLine(Painter &p, const Frame &f, const TH1 &h) {
    const TAxis *ax = h.GetXaxis();
    const double base = f.logy ? f.ymin : std::clamp(0.0, f.ymin, f.ymax);
    cairo_t *cr = p.Context();
    // Far outside the frame a coordinate only needs to stay outside it.
    auto Y = [&](double y) { return snap(std::clamp(f.Y(y), f.y2 - 10, f.y1 + 10)); };
    cairo_move_to(cr, snap(f.X(ax->GetBinLowEdge(ax->GetFirst()))), Y(base));
    for (int b = ax->GetFirst(); b <= ax->GetLast(); ++b) {
        const double y = Y(content(h, b));
        cairo_line_to(cr, snap(f.X(ax->GetBinLowEdge(b))), y);
        cairo_line_to(cr, snap(f.X(ax->GetBinUpEdge(b))), y);
    }
    cairo_line_to(cr, snap(f.X(ax->GetBinUpEdge(ax->GetLast()))), Y(base));
    // Fill colour 0 is ROOT's hollow histogram.
    if (h.GetFillColor() != 0 && h.GetFillStyle() != 0) {
        p.SetColor(h.GetFillColor());
        cairo_fill_preserve(cr);
    }
    p.SetColor(h.GetLineColor());
    cairo_set_line_width(cr, std::max<int>(1, h.GetLineWidth()));
    cairo_stroke(cr);
}

void paintErrors(Painter &p, const Frame &f, const TH1 &h) {
    const TAxis *ax = h.GetXaxis();
    const auto *prof = h.InheritsFrom(TProfile::Class()) ? static_cast<const TProfile *>(&h) : nullptr;
    const int color = h.GetLineColor(), width = std::max<int>(1, h.GetLineWidth());
    for (int b = ax->GetFirst(); b <= ax->GetLast(); ++b) {
        const double y = content(h, b), e = h.GetBinError(b);
        if (prof ? prof->GetBinEntries(b) == 0 : (y == 0 && e == 0)) continue;
        const double xc = f.X(ax->GetBinCenter(b));
        p.Line(xc, f.Y(y - e), xc, f.Y(y + e), color, width);
        p.Line(f.X(ax->GetBinLowEdge(b)), f.Y(y), f.X(ax->GetBinUpEdge(b)), f.Y(y), color, width);
    }
}

// A polyline through device points, or a smooth curve through them (a cubic spline in the
// length along the points, so that graphs whose x goes back and forth stay one curve).
void paintPolyline(Painter &p, std::vector<std::pair<double, double>> pts, bool smooth, int color,
                   int width) {
    if (pts.size() < 2) return;
    cairo_t *cr = p.Context();
    if (smooth && pts.size() >= 3) {
        std::vector<double> t{0}, x{pts[0].first}, y{pts[0].second};
        for (size_t i = 1; i < pts.size(); ++i) {
            const double d = std::hypot(pts[i].first - x.back(), pts[i].second - y.back());
            if (d <= 0) continue;
            t.push_back(t.back() + d);
            x.push_back(pts[i].first);
            y.push_back(pts[i].second);
        }
        if (t.size() >= 3) {
            gsl_interp_accel *acc = gsl_interp_accel_alloc();
            gsl_spline *sx = gsl_spline_alloc(gsl_interp_cspline, t.size());
            gsl_spline *sy = gsl_spline_alloc(gsl_interp_cspline, t.size());
            gsl_spline_init(sx, t.data(), x.data(), t.size());
            gsl_spline_init(sy, t.data(), y.data(), t.size());
            pts.clear();
            const int steps = static_cast<int>(std::max<size_t>(200, 20 * t.size()));
            for (int k = 0; k <= steps; ++k) {
                const double u = std::min(t.back(), t.back() * k / steps);
                pts.push_back({gsl_spline_eval(sx, u, acc), gsl_spline_eval(sy, u, acc)});
            }
            gsl_spline_free(sx);
            gsl_spline_free(sy);
            gsl_interp_accel_free(acc);
        }
    }
    cairo_move_to(cr, pts[0].first, pts[0].second);
    for (const auto &q : pts)
        cairo_line_to(cr, q.first, q.second);
    p.SetColor(color);
    cairo_set_line_width(cr, std::max(1, width));
    cairo_stroke(cr);
}

// Far outside the frame a coordinate only needs to stay outside it.
double clampY(const Frame &f, double y) {
    return std::clamp(y, f.y2 - 10, f.y1 + 10);
}

// The bins' centres and contents on the device.
std::vector<std::pair<double, double>> binPoints(const Frame &f, const TH1 &h) {
    const TAxis *ax = h.GetXaxis();
    std::vector<std::pair<double, double>> pts;
    for (int b = ax->GetFirst(); b <= ax->GetLast(); ++b)
        pts.push_back({f.X(ax->GetBinCenter(b)), clampY(f, f.Y(content(h, b)))});
    return pts;
}

bool inside(const Frame &f, double x, double y) {
    return x >= std::min(f.x1, f.x2) && x <= std::max(f.x1, f.x2) && y >= f.y2 && y <= f.y1;
}

void paintMarkers(Painter &p, const Frame &f, const std::vector<std::pair<double, double>> &pts,
                  int style, double size, int color) {
    for (const auto &q : pts)
        if (inside(f, q.first, q.second)) p.Marker(q.first, q.second, style, size, color);
}

// Bars from the axis (or the frame's bottom) to each content, as wide and as far into the bin
// as the histogram's bar width and offset say (1.0 and 0 unless set), in its fill colour.
void paintBars(Painter &p, const Frame &f, const TH1 &h) {
    const TAxis *ax = h.GetXaxis();
    const double base = f.Y(f.logy ? f.ymin : std::clamp(0.0, f.ymin, f.ymax));
    const double width = h.GetBarWidth(), offset = h.GetBarOffset();
    for (int b = ax->GetFirst(); b <= ax->GetLast(); ++b) {
        const double lo = ax->GetBinLowEdge(b), w = ax->GetBinWidth(b);
        const double x1 = f.X(lo + offset * w), x2 = f.X(lo + (offset + width) * w);
        p.FillRect(std::round(x1), std::round(base), std::round(x2),
                   std::round(clampY(f, f.Y(content(h, b)))), ColorOf(h.GetFillColor()));
    }
}

// The contents as numbers ("%g"), the size 0.02 of the pad times the marker size, as ROOT's
// option TEXT: above each bin of a one-dimensional histogram, centred in each non-empty cell
// of a two-dimensional one.
void paintText(Painter &p, const PadBox &box, const Frame &f, const TH1 &h) {
    const double size = box.TextPixels(0.02 * h.GetMarkerSize());
    const TAxis *ax = h.GetXaxis(), *ay = h.GetYaxis();
    char buf[64];
    if (h.GetDimension() == 1) {
        for (int b = ax->GetFirst(); b <= ax->GetLast(); ++b) {
            const double x = f.X(ax->GetBinCenter(b)), y = f.Y(content(h, b));
            if (!inside(f, x, y)) continue;
            std::snprintf(buf, sizeof buf, "%g", content(h, b));
            p.Text(x, y - 0.2 * size, buf, size, 21);
        }
        return;
    }
    for (int i = ax->GetFirst(); i <= ax->GetLast(); ++i)
        for (int j = ay->GetFirst(); j <= ay->GetLast(); ++j) {
            const double z = h.GetBinContent(i, j);
            if (z == 0) continue;
            std::snprintf(buf, sizeof buf, "%g", z);
            p.Text(f.X(ax->GetBinCenter(i)), f.Y(ay->GetBinCenter(j)), buf, size, 22);
        }
}

// A box whose sides grow with the content (half-side `s` of the cell's), on whole pixels:
// the cell's edges are rounded to pixel edges first, so neighbours never share a pixel and a
// cell narrower than a pixel still has one, and the box takes at least one pixel of its
// cell. Boxes of up to two pixels are filled, being all outline.
void paintBox(Painter &p, double x1, double y1, double x2, double y2, double s, int color) {
    auto span = [s](double a, double b, double &lo, double &hi) {
        double l = std::round(std::min(a, b)), r = std::round(std::max(a, b));
        if (r <= l) r = l + 1;
        const double side = std::max(1.0, std::round(2 * s * (r - l)));
        lo = l + std::floor((r - l - side) / 2);
        hi = lo + side;
    };
    double l, r, t, b;
    span(x1, x2, l, r);
    span(y1, y2, t, b);
    if (r - l <= 2 || b - t <= 2) {
        p.FillRect(l, t, r, b, ColorOf(color));
        return;
    }
    p.SetColor(color);
    cairo_set_line_width(p.Context(), 1);
    cairo_rectangle(p.Context(), l + 0.5, t + 0.5, r - l - 1, b - t - 1);
    cairo_stroke(p.Context());
}

// Colour cells (or boxes) of a two-dimensional histogram; returns its z range.
std::pair<double, double> paint2D(Painter &p, const Frame &f, const TH1 &h, const Options &o) {
    const TAxis *ax = h.GetXaxis(), *ay = h.GetYaxis();
    double zmin = 1e300, zmax = -1e300;
    for (int i = ax->GetFirst(); i <= ax->GetLast(); ++i)
        for (int j = ay->GetFirst(); j <= ay->GetLast(); ++j) {
            const double z = h.GetBinContent(i, j);
            zmin = std::min(zmin, z);
            zmax = std::max(zmax, z);
        }
    if (h.GetMinimumStored() != -1111) zmin = h.GetMinimumStored();
    if (h.GetMaximumStored() != -1111) zmax = h.GetMaximumStored();
    if (!(zmax > zmin)) zmax = zmin + 1;
    // A logarithmic z runs from the smallest positive content (0.001 of the largest without one).
    if (o.logz) {
        if (zmin <= 0) {
            double least = 1e300;
            for (int i = ax->GetFirst(); i <= ax->GetLast(); ++i)
                for (int j = ay->GetFirst(); j <= ay->GetLast(); ++j)
                    if (h.GetBinContent(i, j) > 0) least = std::min(least, h.GetBinContent(i, j));
            zmin = least < 1e300 ? least : 0.001 * zmax;
        }
        if (!(zmax > 0)) zmax = 1;
        if (!(zmax > zmin)) zmax = 10 * zmin;
    }
    const double lzmin = o.logz ? std::log10(zmin) : zmin, lzmax = o.logz ? std::log10(zmax) : zmax;
    const double scale = kContours / (lzmax - lzmin);
    for (int i = ax->GetFirst(); i <= ax->GetLast(); ++i)
        for (int j = ay->GetFirst(); j <= ay->GetLast(); ++j) {
            const double z = h.GetBinContent(i, j);
            // Empty cells stay blank, as in ROOT.
            if (z == 0 || z < zmin || z > zmax) continue;
            double x1 = f.X(ax->GetBinLowEdge(i)), x2 = f.X(ax->GetBinUpEdge(i));
            double y1 = f.Y(ay->GetBinLowEdge(j)), y2 = f.Y(ay->GetBinUpEdge(j));
            if (o.col) {
                const double lz = o.logz ? std::log10(z) : z;
                const int level = std::min(kContours - 1, static_cast<int>(0.01 + (lz - lzmin) * scale));
                const int ci = std::min(kPaletteSize - 1,
                                        static_cast<int>((level + 0.99) * kPaletteSize / kContours));
                p.FillRect(x1, y1, x2, y2, PaletteColor((ci + 0.5) / kPaletteSize));
            } else {
                paintBox(p, x1, y1, x2, y2,
                         0.5 * std::fabs(z) / std::max(std::fabs(zmax), std::fabs(zmin)),
                         h.GetLineColor());
            }
        }
    return {lzmin, lzmax};
}

// zmin and zmax are decades on a logarithmic z: the labels are powers of ten there.
void paintPalette(Painter &p, const PadBox &box, const Frame &f, double zmin, double zmax,
                  const TAxis &zaxis, bool logz = false) {
    const double x1 = f.x2 + 0.005 * box.w, x2 = f.x2 + 0.05 * box.w;
    for (int k = 0; k < kContours; ++k) {
        const double ya = f.y1 - k * (f.y1 - f.y2) / kContours;
        const double yb = f.y1 - (k + 1) * (f.y1 - f.y2) / kContours;
        const int ci = std::min(kPaletteSize - 1, static_cast<int>((k + 0.99) * kPaletteSize / kContours));
        p.FillRect(x1, ya, x2, yb, PaletteColor((ci + 0.5) / kPaletteSize));
    }
    p.StrokeRect(x1, f.y1, x2, f.y2, 1);
    const AxisTicks t = LinearTicks(zmin, zmax, zaxis.GetNdivisions());
    const double size = box.TextPixels(zaxis.GetLabelSize());
    const double len = 0.3 * (x2 - x1);
    for (size_t i = 0; i < t.major.size(); ++i) {
        const double y = f.y1 - (t.major[i] - zmin) / (zmax - zmin) * (f.y1 - f.y2);
        p.Line(x2, y, x2 - len, y, 1);
        if (logz && std::fabs(t.major[i] - std::round(t.major[i])) > 1e-9) continue;
        const std::string label = logz ? "10^{" + std::to_string(static_cast<int>(std::round(t.major[i]))) + "}" : t.labels[i];
        p.Text(x2 + zaxis.GetLabelOffset() * box.w, y, label, size, 12);
    }
    if (t.exponent && !logz)
        p.Text(x2, f.y2 - 0.1 * size, "#times10^{" + std::to_string(t.exponent) + "}", size, 11);
}

void paintFunctions(Painter &p, const Frame &f, const TH1 &h) {
    TList *fns = h.GetListOfFunctions();
    if (!fns) return;
    for (TObject *o : *fns) {
        auto it = samplers().find(o->ClassName());
        Curve c;
        if (it == samplers().end() || !it->second(*o, f.xmin, f.xmax, c) || c.points.empty()) continue;
        cairo_t *cr = p.Context();
        cairo_move_to(cr, f.X(c.points[0].first), f.Y(c.points[0].second));
        for (const auto &pt : c.points)
            cairo_line_to(cr, f.X(pt.first), std::clamp(f.Y(pt.second), f.y2 - 10, f.y1 + 10));
        p.SetColor(c.color);
        cairo_set_line_width(cr, std::max(1, c.width));
        cairo_stroke(cr);
    }
}

void paintStats(Painter &p, const PadBox &box, const TH1 &h) {
    const StatLines lines = StatsOf(h, gStyle->GetOptStat(), gStyle->GetOptFit());
    if (lines.empty()) return;
    const double n = static_cast<double>(lines.size());
    const double x2 = box.X(kStatX), x1 = box.X(kStatX - kStatW);
    const double y2 = box.Y(kStatY), y1 = box.Y(kStatY - 0.25 * n * kStatH);
    p.FillRect(x1, y1, x2, y2, ColorOf(0));
    p.StrokeRect(x1, y1, x2, y2, 1);
    const double dy = (y1 - y2) / n;
    double size = 0.9 * dy;
    // Text that would not fit the box's width is made smaller.
    for (const auto &l : lines) {
        const double need = p.TextWidth(l.first + " " + l.second, size);
        if (need > 0.94 * (x2 - x1)) size *= 0.94 * (x2 - x1) / need;
    }
    const bool named = lines[0].second.empty();
    for (size_t i = 0; i < lines.size(); ++i) {
        const double yc = y2 + (i + 0.5) * dy;
        if (i == 0 && named) {
            p.Text((x1 + x2) / 2, yc, lines[i].first, size, 22);
            continue;
        }
        p.Text(x1 + 0.03 * (x2 - x1), yc, lines[i].first, size, 12);
        p.Text(x2 - 0.03 * (x2 - x1), yc, lines[i].second, size, 32);
    }
    if (named) p.Line(x1, y2 + dy, x2, y2 + dy, 1);
}

// ROOT's title box is as wide as its text and at most 0.7 of the pad; text wider than that is
// made smaller to fit, rather than running off both edges.
void paintTitleText(Painter &p, const PadBox &box, const std::string &title) {
    if (title.empty()) return;
    double size = box.TextPixels(kTitleBox);
    const double room = (kTitleMaxW - 0.02) * box.w, need = p.TextWidth(title, size);
    if (need > room) size *= room / need;
    p.Text(box.X(0.5), box.Y(kTitleY) + 0.5 * box.TextPixels(kTitleBox), title, size, 22);
}

void paintTitle(Painter &p, const PadBox &box, const TH1 &h) {
    if (!*h.GetTitle() || !gStyle->GetOptTitle()) return;
    // The title's box is 5 % of the pad high, its text as high as the box allows.
    paintTitleText(p, box, h.GetTitle());
}

Frame makeFrame(const TPad &pad, const PadBox &box, const TH1 &h, const Options &o) {
    Frame f;
    f.x1 = box.X(pad.GetLeftMargin());
    f.x2 = box.X(1 - pad.GetRightMargin());
    f.y1 = box.Y(pad.GetBottomMargin());
    f.y2 = box.Y(1 - pad.GetTopMargin());
    const TAxis *ax = h.GetXaxis();
    f.xmin = ax->GetBinLowEdge(ax->GetFirst());
    f.xmax = ax->GetBinUpEdge(ax->GetLast());
    if (!(f.xmax > f.xmin)) f.xmax = f.xmin + 1;
    f.logx = pad.GetLogx() && f.xmin > 0;
    if (h.GetDimension() >= 2) {
        const TAxis *ay = h.GetYaxis();
        f.ymin = ay->GetBinLowEdge(ay->GetFirst());
        f.ymax = ay->GetBinUpEdge(ay->GetLast());
        if (!(f.ymax > f.ymin)) f.ymax = f.ymin + 1;
        f.logy = pad.GetLogy() && f.ymin > 0;
    } else {
        f.logy = pad.GetLogy() != 0;
        const auto r = HistogramRange(h, o.errors, f.logy);
        f.ymin = r.first;
        f.ymax = r.second;
        // Contents that are not numbers leave a unit range rather than none.
        if (!std::isfinite(f.ymin) || !std::isfinite(f.ymax) || !(f.ymax > f.ymin)) {
            f.ymin = f.logy ? 1 : 0;
            f.ymax = f.logy ? 10 : 1;
        }
    }
    return f;
}

} // namespace

Frame HistogramFrame(const TPad &pad, const TH1 &h, const std::string &option) {
    return makeFrame(pad, PadBox(), h, parseOptions(option, h));
}

Frame HistogramFrame(const TPad &pad, const PadBox &box, const TH1 &h, const std::string &option) {
    return makeFrame(pad, box, h, parseOptions(option, h));
}

void RegisterCurveSampler(const char *className, CurveSampler sampler) {
    samplers()[className] = sampler;
}

void PaintHistogram(Painter &p, const TPad &pad, const PadBox &box, const TH1 &h,
                    const std::string &option) {
    PadFrame shared;
    PaintHistogram(p, pad, box, h, option, shared);
}

void PaintHistogram(Painter &p, const TPad &pad, const PadBox &box, const TH1 &h,
                    const std::string &option, PadFrame &shared) {
    Options o = parseOptions(option, h);
    o.logz = pad.GetLogz() != 0 && h.GetDimension() >= 2;
    // "same" draws on the frame already there, on its scale.
    const bool onFrame = o.same && shared.set;
    const Frame f = onFrame ? shared.frame : makeFrame(pad, box, h, o);
    if (!onFrame) {
        shared.set = true;
        shared.frame = f;
    }
    if (!o.same) p.FillRect(f.x1, f.y1, f.x2, f.y2, ColorOf(0));
    p.Clip(f.x1, f.y1, f.x2, f.y2);
    std::pair<double, double> z{0, 1};
    if (h.GetDimension() >= 2) {
        if (o.col || o.box || !o.text) z = paint2D(p, f, h, o);
    } else {
        const bool other = o.bar || o.errors || o.markers || o.star || o.line || o.curve || o.text;
        if (o.bar) paintBars(p, f, h);
        if (o.hist || !other) paintLine(p, f, h);
        if (o.errors) paintErrors(p, f, h);
        if (o.line || o.curve)
            paintPolyline(p, binPoints(f, h), o.curve, h.GetLineColor(), h.GetLineWidth());
        if (o.markers || o.star)
            paintMarkers(p, f, binPoints(f, h), o.star ? 3 : h.GetMarkerStyle(), h.GetMarkerSize(),
                         h.GetMarkerColor());
    }
    if (o.text) paintText(p, box, f, h);
    paintFunctions(p, f, h);
    p.Unclip();
    if (o.same) return;
    p.StrokeRect(f.x1, f.y1, f.x2, f.y2, 1);
    paintXAxis(p, box, f, *h.GetXaxis(), pad.GetTickx() != 0, pad.GetGridx());
    paintYAxis(p, box, f, *h.GetYaxis(), pad.GetTicky() != 0, pad.GetGridy());
    if (o.colz && h.GetDimension() >= 2) paintPalette(p, box, f, z.first, z.second, *h.GetZaxis(), o.logz);
    paintTitle(p, box, h);
    if (o.stats) paintStats(p, box, h);
}

namespace {

Frame padFrame(const TPad &pad, const PadBox &box) {
    Frame f;
    f.x1 = box.X(pad.GetLeftMargin());
    f.x2 = box.X(1 - pad.GetRightMargin());
    f.y1 = box.Y(pad.GetBottomMargin());
    f.y2 = box.Y(1 - pad.GetTopMargin());
    return f;
}

// The frame, axes and title of a graph or function drawn alone; `title` is "title;x;y".
void paintAxesOf(Painter &p, const TPad &pad, const PadBox &box, const Frame &f,
                 const std::string &title) {
    std::string parts[3];
    for (size_t i = 0, k = 0; i < title.size(); ++i) {
        if (title[i] == ';' && k < 2)
            ++k;
        else
            parts[k] += title[i];
    }
    TAxis xa(1, f.xmin, f.xmax), ya(1, f.ymin, f.ymax);
    xa.SetTitle(parts[1].c_str());
    ya.SetTitle(parts[2].c_str());
    p.StrokeRect(f.x1, f.y1, f.x2, f.y2, 1);
    paintXAxis(p, box, f, xa, pad.GetTickx() != 0, pad.GetGridx());
    paintYAxis(p, box, f, ya, pad.GetTicky() != 0, pad.GetGridy());
    if (gStyle->GetOptTitle()) paintTitleText(p, box, parts[0]);
}

// ROOT's graph frame: a tenth of the points' range more on each side, not below 0 for values
// that are not, the fixed minimum and maximum where set.
Frame graphFrame(const TPad &pad, const PadBox &box, const TGraph &g) {
    Frame f = padFrame(pad, box);
    const int n = g.GetN();
    if (n <= 0) return f;
    const double *gx = g.GetX(), *gy = g.GetY();
    double xlo = 1e300, xhi = -1e300, ylo = 1e300, yhi = -1e300;
    for (int i = 0; i < n; ++i) {
        const double ey = std::max(0.0, g.GetErrorY(i)), ex = std::max(0.0, g.GetErrorX(i));
        ylo = std::min(ylo, gy[i] - ey);
        yhi = std::max(yhi, gy[i] + ey);
        xlo = std::min(xlo, gx[i] - ex);
        xhi = std::max(xhi, gx[i] + ex);
    }
    if (xhi == xlo) xhi += 1;
    if (yhi == ylo) yhi += 1;
    const double dx = 0.1 * (xhi - xlo), dy = 0.1 * (yhi - ylo);
    f.xmin = xlo - dx;
    f.xmax = xhi + dx;
    f.ymin = ylo - dy;
    f.ymax = yhi + dy;
    if (f.ymin < 0 && ylo >= 0) f.ymin = 0;
    if (f.ymax > 0 && yhi <= 0) f.ymax = 0;
    if (g.GetMinimum() != -1111) f.ymin = g.GetMinimum();
    if (g.GetMaximum() != -1111) f.ymax = g.GetMaximum();
    f.logx = pad.GetLogx() && f.xmin > 0;
    if (pad.GetLogy()) {
        if (f.ymin <= 0) f.ymin = ylo > 0 ? ylo / 2 : 0.001 * f.ymax;
        f.logy = f.ymin > 0 && f.ymax > f.ymin;
    }
    return f;
}

// Drawn alone, ROOT draws a function as a histogram of its Npx points: that histogram's frame.
Frame functionFrame(const TPad &pad, const PadBox &box, const TF1 &fn) {
    Frame f = padFrame(pad, box);
    f.xmin = fn.GetXmin();
    f.xmax = fn.GetXmax();
    if (!(f.xmax > f.xmin)) f.xmax = f.xmin + 1;
    const int npx = std::max(2, fn.GetNpx());
    double lo = 1e300, hi = -1e300;
    for (int i = 0; i < npx; ++i) {
        const double v = fn.Eval(f.xmin + (i + 0.5) * (f.xmax - f.xmin) / npx);
        if (!std::isfinite(v) || (pad.GetLogy() && v <= 0)) continue;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    if (lo > hi) lo = hi = 0;
    f.logx = pad.GetLogx() && f.xmin > 0;
    f.logy = pad.GetLogy() != 0;
    const auto r = RangeOfExtremes(lo, hi, fn.GetMinimumStored(), fn.GetMaximumStored(), f.logy);
    f.ymin = r.first;
    f.ymax = r.second;
    if (!(f.ymax > f.ymin)) f.ymax = f.ymin + 1;
    return f;
}

bool upperHas(const std::string &option, char c) {
    for (char o : option)
        if (std::toupper(static_cast<unsigned char>(o)) == c) return true;
    return false;
}

bool isSame(const std::string &option) {
    std::string o;
    for (char c : option)
        o += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return o.find("SAME") != std::string::npos;
}

} // namespace

bool FirstFrame(const TPad &pad, const PadBox &box, Frame &frame) {
    TList *prims = pad.GetListOfPrimitives();
    Int_t idx = 0;
    for (TObject *o : *prims) {
        const std::string opt = prims->GetOption(idx++);
        if (o->InheritsFrom(TH1::Class())) {
            frame = HistogramFrame(pad, box, static_cast<const TH1 &>(*o), opt);
            return true;
        }
        if (o->InheritsFrom(TGraph::Class()) && upperHas(opt, 'A')) {
            frame = graphFrame(pad, box, static_cast<const TGraph &>(*o));
            return true;
        }
        if (o->InheritsFrom(TF1::Class()) && !isSame(opt)) {
            frame = functionFrame(pad, box, static_cast<const TF1 &>(*o));
            return true;
        }
    }
    return false;
}

namespace {

} // namespace

void PaintGraph(Painter &p, const TPad &pad, const PadBox &box, const TGraph &g,
                const std::string &option, PadFrame &shared) {
    std::string o;
    for (char c : option)
        o += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    take(o, "SAME");
    const bool axes = o.find('A') != std::string::npos;
    const bool star = o.find('*') != std::string::npos;
    const bool markers = star || o.find('P') != std::string::npos;
    const bool curve = o.find('C') != std::string::npos, bar = o.find('B') != std::string::npos;
    const bool fill = o.find('F') != std::string::npos;
    // A graph asked for no way of drawing is joined by straight lines.
    const bool line = o.find('L') != std::string::npos || !(markers || curve || bar || fill);
    const int n = g.GetN();
    if (n <= 0) return;
    const double *gx = g.GetX(), *gy = g.GetY();
    Frame f;
    if (axes || !shared.set) {
        f = graphFrame(pad, box, g);
        if (!axes && !shared.set) { // no frame yet: the pad's own range over all of it
            f = Frame();
            f.x1 = box.x;
            f.x2 = box.x + box.w;
            f.y1 = box.y + box.h;
            f.y2 = box.y;
            f.xmin = pad.GetX1();
            f.xmax = pad.GetX2() > pad.GetX1() ? pad.GetX2() : pad.GetX1() + 1;
            f.ymin = pad.GetY1();
            f.ymax = pad.GetY2() > pad.GetY1() ? pad.GetY2() : pad.GetY1() + 1;
        }
        shared.set = true;
        shared.frame = f;
        if (axes) p.FillRect(f.x1, f.y1, f.x2, f.y2, ColorOf(0));
    } else {
        f = shared.frame;
    }
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; i < n; ++i)
        pts.push_back({f.X(gx[i]), clampY(f, f.Y(gy[i]))});
    p.Clip(f.x1, f.y1, f.x2, f.y2);
    const double base = f.Y(f.logy ? f.ymin : std::clamp(0.0, f.ymin, f.ymax));
    if (fill && n >= 3) {
        cairo_move_to(p.Context(), pts[0].first, pts[0].second);
        for (const auto &q : pts)
            cairo_line_to(p.Context(), q.first, q.second);
        cairo_close_path(p.Context());
        p.SetColor(g.GetFillColor());
        cairo_fill(p.Context());
    }
    if (bar) {
        // Bars centred on the points, as wide as the points' mean spacing allows.
        const double w = n > 1 ? 0.5 * std::fabs(pts.back().first - pts.front().first) / (n - 1)
                               : 0.25 * (f.x2 - f.x1);
        for (const auto &q : pts)
            p.FillRect(std::round(q.first - w / 2), std::round(base), std::round(q.first + w / 2),
                       std::round(q.second), ColorOf(g.GetFillColor()));
    }
    for (int i = 0; i < n; ++i) {
        const double ex = g.GetErrorX(i), ey = g.GetErrorY(i);
        if (ey > 0)
            p.Line(pts[i].first, f.Y(gy[i] - ey), pts[i].first, f.Y(gy[i] + ey), g.GetLineColor(),
                   std::max<int>(1, g.GetLineWidth()));
        if (ex > 0)
            p.Line(f.X(gx[i] - ex), pts[i].second, f.X(gx[i] + ex), pts[i].second,
                   g.GetLineColor(), std::max<int>(1, g.GetLineWidth()));
    }
    if (line || curve) paintPolyline(p, pts, curve, g.GetLineColor(), g.GetLineWidth());
    if (markers)
        paintMarkers(p, f, pts, star ? 3 : g.GetMarkerStyle(), g.GetMarkerSize(), g.GetMarkerColor());
    p.Unclip();
    if (axes) paintAxesOf(p, pad, box, f, g.GetTitle());
}

void PaintFunction(Painter &p, const TPad &pad, const PadBox &box, const TF1 &fn,
                   const std::string &option, PadFrame &shared) {
    std::string o;
    for (char c : option)
        o += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const bool same = take(o, "SAME") && shared.set;
    Frame f;
    if (same) {
        f = shared.frame;
    } else {
        f = functionFrame(pad, box, fn);
        shared.set = true;
        shared.frame = f;
        p.FillRect(f.x1, f.y1, f.x2, f.y2, ColorOf(0));
    }
    Curve c;
    p.Clip(f.x1, f.y1, f.x2, f.y2);
    if (sampleTF1(fn, f.xmin, f.xmax, c) && !c.points.empty()) {
        std::vector<std::pair<double, double>> pts;
        for (const auto &q : c.points)
            pts.push_back({f.X(q.first), clampY(f, f.Y(q.second))});
        paintPolyline(p, pts, false, c.color, c.width);
    }
    p.Unclip();
    if (!same) paintAxesOf(p, pad, box, f, fn.GetTitle());
}

} // namespace gpad
} // namespace rootlite
