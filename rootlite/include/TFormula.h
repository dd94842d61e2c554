#ifndef ROOTLITE_TFormula
#define ROOTLITE_TFormula

#include "TNamed.h"

#include <string>
#include <utility>
#include <vector>

// The formula of a TF1, as ROOT keeps it: the expression with named parameters in brackets,
// the parameter values and the parameter names with their indexes. rootlite evaluates only
// its built-in formulas (TF1 does); this class holds what a file records of one.
class TFormula : public TNamed {
  public:
    TFormula() = default;
    TFormula(const char *name, const char *title, const char *expression,
             const std::vector<std::string> &parNames);

    const char *GetExpFormula() const { return fFormula.Data(); }
    Int_t GetNpar() const { return static_cast<Int_t>(fClingParameters.size()); }
    const char *GetParName(Int_t ipar) const;
    Double_t GetParameter(Int_t ipar) const {
        return ipar >= 0 && ipar < GetNpar() ? fClingParameters[ipar] : 0.0;
    }
    const Double_t *GetParameters() const { return fClingParameters.data(); }
    void SetParameter(Int_t ipar, Double_t value);
    Bool_t AllParametersSet() const { return fAllParametersSetted; }

  private:
    std::vector<Double_t> fClingParameters;
    Bool_t fAllParametersSetted = kFALSE;
    // ROOT's map from name to index, in the map's order (names sorted).
    std::vector<std::pair<TString, Int_t>> fParams;
    TString fFormula;

    ROOTLITE_CLASS(TFormula)
};

#endif
