#ifndef ROOTLITE_TGraph
#define ROOTLITE_TGraph

#include "TAttFill.h"
#include "TAttLine.h"
#include "TAttMarker.h"
#include "TNamed.h"

class TList;

// Points (x, y); SetPoint beyond the end grows the graph.
class TGraph : public TNamed, public TAttLine, public TAttFill, public TAttMarker {
  public:
    TGraph();
    explicit TGraph(Int_t n);
    TGraph(Int_t n, const Double_t *x, const Double_t *y);
    TGraph(Int_t n, const Float_t *x, const Float_t *y);
    TGraph(const TGraph &) = delete;
    TGraph &operator=(const TGraph &) = delete;
    ~TGraph() override;

    // Kept whole, "title;x title;y title" included, as ROOT does: readers split it into the
    // axis titles of the histogram they draw the graph in.
    void SetTitle(const char *title = "") override;

    Int_t GetN() const { return fNpoints; }
    Double_t *GetX() const { return fX; }
    Double_t *GetY() const { return fY; }
    virtual void SetPoint(Int_t i, Double_t x, Double_t y);
    virtual Int_t GetPoint(Int_t i, Double_t &x, Double_t &y) const;
    Double_t GetPointX(Int_t i) const { return i >= 0 && i < fNpoints ? fX[i] : -1; }
    Double_t GetPointY(Int_t i) const { return i >= 0 && i < fNpoints ? fY[i] : -1; }
    virtual Double_t GetErrorX(Int_t) const { return -1; }
    virtual Double_t GetErrorY(Int_t) const { return -1; }
    // Mean and RMS of the x (axis 1) or y (axis 2) values.
    Double_t GetMean(Int_t axis = 1) const;
    Double_t GetRMS(Int_t axis = 1) const;
    virtual void SetMinimum(Double_t minimum = -1111) { fMinimum = minimum; }
    virtual void SetMaximum(Double_t maximum = -1111) { fMaximum = maximum; }
    Double_t GetMinimum() const { return fMinimum; }
    Double_t GetMaximum() const { return fMaximum; }
    TList *GetListOfFunctions() const { return fFunctions; }
    void Print(Option_t *option = "") const override;
    // Options as ROOT's: "A" clears the pad and draws axes, "*" is "P" with star markers, no
    // option at all is "ALP" on a pad with nothing drawn yet.
    void Draw(Option_t *option = "") override;

  protected:
    // Grows the arrays to hold n points (new points are 0).
    virtual void Resize(Int_t n);

    Int_t fNpoints = 0;
    Double_t *fX = nullptr;
    Double_t *fY = nullptr;
    TList *fFunctions = nullptr;
    Double_t fMinimum = -1111;
    Double_t fMaximum = -1111;

    ROOTLITE_CLASS(TGraph)
};

#endif
