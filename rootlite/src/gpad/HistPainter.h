#ifndef ROOTLITE_GPAD_HISTPAINTER_H
#define ROOTLITE_GPAD_HISTPAINTER_H

// A histogram drawn as ROOT draws it by default: the frame inside the pad's margins, both
// axes with their ticks, labels and titles, the contents (line, error bars, boxes or colour
// cells with the palette), attached functions, the title above and the statistics box.

#include "gpad/Painter.h"

#include <string>
#include <utility>
#include <vector>

class TF1;
class TGraph;
class TH1;
class TObject;
class TPad;

namespace rootlite {
namespace gpad {

// The frame: its corners on the device and the user range it shows.
struct Frame {
    double x1 = 0, y1 = 0, x2 = 1, y2 = 1; // device pixels; y1 is the bottom edge
    double xmin = 0, xmax = 1, ymin = 0, ymax = 1;
    bool logx = false, logy = false;
    double X(double x) const;
    double Y(double y) const;
    // The user coordinates at device pixels px and py.
    double XAt(double px) const;
    double YAt(double py) const;
};

// The y range ROOT gives a one-dimensional histogram: its contents (with their errors when
// these are drawn), 5 % more above and below unless the minimum stays at 0, and the fixed
// minimum and maximum where they were set.
std::pair<double, double> HistogramRange(const TH1 &h, bool withErrors, bool logy);
// The same from the smallest and largest value shown and the fixed minimum and maximum
// (-1111 where not set).
std::pair<double, double> RangeOfExtremes(double ymin, double ymax, double minimum,
                                          double maximum, bool logy);

// The axes' range of histogram `h` drawn with `option` in `pad` (logarithmic axes where the
// pad asks for them and the range allows).
Frame HistogramFrame(const TPad &pad, const TH1 &h, const std::string &option);
// The same with the frame's corners on the device, for the pad's box `box`.
Frame HistogramFrame(const TPad &pad, const PadBox &box, const TH1 &h, const std::string &option);

// What the drawings of one pad share: the frame the first of them set up, whose scale
// drawings with option "same" (and graphs without "A") use.
struct PadFrame {
    bool set = false;
    Frame frame;
};

// The frame the first drawing of `pad` that makes one sets up (a histogram, a graph drawn
// with "A", a function drawn alone); false when none does.
bool FirstFrame(const TPad &pad, const PadBox &box, Frame &frame);

// Paints histogram `h` drawn with `option` on `pad`, whose device box is `box`.
void PaintHistogram(Painter &p, const TPad &pad, const PadBox &box, const TH1 &h,
                    const std::string &option);
void PaintHistogram(Painter &p, const TPad &pad, const PadBox &box, const TH1 &h,
                    const std::string &option, PadFrame &shared);
// A graph with ROOT's options: A (frame and axes, a tenth of the points' range around them),
// P and * (markers), L (lines), C (a smooth curve), B (bars), F (filled); error bars where the
// graph has them.
void PaintGraph(Painter &p, const TPad &pad, const PadBox &box, const TGraph &g,
                const std::string &option, PadFrame &shared);
// A function drawn alone (its own frame, axes and title, as ROOT's histogram of its points),
// or with "same" on the frame there is.
void PaintFunction(Painter &p, const TPad &pad, const PadBox &box, const TF1 &f,
                   const std::string &option, PadFrame &shared);

// A function's curve as points in user coordinates, with its line attributes.
struct Curve {
    std::vector<std::pair<double, double>> points;
    int color = 2, width = 2;
};
// Samples a function object between xmin and xmax; false if the object is no function.
using CurveSampler = bool (*)(const TObject &obj, double xmin, double xmax, Curve &out);
// Lets a function class be drawn without the painter depending on it.
void RegisterCurveSampler(const char *className, CurveSampler sampler);

} // namespace gpad
} // namespace rootlite

#endif
