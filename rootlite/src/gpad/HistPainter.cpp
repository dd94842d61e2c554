#include "gpad/HistPainter.h"

#include "TF1.h"
#include "TH1.h"
#include "TH2.h"
#include "TList.h"
#include "TPad.h"
#include "TProfile.h"
#include "TStyle.h"
#include "gpad/AxisLabels.h"
#include "gpad/StatsBox.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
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
constexpr double kTitleY = 0.995, kTitleBox = 0.05;
constexpr double kStatX = 0.98, kStatY = 0.935, kStatW = 0.2, kStatH = 0.16;
constexpr int kContours = 20;

struct Options {
    bool same = false, errors = false, hist = false, colz = false, col = false, box = false;
    bool stats = true;
    bool logz = false; // the pad's SetLogz, for colour cells
};

Options parseOptions(const std::string &option, const TH1 &h) {
    std::string o;
    for (char c : option)
        o += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Options opt;
    opt.same = o.find("same") != std::string::npos;
    opt.colz = o.find("colz") != std::string::npos;
    opt.col = opt.colz || o.find("col") != std::string::npos;
    opt.box = o.find("box") != std::string::npos;
    opt.hist = o.find("hist") != std::string::npos;
    opt.errors = !opt.hist && o.find('e') != std::string::npos && !opt.same;
    if (o.find("e") != std::string::npos && opt.same && !opt.hist) opt.errors = true;
    // Profiles and histograms with stored errors show error bars unless "hist" is asked for.
    if (!opt.hist && h.GetDimension() == 1 && o.find_first_not_of(" ") == std::string::npos)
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
    const bool minSet = h.GetMinimumStored() != -1111, maxSet = h.GetMaximumStored() != -1111;
    if (minSet) ymin = h.GetMinimumStored();
    if (maxSet) ymax = h.GetMaximumStored();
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
        const double x = f.x1 - 1.6 * axis.GetTitleSize() * axis.GetTitleOffset() * box.w;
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
                // Boxes whose sides grow with the content.
                const double s = 0.5 * std::fabs(z) / std::max(std::fabs(zmax), std::fabs(zmin));
                const double xc = (x1 + x2) / 2, yc = (y1 + y2) / 2;
                p.StrokeRect(xc - s * (x2 - x1), yc - s * (y2 - y1), xc + s * (x2 - x1),
                             yc + s * (y2 - y1), h.GetLineColor());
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

void paintTitle(Painter &p, const PadBox &box, const TH1 &h) {
    if (!*h.GetTitle() || !gStyle->GetOptTitle()) return;
    // The title's box is 5 % of the pad high, its text as high as the box allows.
    const double size = box.TextPixels(kTitleBox);
    p.Text(box.X(0.5), box.Y(kTitleY) + 0.5 * box.TextPixels(kTitleBox), h.GetTitle(), size, 22);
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
    Options o = parseOptions(option, h);
    o.logz = pad.GetLogz() != 0 && h.GetDimension() >= 2;
    const Frame f = makeFrame(pad, box, h, o);
    if (!o.same) p.FillRect(f.x1, f.y1, f.x2, f.y2, ColorOf(0));
    p.Clip(f.x1, f.y1, f.x2, f.y2);
    std::pair<double, double> z{0, 1};
    if (h.GetDimension() >= 2)
        z = paint2D(p, f, h, o);
    else if (o.errors)
        paintErrors(p, f, h);
    else
        paintLine(p, f, h);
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

} // namespace gpad
} // namespace rootlite
