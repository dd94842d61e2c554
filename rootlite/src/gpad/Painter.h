#ifndef ROOTLITE_GPAD_PAINTER_H
#define ROOTLITE_GPAD_PAINTER_H

// Drawing primitives on a cairo context, in the terms ROOT's graphics use: ROOT colour
// indices, text sizes as fractions of the pad, alignments 11 ... 33, a little TLatex
// (^{} and _{} and a few # symbols). Cairo rasterises and writes the files.

#include <cairo.h>

#include <string>

namespace rootlite {
namespace gpad {

struct RGB {
    double r = 0, g = 0, b = 0;
};

// ROOT's colour of index `index` (basic colours, greys, the colour wheel around kBlue ...).
RGB ColorOf(int index);
// The colour of ROOT's default palette (kBird, 255 colours) at a fraction 0 ... 1.
RGB PaletteColor(double fraction);
constexpr int kPaletteSize = 255;

// A pad's rectangle on the device, in pixels with the origin at the top left.
struct PadBox {
    double x = 0, y = 0, w = 1, h = 1;
    // NDC of the pad to device pixels.
    double X(double u) const { return x + u * w; }
    double Y(double v) const { return y + (1 - v) * h; }
    // Text sizes are fractions of the pad's height, or of its width when that is smaller.
    double TextPixels(double size) const { return size * (w < h ? w : h); }
};

class Painter {
  public:
    explicit Painter(cairo_t *cr) : fCr(cr) {}
    cairo_t *Context() const { return fCr; }

    void SetColor(const RGB &c, double alpha = 1);
    void SetColor(int index) { SetColor(ColorOf(index)); }
    void Line(double x1, double y1, double x2, double y2, int color, double width = 1);
    void FillRect(double x1, double y1, double x2, double y2, const RGB &c);
    void StrokeRect(double x1, double y1, double x2, double y2, int color, double width = 1);
    // ROOT's marker `style` (1 dot, 2 plus, 3 star, 4/24 open circle, 5 cross, 6/7 small and
    // medium dots, 8/20 full circle, 21/25 full/open square, 22/26 triangle up, 23/32 down,
    // 27/33 diamond, 28/34 cross, 29/30 star) centred at (x, y); size 1 is 8 pixels across.
    void Marker(double x, double y, int style, double size, int color);
    void Clip(double x1, double y1, double x2, double y2);
    void Unclip();

    // Draws `latex` at device point (x, y) with ROOT's alignment (10 * horizontal + vertical)
    // and angle in degrees, counter-clockwise; `pixels` is the font size.
    void Text(double x, double y, const std::string &latex, double pixels, int align,
              double angle = 0, int color = 1);
    double TextWidth(const std::string &latex, double pixels);

  private:
    cairo_t *fCr;
};

} // namespace gpad
} // namespace rootlite

#endif
