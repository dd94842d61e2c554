#ifndef ROOTLITE_TStyle
#define ROOTLITE_TStyle

#include "RtypesCore.h"

#include <string>

// ROOT's palettes of 255 colours by number (ROOT's EColorPalette).
enum EColorPalette {
    kGreyScale = 52,
    kDarkBodyRadiator = 53,
    kBlueYellow = 54,
    kRainBow = 55,
    kInvertedDarkBodyRadiator = 56,
    kBird = 57
};

// The drawing style that the painter follows (gStyle): what the statistics and fit boxes
// show, whether the title is drawn, the palette of colour maps. Not written to files (a
// plain class here, not a TNamed).
class TStyle {
  public:
    TStyle();
    TStyle(const char *name, const char *title);
    ~TStyle() = default;
    const char *GetName() const { return fName.c_str(); }

    // ROOT's digits, from the right: n(ame) e(ntries) m(ean) r(ms) u(nderflow) o(verflow)
    // i(ntegral) s(kewness) k(urtosis); 2 in place of 1 adds the error of the mean, rms ...
    // A value of 1 means ROOT's default, 1111.
    void SetOptStat(Int_t stat = 1);
    // The same with letters: "nemruoiskNEMRUOISK" (capitals: with errors).
    void SetOptStat(const char *stat);
    Int_t GetOptStat() const { return fOptStat; }
    // ROOT's pcev: from the right v(alues of the parameters), e(rrors), c(hi2/ndf),
    // p(robability); 1 means 111.
    void SetOptFit(Int_t fit = 1);
    Int_t GetOptFit() const { return fOptFit; }
    void SetOptTitle(Int_t title = 1) { fOptTitle = title; }
    Int_t GetOptTitle() const { return fOptTitle; }
    // A palette by its number (kBird, kRainBow, kGreyScale, kDarkBodyRadiator ...); 0 or 1
    // is the default, kBird. A palette of colours given one by one is not kept (an error).
    void SetPalette(Int_t ncolors = kBird, Int_t *colors = nullptr, Float_t alpha = 1);
    Int_t GetPalette() const { return fPalette; }
    Int_t GetNumberOfColors() const { return 255; }
    void SetStatFormat(const char *format = "6.4g") { fStatFormat = format; }
    const char *GetStatFormat() const { return fStatFormat.c_str(); }
    void SetFitFormat(const char *format = "5.4g") { fFitFormat = format; }
    const char *GetFitFormat() const { return fFitFormat.c_str(); }
    void SetStatX(Float_t x = 0) { fStatX = x; }
    void SetStatY(Float_t y = 0) { fStatY = y; }
    void SetStatW(Float_t w = 0.19f) { fStatW = w; }
    void SetStatH(Float_t h = 0.1f) { fStatH = h; }
    Float_t GetStatX() const { return fStatX; }
    Float_t GetStatY() const { return fStatY; }
    Float_t GetStatW() const { return fStatW; }
    Float_t GetStatH() const { return fStatH; }
    // Back to ROOT's default style ("Modern").
    void Reset(Option_t *option = "");

    static TStyle *&Current();

  private:
    std::string fName = "Modern";
    Int_t fOptStat = 1111, fOptFit = 0, fOptTitle = 1, fPalette = kBird;
    std::string fStatFormat = "6.4g", fFitFormat = "5.4g";
    Float_t fStatX = 0.98f, fStatY = 0.935f, fStatW = 0.2f, fStatH = 0.16f;
};

#define gStyle (TStyle::Current())

#endif
