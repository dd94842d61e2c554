#ifndef ROOTLITE_TArrow
#define ROOTLITE_TArrow

#include "TAttFill.h"
#include "TLine.h"
#include "TString.h"

// A line with arrow heads: the option names them, ">" or "<" open, "|>" or "<|" filled,
// "-" a line end, "|" a bar (so "->", "<|>", "|>", "<->", "-|>-" ...). The arrow size is a
// fraction of the pad's height, the angle that of the head's opening in degrees.
class TArrow : public TLine, public TAttFill {
  public:
    TArrow();
    TArrow(Double_t x1, Double_t y1, Double_t x2, Double_t y2, Float_t arrowsize = 0.05,
           Option_t *option = ">");
    ~TArrow() override = default;

    virtual TArrow *DrawArrow(Double_t x1, Double_t y1, Double_t x2, Double_t y2,
                              Float_t arrowsize = 0, Option_t *option = "");
    void Draw(Option_t *option = "") override;
    Float_t GetAngle() const { return fAngle; }
    Float_t GetArrowSize() const { return fArrowSize; }
    Option_t *GetOption() const { return fOption.Data(); }
    virtual void SetAngle(Float_t angle = 60) { fAngle = angle; }
    virtual void SetArrowSize(Float_t arrowsize = 0.05) { fArrowSize = arrowsize; }
    virtual void SetOption(Option_t *option = ">") { fOption = option; }

  protected:
    Float_t fAngle = 60;
    Float_t fArrowSize = 0.05f;
    TString fOption;

    ROOTLITE_CLASS(TArrow)
};

#endif
