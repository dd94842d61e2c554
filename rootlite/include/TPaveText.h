#ifndef ROOTLITE_TPaveText
#define ROOTLITE_TPaveText

#include "TAttText.h"
#include "TPave.h"

class TList;
class TText;

// A pave holding lines of text (TLatex), one under the other, in the pave's text attributes
// unless a line sets its own.
class TPaveText : public TPave, public TAttText {
  public:
    TPaveText();
    TPaveText(Double_t x1, Double_t y1, Double_t x2, Double_t y2, Option_t *option = "br");
    ~TPaveText() override;
    TPaveText(const TPaveText &) = delete;
    TPaveText &operator=(const TPaveText &) = delete;

    virtual TText *AddText(const char *label);
    virtual TText *AddText(Double_t x1, Double_t y1, const char *label);
    void Clear(Option_t *option = "") override;
    virtual TText *GetLine(Int_t number) const;
    TList *GetListOfLines() const { return fLines; }
    const char *GetLabel() const { return fLabel.Data(); }
    Float_t GetMargin() const { return fMargin; }
    Int_t GetSize() const;
    virtual void SetLabel(const char *label) { fLabel = label; }
    virtual void SetMargin(Float_t margin = 0.05) { fMargin = margin; }

  protected:
    TString fLabel;
    Int_t fLongest = 0;
    Float_t fMargin = 0.05f;
    TList *fLines = nullptr;

    ROOTLITE_CLASS(TPaveText)
};

#endif
