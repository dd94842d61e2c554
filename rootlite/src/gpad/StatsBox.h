#ifndef ROOTLITE_GPAD_STATSBOX_H
#define ROOTLITE_GPAD_STATSBOX_H

// What a histogram's statistics box shows, as gStyle's SetOptStat and SetOptFit ask: one
// line per quantity (label, value), the name first without a value.

#include <string>
#include <utility>
#include <vector>

class TH1;

namespace rootlite {
namespace gpad {

using StatLines = std::vector<std::pair<std::string, std::string>>;

// The lines for `h` under the digits `optStat` and `optFit` (ROOT's meanings, see TStyle.h),
// with the style's number formats; empty when nothing is to be shown.
StatLines StatsOf(const TH1 &h, int optStat, int optFit);

} // namespace gpad
} // namespace rootlite

#endif
