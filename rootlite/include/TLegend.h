#ifndef ROOTLITE_TLegend
#define ROOTLITE_TLegend

#include "TAttText.h"
#include "TPave.h"

class TLegendEntry;
class TList;

// A legend: a pave with one entry per line (a symbol in the left margin, the label beside),
// in columns when asked. Corners in NDC by default ("brNDC").
class TLegend : public TPave, public TAttText {
  public:
    TLegend();
    TLegend(Double_t x1, Double_t y1, Double_t x2, Double_t y2, const char *header = "",
            Option_t *option = "brNDC");
    ~TLegend() override;
    TLegend(const TLegend &) = delete;
    TLegend &operator=(const TLegend &) = delete;

    TLegendEntry *AddEntry(const TObject *obj, const char *label = "", Option_t *option = "lpf");
    // The entry of the object of that name in the current pad (none if there is no such object).
    TLegendEntry *AddEntry(const char *name, const char *label = "", Option_t *option = "lpf");
    void Clear(Option_t *option = "") override;
    void Draw(Option_t *option = "") override;
    Float_t GetColumnSeparation() const { return fColumnSeparation; }
    Float_t GetEntrySeparation() const { return fEntrySeparation; }
    virtual const char *GetHeader() const;
    TList *GetListOfPrimitives() const { return fPrimitives; }
    Float_t GetMargin() const { return fMargin; }
    Int_t GetNColumns() const { return fNColumns; }
    Int_t GetNRows() const;
    void RecursiveRemove(TObject *obj) override;
    void SetColumnSeparation(Float_t s) { fColumnSeparation = s; }
    void SetEntrySeparation(Float_t s) { fEntrySeparation = s; }
    virtual void SetHeader(const char *header = "", Option_t *option = "");
    void SetMargin(Float_t margin) { fMargin = margin; }
    void SetNColumns(Int_t nColumns);

  protected:
    TList *fPrimitives = nullptr;
    Float_t fEntrySeparation = 0.1f;
    Float_t fMargin = 0.25f;
    Int_t fNColumns = 1;
    Float_t fColumnSeparation = 0;

    ROOTLITE_CLASS(TLegend)
};

#endif
