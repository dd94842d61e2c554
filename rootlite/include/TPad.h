#ifndef ROOTLITE_TPad
#define ROOTLITE_TPad

#include "TVirtualPad.h"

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
    Int_t GetLogx() const { return fLogx; }
    Int_t GetLogy() const { return fLogy; }
    void SetMargin(Float_t left, Float_t right, Float_t bottom, Float_t top) {
        fLeftMargin = left;
        fRightMargin = right;
        fBottomMargin = bottom;
        fTopMargin = top;
        Modified();
    }
    void SetLeftMargin(Float_t m) { fLeftMargin = m; }
    void SetRightMargin(Float_t m) { fRightMargin = m; }
    void SetBottomMargin(Float_t m) { fBottomMargin = m; }
    void SetTopMargin(Float_t m) { fTopMargin = m; }
    Float_t GetLeftMargin() const { return fLeftMargin; }
    Float_t GetRightMargin() const { return fRightMargin; }
    Float_t GetBottomMargin() const { return fBottomMargin; }
    Float_t GetTopMargin() const { return fTopMargin; }
    // Writes the picture of this pad to `filename`, its format chosen by the extension:
    // .png, .svg, .pdf, .ps or .eps. An empty name means "<pad name>.ps", as in ROOT.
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
    // ROOT's default style: 10 % margins around the frame.
    Float_t fLeftMargin = 0.1f, fRightMargin = 0.1f, fBottomMargin = 0.1f, fTopMargin = 0.1f;

    ROOTLITE_CLASS(TPad)
};

#endif
