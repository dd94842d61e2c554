#ifndef ROOTLITE_TPad
#define ROOTLITE_TPad

#include "TVirtualPad.h"

#include <vector>

// A pad keeps what was drawn on it (its primitives, each with its drawing option) and its
// display settings, and paints them when its canvas is shown or saved.
class TPad : public TVirtualPad {
  public:
    TPad();
    TPad(const char *name, const char *title, Double_t xlow, Double_t ylow, Double_t xup,
         Double_t yup, Color_t color = -1, Short_t bordersize = -1, Short_t bordermode = -2);
    ~TPad() override;
    TPad(const TPad &) = delete;
    TPad &operator=(const TPad &) = delete;

    TVirtualPad *cd(Int_t subpadnumber = 0) override;
    void Clear(Option_t *option = "") override;
    void Divide(Int_t nx = 1, Int_t ny = 1, Float_t xmargin = 0.01, Float_t ymargin = 0.01,
                Int_t color = 0) override;
    void Draw(Option_t *option = "") override;
    TList *GetListOfPrimitives() const override { return fPrimitives; }
    TVirtualPad *GetPad(Int_t subpadnumber) const override;
    TCanvas *GetCanvas() const override { return fCanvas; }
    TVirtualPad *GetMother() const override { return fMother; }
    Int_t GetNumber() const override { return fNumber; }
    void Modified(Bool_t flag = kTRUE) override { fModified = flag; }
    Bool_t IsModified() const override { return fModified; }
    void Update() override;
    void SetGrid(Int_t valuex = 1, Int_t valuey = 1) override {
        fGridx = valuex != 0;
        fGridy = valuey != 0;
        Modified();
    }
    void SetTicks(Int_t valuex = 1, Int_t valuey = 1) override {
        fTickx = valuex;
        fTicky = valuey;
        Modified();
    }
    void SetLogx(Int_t value = 1) override {
        fLogx = value;
        Modified();
    }
    void SetLogy(Int_t value = 1) override {
        fLogy = value;
        Modified();
    }
    void SetLogz(Int_t value = 1) {
        fLogz = value;
        Modified();
    }
    Int_t GetLogx() const { return fLogx; }
    Int_t GetLogy() const { return fLogy; }
    Int_t GetLogz() const { return fLogz; }
    // The pad's user range (ROOT's Range).
    Double_t GetX1() const { return fX1; }
    Double_t GetY1() const { return fY1; }
    Double_t GetX2() const { return fX2; }
    Double_t GetY2() const { return fY2; }
    // Writes the picture of this pad to `filename`, its format chosen by the extension:
    // .png, .svg, .pdf, .ps or .eps. An empty name means "<pad name>.ps", as in ROOT.
    // "file.pdf(" ... "file.pdf" ... "file.pdf)" write one page each into one document
    // (PDF or PostScript), which takes its name at ")".
    virtual void SaveAs(const char *filename = "", Option_t *option = "") const;
    void Print(const char *filename = "") const override;
    Bool_t GetGridx() const { return fGridx; }
    Bool_t GetGridy() const { return fGridy; }
    Int_t GetTickx() const { return fTickx; }
    Int_t GetTicky() const { return fTicky; }
    Double_t GetXlowNDC() const { return fXlowNDC; }
    Double_t GetYlowNDC() const { return fYlowNDC; }
    Double_t GetWNDC() const { return fWNDC; }
    Double_t GetHNDC() const { return fHNDC; }
    TObject *FindObject(const char *name) const override;
    TObject *FindObject(const TObject *obj) const;
    void RecursiveRemove(TObject *obj) override;

    // The user range of the pad (ROOT's Range) and, inside the frame, the axes' range.
    void Range(Double_t x1, Double_t y1, Double_t x2, Double_t y2);
    void RangeAxis(Double_t xmin, Double_t ymin, Double_t xmax, Double_t ymax);
    // Recomputes what ROOT keeps about the pad's place: its absolute NDC corners and the
    // coefficients from user, NDC and pixel coordinates to each other, for this pad and
    // the pads inside it. Written with the pad; readers draw without them.
    void UpdateGeometry() const;

  protected:
    TList *fPrimitives;
    TCanvas *fCanvas = nullptr;
    TVirtualPad *fMother = nullptr;
    Int_t fNumber = 0;
    Double_t fXlowNDC = 0, fYlowNDC = 0, fWNDC = 1, fHNDC = 1;
    Bool_t fGridx = kFALSE, fGridy = kFALSE;
    Int_t fTickx = 0, fTicky = 0;
    Int_t fLogx = 0, fLogy = 0;
    Bool_t fModified = kTRUE;
    // What else ROOT's pads store, in its order (TPad's member table).
    mutable Double_t fX1 = 0, fY1 = 0, fX2 = 1, fY2 = 1;
    mutable Double_t fXtoAbsPixelk = 0, fXtoPixelk = 0, fXtoPixel = 0;
    mutable Double_t fYtoAbsPixelk = 0, fYtoPixelk = 0, fYtoPixel = 0;
    mutable Double_t fUtoAbsPixelk = 0, fUtoPixelk = 0, fUtoPixel = 0;
    mutable Double_t fVtoAbsPixelk = 0, fVtoPixelk = 0, fVtoPixel = 0;
    mutable Double_t fAbsPixeltoXk = 0, fPixeltoXk = 0, fPixeltoX = 0;
    mutable Double_t fAbsPixeltoYk = 0, fPixeltoYk = 0, fPixeltoY = 0;
    mutable Double_t fXUpNDC = 1, fYUpNDC = 1;
    mutable Double_t fAbsXlowNDC = 0, fAbsYlowNDC = 0, fAbsWNDC = 1, fAbsHNDC = 1;
    mutable Double_t fUxmin = 0, fUymin = 0, fUxmax = 1, fUymax = 1;
    Double_t fTheta = 30, fPhi = 30, fAspectRatio = 0;
    Int_t fLogz = 0, fPadPaint = 0, fCrosshair = 0, fCrosshairPos = 0;
    Short_t fBorderSize = 2, fBorderMode = 0;
    Bool_t fAbsCoord = kFALSE, fEditable = kTRUE, fFixedAspectRatio = kFALSE;
    Int_t fNumPaletteColor = 0, fNextPaletteColor = 0;
    // Objects read from a file with the pad that the pad must delete, though they carry no
    // kCanDelete (a histogram drawn as it was, not a copy).
    std::vector<TObject *> fReadPrimitives; //! not written

    ROOTLITE_CLASS(TPad)
};

#endif
