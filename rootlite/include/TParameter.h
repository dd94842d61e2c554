#ifndef ROOTLITE_TParameter
#define ROOTLITE_TParameter

#include "TObject.h"
#include "TString.h"

// A named value (run number, bias voltage) stored as an object of its own.
// Instantiated for Double_t, Float_t, Int_t and Long64_t.
template <class T> class TParameter : public TObject {
  public:
    TParameter() = default;
    TParameter(const char *name, const T &value) : fName(name), fVal(value) {}
    const char *GetName() const override { return fName.Data(); }
    const T &GetVal() const { return fVal; }
    void SetVal(const T &value) { fVal = value; }
    void Print(Option_t *option = "") const override;

  private:
    TString fName;
    T fVal = T();

    ROOTLITE_CLASS(TParameter)
};

#endif
