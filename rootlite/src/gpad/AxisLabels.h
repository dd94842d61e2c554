#ifndef ROOTLITE_GPAD_AXISLABELS_H
#define ROOTLITE_GPAD_AXISLABELS_H

// Where an axis puts its ticks and which numbers label it, chosen as ROOT chooses them: the
// primary divisions are rounded to 1, 2 or 5 times a power of ten inside the axis range, the
// secondary ones split a primary division the same way, and labels carry only the decimals
// the division needs. Large or tiny values are labelled in units of 10^n, n a multiple of 3.

#include <string>
#include <vector>

namespace rootlite {
namespace gpad {

struct Divisions {
    double low = 0, high = 1, width = 1;
    int nbins = 1;
};

// Rounds [a1, a2] to about `ndiv` divisions of a "nice" width (1, 2 or 5 x 10^k) whose
// bounds lie inside the range.
Divisions OptimizeDivisions(double a1, double a2, int ndiv);

struct AxisTicks {
    std::vector<double> major;       // labelled ticks
    std::vector<double> minor;       // secondary ticks, the major ones excluded
    std::vector<std::string> labels; // one per major tick
    int exponent = 0;                // labels are in units of 10^exponent when not 0
};

// Ticks and labels of a linear axis from wmin to wmax with ROOT's division code ndiv
// (510: about 10 primary divisions of 5 secondary ones).
AxisTicks LinearTicks(double wmin, double wmax, int ndiv = 510);

// Ticks of a logarithmic axis: decades labelled, 2 ... 9 times each decade as minor ticks.
AxisTicks LogTicks(double wmin, double wmax);

} // namespace gpad
} // namespace rootlite

#endif
