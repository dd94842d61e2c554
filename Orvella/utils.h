#ifndef ORVELLA_utils
#define ORVELLA_utils

#include <string>

class TCanvas;
class TH1D;
class TH2D;
class TProfile;
class TProfile2D;

// String helpers. The blanks are space, tab and newline; carriage return and NUL are kept.

std::string trim_left(const std::string &str);
std::string trim_right(const std::string &str);
std::string trim_str(const std::string &str);

// Creation helpers: each first deletes the object ROOT already knows under the name, so that
// a name always refers to the latest object. Histograms and profiles belong to ROOT's current
// directory, canvases to ROOT's list of canvases; the caller does not delete them.

// A negative width or height gives ROOT's predefined canvas form 1.
TCanvas *create_canvas(const char *name, const char *title, int width, int height);
TH1D *create_h1(const char *name, const char *title, int bins, double low, double high);
TH2D *create_h2(const char *name, const char *title, int xbins, double xlow, double xhigh,
                int ybins, double ylow, double yhigh);
TProfile *create_profile(const char *name, const char *title, int bins, double xlow, double xhigh,
                         double ylow, double yhigh);
TProfile2D *create_profile2d(const char *name, const char *title, int xbins, double xlow,
                             double xhigh, int ybins, double ylow, double yhigh);

#endif
