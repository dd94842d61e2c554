#include "TFormula.h"

#include <algorithm>
#include <cstring>

TFormula::TFormula(const char *name, const char *title, const char *expression,
                   const std::vector<std::string> &parNames)
    : TNamed(name, title), fClingParameters(parNames.size(), 0.0), fFormula(expression) {
    for (size_t i = 0; i < parNames.size(); ++i)
        fParams.emplace_back(parNames[i].c_str(), static_cast<Int_t>(i));
    std::sort(fParams.begin(), fParams.end(), [](const auto &a, const auto &b) {
        return std::strcmp(a.first.Data(), b.first.Data()) < 0;
    });
}

const char *TFormula::GetParName(Int_t ipar) const {
    for (const auto &p : fParams)
        if (p.second == ipar) return p.first.Data();
    return "";
}

void TFormula::SetParameter(Int_t ipar, Double_t value) {
    if (ipar < 0 || ipar >= GetNpar()) return;
    fClingParameters[ipar] = value;
    fAllParametersSetted = kTRUE;
}
