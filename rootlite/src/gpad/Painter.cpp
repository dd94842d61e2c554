#include "gpad/Painter.h"

#include "TStyle.h"
#include "gpad/Palettes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

namespace rootlite {
namespace gpad {

namespace {

// The hues of ROOT's colour wheel (kRed = 632 ...): index of the hue's pure colour and its RGB.
struct Hue {
    int base;
    RGB rgb;
};
const Hue kHues[] = {
    {632, {1, 0, 0}},   {416, {0, 1, 0}},   {600, {0, 0, 1}},   {400, {1, 1, 0}},
    {616, {1, 0, 1}},   {432, {0, 1, 1}},   {800, {1, .8, 0}},  {820, {.8, 1, 0}},
    {840, {0, 1, .8}},  {860, {0, .4, 1}},  {880, {.6, 0, 1}},  {900, {1, 0, .4}},
};

// The basic colours 0 ... 9 as ROOT defines them.
const RGB kBasic[] = {{1, 1, 1},       {0, 0, 0},       {1, 0, 0},  {0, 1, 0},
                      {0, 0, 1},       {1, 1, 0},       {1, 0, 1},  {0, 1, 1},
                      {.35, .83, .33}, {.35, .33, .85}};

// The palettes' nine stops, between which they run linearly.
const double kStops[9] = {0.0000, 0.1250, 0.2500, 0.3750, 0.5000, 0.6250, 0.7500, 0.8750, 1.0000};

} // namespace

RGB ColorOf(int index) {
    if (index >= 0 && index <= 9) return kBasic[index];
    if (index == 10) return {0.999, 0.999, 0.999};
    if (index >= 11 && index <= 50) return {0.6, 0.6, 0.6};
    for (const Hue &h : kHues) {
        const int k = index - h.base;
        if (k < -10 || k > 4) continue;
        RGB c = h.rgb;
        // Darker towards +4, lighter towards -10.
        const double f = k >= 0 ? 1 - 0.2 * k : 0.1 * -k;
        for (double *v : {&c.r, &c.g, &c.b})
            *v = k >= 0 ? *v * f : *v + (1 - *v) * f;
        return c;
    }
    return {0, 0, 0};
}

RGB PaletteColor(double fraction) {
    // The palette has 255 discrete colours; take the one this fraction falls in.
    const int n = kPaletteSize;
    int i = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * n);
    if (i >= n) i = n - 1;
    const double s = static_cast<double>(i) / (n - 1);
    int k = 0;
    while (k < 7 && s > kStops[k + 1])
        ++k;
    const double t = (s - kStops[k]) / (kStops[k + 1] - kStops[k]);
    // The style's palette, kBird unless SetPalette chose another.
    const PaletteStops &pal = PaletteOf(gStyle->GetPalette());
    const double *kRed = pal.red, *kGreen = pal.green, *kBlue = pal.blue;
    return {kRed[k] + t * (kRed[k + 1] - kRed[k]), kGreen[k] + t * (kGreen[k + 1] - kGreen[k]),
            kBlue[k] + t * (kBlue[k + 1] - kBlue[k])};
}

void Painter::SetColor(const RGB &c, double alpha) {
    cairo_set_source_rgba(fCr, c.r, c.g, c.b, alpha);
}

void Painter::Line(double x1, double y1, double x2, double y2, int color, double width) {
    SetColor(color);
    cairo_set_line_width(fCr, width);
    // Thin lines on pixel centres stay sharp in the PNG.
    const double o = std::fmod(width, 2.0) == 1.0 ? 0.5 : 0.0;
    auto snap = [o](double v) { return std::floor(v) + o; };
    if (x1 == x2) x1 = x2 = snap(x1);
    if (y1 == y2) y1 = y2 = snap(y1);
    cairo_move_to(fCr, x1, y1);
    cairo_line_to(fCr, x2, y2);
    cairo_stroke(fCr);
}

void Painter::FillRect(double x1, double y1, double x2, double y2, const RGB &c) {
    SetColor(c);
    cairo_rectangle(fCr, std::min(x1, x2), std::min(y1, y2), std::fabs(x2 - x1), std::fabs(y2 - y1));
    cairo_fill(fCr);
}

void Painter::StrokeRect(double x1, double y1, double x2, double y2, int color, double width) {
    SetColor(color);
    cairo_set_line_width(fCr, width);
    const double l = std::floor(std::min(x1, x2)) + 0.5, r = std::floor(std::max(x1, x2)) + 0.5;
    const double t = std::floor(std::min(y1, y2)) + 0.5, b = std::floor(std::max(y1, y2)) + 0.5;
    cairo_rectangle(fCr, l, t, r - l, b - t);
    cairo_stroke(fCr);
}

void Painter::Marker(double x, double y, int style, double size, int color) {
    SetColor(color);
    cairo_t *cr = fCr;
    // Dots keep their pixel size whatever the marker size.
    if (style == 1 || style == 6 || style == 7) {
        const double d = style == 1 ? 1 : style == 6 ? 2 : 3;
        cairo_rectangle(cr, std::floor(x - d / 2 + 0.5), std::floor(y - d / 2 + 0.5), d, d);
        cairo_fill(cr);
        return;
    }
    const double r = 4 * (size > 0 ? size : 1);
    auto polygon = [&](std::initializer_list<std::pair<double, double>> pts, bool fill) {
        bool first = true;
        for (const auto &q : pts) {
            if (first)
                cairo_move_to(cr, x + q.first * r, y - q.second * r);
            else
                cairo_line_to(cr, x + q.first * r, y - q.second * r);
            first = false;
        }
        cairo_close_path(cr);
        cairo_set_line_width(cr, 1);
        if (fill)
            cairo_fill(cr);
        else
            cairo_stroke(cr);
    };
    auto lines = [&](std::initializer_list<std::pair<double, double>> pts) {
        cairo_set_line_width(cr, 1);
        const std::pair<double, double> *prev = nullptr;
        int k = 0;
        for (const auto &q : pts) {
            if (k++ % 2) {
                cairo_move_to(cr, x + prev->first * r, y - prev->second * r);
                cairo_line_to(cr, x + q.first * r, y - q.second * r);
            }
            prev = &q;
        }
        cairo_stroke(cr);
    };
    const double s = std::sqrt(0.5);
    switch (style) {
    case 2: lines({{-1, 0}, {1, 0}, {0, -1}, {0, 1}}); break;
    case 3: lines({{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-s, -s}, {s, s}, {-s, s}, {s, -s}}); break;
    case 5: lines({{-s, -s}, {s, s}, {-s, s}, {s, -s}}); break;
    case 4:
    case 24:
        cairo_new_sub_path(cr);
        cairo_arc(cr, x, y, r, 0, 2 * M_PI);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        break;
    case 21: polygon({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, true); break;
    case 25: polygon({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, false); break;
    case 22: polygon({{-1, -1}, {1, -1}, {0, 1}}, true); break;
    case 26: polygon({{-1, -1}, {1, -1}, {0, 1}}, false); break;
    case 23: polygon({{-1, 1}, {1, 1}, {0, -1}}, true); break;
    case 32: polygon({{-1, 1}, {1, 1}, {0, -1}}, false); break;
    case 27: polygon({{0, -1}, {0.6, 0}, {0, 1}, {-0.6, 0}}, false); break;
    case 33: polygon({{0, -1}, {0.6, 0}, {0, 1}, {-0.6, 0}}, true); break;
    case 28:
    case 34: {
        const double a = 1.0 / 3;
        polygon({{-a, 1}, {a, 1}, {a, a}, {1, a}, {1, -a}, {a, -a}, {a, -1}, {-a, -1}, {-a, -a},
                 {-1, -a}, {-1, a}, {-a, a}},
                style == 34);
        break;
    }
    case 29:
    case 30: {
        // Five points, the inner corners at 0.38 of the radius.
        cairo_new_path(cr);
        for (int k = 0; k < 10; ++k) {
            const double a = M_PI / 2 + k * M_PI / 5, q = k % 2 ? 0.38 : 1;
            const double px = x + q * r * std::cos(a), py = y - q * r * std::sin(a);
            if (k == 0)
                cairo_move_to(cr, px, py);
            else
                cairo_line_to(cr, px, py);
        }
        cairo_close_path(cr);
        cairo_set_line_width(cr, 1);
        if (style == 29)
            cairo_fill(cr);
        else
            cairo_stroke(cr);
        break;
    }
    default: // 8, 20 and styles not listed: a full circle
        cairo_new_sub_path(cr);
        cairo_arc(cr, x, y, r, 0, 2 * M_PI);
        cairo_fill(cr);
        break;
    }
}

void Painter::Clip(double x1, double y1, double x2, double y2) {
    cairo_save(fCr);
    cairo_rectangle(fCr, std::min(x1, x2), std::min(y1, y2), std::fabs(x2 - x1), std::fabs(y2 - y1));
    cairo_clip(fCr);
}

void Painter::Unclip() {
    cairo_restore(fCr);
}

namespace {

// One run of text at one size and baseline shift.
struct Run {
    std::string text;
    double scale = 1, rise = 0;
    bool over = false; // under a root's bar
};

std::string symbol(const std::string &name) {
    static const struct {
        const char *name, *utf8;
    } table[] = {{"times", "\xC3\x97"},  {"minus", "\xE2\x88\x92"}, {"pm", "\xC2\xB1"},
                 {"circ", "\xC2\xB0"},   {"degree", "\xC2\xB0"},   {"mp", "\xE2\x88\x93"},
                 {"leq", "\xE2\x89\xA4"}, {"geq", "\xE2\x89\xA5"},  {"neq", "\xE2\x89\xA0"},
                 {"approx", "\xE2\x89\x88"}, {"infty", "\xE2\x88\x9E"}, {"cdot", "\xE2\x8B\x85"},
                 {"rightarrow", "\xE2\x86\x92"}, {"leftarrow", "\xE2\x86\x90"},
                 {"propto", "\xE2\x88\x9D"}, {"sum", "\xE2\x88\x91"}, {"int", "\xE2\x88\xAB"},
                 {"partial", "\xE2\x88\x82"}, {"hbar", "\xE2\x84\x8F"}, {"AA", "\xC3\x85"},
                 {"varepsilon", "\xCE\xB5"}, {"varphi", "\xCF\x86"}, {"vartheta", "\xCF\x91"}};
    for (const auto &e : table)
        if (name == e.name) return e.utf8;
    // The Greek letters by name, in the order of their code points (capitals 0x391 on, small
    // ones 0x3B1 on; final sigma has no name).
    static const char *const greek[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta",
                                        "theta", "iota", "kappa", "lambda", "mu", "nu", "xi",
                                        "omicron", "pi", "rho", "", "sigma", "tau", "upsilon",
                                        "phi", "chi", "psi", "omega"};
    for (unsigned k = 0; k < sizeof greek / sizeof *greek; ++k) {
        if (!*greek[k]) continue;
        std::string cap = greek[k];
        cap[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(cap[0])));
        const bool small = name == greek[k];
        if (!small && name != cap) continue;
        const unsigned cp = (small ? 0x3B1 : 0x391) + k;
        return {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
    }
    return "#" + name;
}

// Splits a TLatex text into runs: ^{...} raises, _{...} lowers, #name is a symbol.
void parseLatex(const std::string &s, size_t &i, double scale, double rise, std::vector<Run> &out,
                bool inGroup, bool over = false) {
    std::string cur;
    auto flush = [&] {
        if (!cur.empty()) out.push_back({cur, scale, rise, over});
        cur.clear();
    };
    while (i < s.size()) {
        const char c = s[i];
        if (inGroup && c == '}') {
            ++i;
            break;
        }
        if ((c == '^' || c == '_') && i + 1 < s.size() && s[i + 1] == '{') {
            flush();
            i += 2;
            const double r = c == '^' ? rise + 0.45 * scale : rise - 0.25 * scale;
            parseLatex(s, i, scale * 0.7, r, out, true, over);
            continue;
        }
        // #sqrt{x}: the radical sign and x under its bar; #frac{a}{b} as a/b on the line;
        // #it{}, #bf{} and #font[]{} show their text in the one font there is.
        const auto group = [&](const char *cmd) {
            const size_t n = std::strlen(cmd);
            return s.compare(i, n, cmd) == 0 && i + n < s.size() && s[i + n] == '{' ? n : 0;
        };
        if (const size_t n = group("#sqrt")) {
            flush();
            out.push_back({"\xE2\x88\x9A", scale, rise, over});
            i += n + 1;
            parseLatex(s, i, scale, rise, out, true, true);
            continue;
        }
        if (const size_t n = group("#frac")) {
            flush();
            i += n + 1;
            parseLatex(s, i, scale, rise, out, true, over);
            if (i < s.size() && s[i] == '{') {
                out.push_back({"/", scale, rise, over});
                ++i;
                parseLatex(s, i, scale, rise, out, true, over);
            }
            continue;
        }
        if (const size_t n = group("#it") ? group("#it") : group("#bf")) {
            flush();
            i += n + 1;
            parseLatex(s, i, scale, rise, out, true, over);
            continue;
        }
        if (c == '#' && i + 1 < s.size() && std::isalpha(static_cast<unsigned char>(s[i + 1]))) {
            size_t j = i + 1;
            while (j < s.size() && std::isalpha(static_cast<unsigned char>(s[j])))
                ++j;
            cur += symbol(s.substr(i + 1, j - i - 1));
            i = j;
            continue;
        }
        cur += c;
        ++i;
    }
    flush();
}

// Cairo refuses text that is not UTF-8 and then stops drawing altogether; titles may come in
// Latin-1, so bytes that do not form UTF-8 are shown as '?'.
std::string validUtf8(const std::string &s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool ok = n > 0 && i + n <= s.size();
        for (int k = 1; ok && k < n; ++k)
            ok = (static_cast<unsigned char>(s[i + k]) >> 6) == 2;
        if (ok) {
            out.append(s, i, n);
            i += n;
        } else {
            out += '?';
            ++i;
        }
    }
    return out;
}

std::vector<Run> runsOf(const std::string &latex) {
    std::vector<Run> runs;
    size_t i = 0;
    parseLatex(validUtf8(latex), i, 1, 0, runs, false);
    return runs;
}

void selectFont(cairo_t *cr, double pixels) {
    // Font 42 of ROOT is Helvetica; Liberation Sans has its metrics, DejaVu Sans is the fallback.
    cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, pixels);
}

} // namespace

double Painter::TextWidth(const std::string &latex, double pixels) {
    double w = 0;
    for (const Run &r : runsOf(latex)) {
        selectFont(fCr, pixels * r.scale);
        cairo_text_extents_t e;
        cairo_text_extents(fCr, r.text.c_str(), &e);
        w += e.x_advance;
    }
    return w;
}

void Painter::Text(double x, double y, const std::string &latex, double pixels, int align,
                   double angle, int color) {
    if (latex.empty() || pixels <= 0) return;
    const std::vector<Run> runs = runsOf(latex);
    const double width = TextWidth(latex, pixels);
    const int h = align / 10, v = align % 10;
    double dx = 0, dy = 0;
    if (h == 2) dx = -width / 2;
    if (h == 3) dx = -width;
    // Heights of Helvetica: capitals reach 0.72 of the size, descenders 0.21 below.
    if (v == 1) dy = -0.21 * pixels;
    if (v == 2) dy = 0.36 * pixels;
    if (v == 3) dy = 0.72 * pixels;
    cairo_save(fCr);
    cairo_translate(fCr, x, y);
    cairo_rotate(fCr, -angle * M_PI / 180);
    SetColor(color);
    double pen = dx;
    for (const Run &r : runs) {
        selectFont(fCr, pixels * r.scale);
        cairo_move_to(fCr, pen, dy - r.rise * pixels);
        cairo_show_text(fCr, r.text.c_str());
        cairo_text_extents_t e;
        cairo_text_extents(fCr, r.text.c_str(), &e);
        if (r.over) {
            const double top = dy - (r.rise + 0.8 * r.scale) * pixels;
            cairo_set_line_width(fCr, std::max(1.0, 0.06 * pixels));
            cairo_move_to(fCr, pen, top);
            cairo_line_to(fCr, pen + e.x_advance, top);
            cairo_stroke(fCr);
        }
        pen += e.x_advance;
    }
    cairo_restore(fCr);
}

} // namespace gpad
} // namespace rootlite
