#include "utils.h"

#include "TCanvas.h"
#include "TH1.h"
#include "TH2.h"
#include "TProfile.h"
#include "TProfile2D.h"
#include "TROOT.h"

namespace {
const char *const kBlanks = " \t\n";
}

std::string trim_left(const std::string &str) {
    std::string::size_type first = str.find_first_not_of(kBlanks);
    if (first == std::string::npos) return std::string();
    return str.substr(first);
}

std::string trim_right(const std::string &str) {
    std::string::size_type last = str.find_last_not_of(kBlanks);
    if (last == std::string::npos) return std::string();
    return str.substr(0, last + 1);
}

std::string trim_str(const std::string &str) {
    return trim_left(trim_right(str));
}

namespace {

// Deletes what ROOT knows under the name. An object that is not on the heap (a caller's
// local histogram) cannot be deleted here; it is left to its owner.
void remove_old(const char *name) {
    TObject *old = gROOT->FindObject(name);
    if (old && old->IsOnHeap()) delete old;
}

} // namespace

TCanvas *create_canvas(const char *name, const char *title, int width, int height) {
    remove_old(name);
    if (width < 0 || height < 0) return new TCanvas(name, title, 1);
    return new TCanvas(name, title, width, height);
}

TH1D *create_h1(const char *name, const char *title, int bins, double low, double high) {
    remove_old(name);
    return new TH1D(name, title, bins, low, high);
}

TH2D *create_h2(const char *name, const char *title, int xbins, double xlow, double xhigh,
                int ybins, double ylow, double yhigh) {
    remove_old(name);
    return new TH2D(name, title, xbins, xlow, xhigh, ybins, ylow, yhigh);
}

TProfile *create_profile(const char *name, const char *title, int bins, double xlow, double xhigh,
                         double ylow, double yhigh) {
    remove_old(name);
    return new TProfile(name, title, bins, xlow, xhigh, ylow, yhigh, "");
}

TProfile2D *create_profile2d(const char *name, const char *title, int xbins, double xlow,
                             double xhigh, int ybins, double ylow, double yhigh) {
    remove_old(name);
    return new TProfile2D(name, title, xbins, xlow, xhigh, ybins, ylow, yhigh, "");
}
