#ifndef ROOTLITE_TPave
#define ROOTLITE_TPave

#include "TBox.h"
#include "TString.h"

// A box with a border and a shadow. With an option holding "NDC" its corners are fractions
// of the pad (kept in fX1NDC ...); otherwise user coordinates. The option's letters t, b, l,
// r say on which sides the shadow falls ("br": bottom and right).
class TPave : public TBox {
  public:
    TPave();
    TPave(Double_t x1, Double_t y1, Double_t x2, Double_t y2, Int_t bordersize = 4,
          Option_t *option = "br");
    ~TPave() override = default;

    void Draw(Option_t *option = "") override;
    Int_t GetBorderSize() const { return fBorderSize; }
    Double_t GetCornerRadius() const { return fCornerRadius; }
    const char *GetName() const override { return fName.Data(); }
    Option_t *GetOption() const { return fOption.Data(); }
    Int_t GetShadowColor() const { return fShadowColor; }
    Double_t GetX1NDC() const { return fX1NDC; }
    Double_t GetX2NDC() const { return fX2NDC; }
    Double_t GetY1NDC() const { return fY1NDC; }
    Double_t GetY2NDC() const { return fY2NDC; }
    virtual void SetBorderSize(Int_t bordersize = 4) { fBorderSize = bordersize; }
    virtual void SetCornerRadius(Double_t rad = 0.2) { fCornerRadius = rad; }
    virtual void SetName(const char *name = "") { fName = name; }
    virtual void SetOption(Option_t *option = "br") { fOption = option; }
    virtual void SetShadowColor(Int_t color) { fShadowColor = color; }
    virtual void SetX1NDC(Double_t x1) { fX1NDC = x1; }
    virtual void SetX2NDC(Double_t x2) { fX2NDC = x2; }
    virtual void SetY1NDC(Double_t y1) { fY1NDC = y1; }
    virtual void SetY2NDC(Double_t y2) { fY2NDC = y2; }
    // Whether the corners are fractions of the pad.
    Bool_t IsNDC() const;

  protected:
    Double_t fX1NDC = 0, fY1NDC = 0, fX2NDC = 0, fY2NDC = 0;
    Int_t fBorderSize = 4;
    Int_t fInit = 0;
    Int_t fShadowColor = 1;
    Double_t fCornerRadius = 0;
    TString fOption = "br";
    TString fName = "TPave";

    ROOTLITE_CLASS(TPave)
};

#endif
