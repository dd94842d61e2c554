#ifndef ROOTLITE_GPAD_PADPAINTER_H
#define ROOTLITE_GPAD_PADPAINTER_H

// Paints a pad and everything drawn on it (sub-pads first to last, each primitive with its
// drawing option) onto a cairo context, and writes pictures and windows from that.

#include <cairo.h>

#include <string>

class TPad;
class TCanvas;

namespace rootlite {
namespace gpad {

// Paints `pad` into the device rectangle of width w and height h at the context's origin.
void PaintPad(cairo_t *cr, const TPad &pad, double w, double h);

// The pad's size in pixels: its share of its canvas's window.
void PadPixels(const TPad &pad, int &w, int &h);

// Writes the picture of `pad` to a file whose format the extension names. Returns false
// (after an error line) if the format is unknown or the file cannot be written.
bool SavePicture(const TPad &pad, const std::string &filename);

// An X window showing a canvas, when the program runs with a display.
class Window {
  public:
    // Opens a window of w x h pixels, or returns null without a usable display.
    static Window *Open(const char *title, int w, int h);
    ~Window();
    void Show(const TCanvas &canvas);
    unsigned long Id() const;

  private:
    Window() = default;
    struct Impl;
    Impl *fImpl = nullptr;
};

} // namespace gpad
} // namespace rootlite

#endif
