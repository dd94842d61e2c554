#ifndef ROOTLITE_TObjString
#define ROOTLITE_TObjString

#include "TObject.h"
#include "TString.h"

// A string that can be stored in collections and files (run metadata, notes).
class TObjString : public TObject {
  public:
    TObjString(const char *s = "") : fString(s) {}
    const char *GetName() const override { return fString.Data(); }
    const TString &GetString() const { return fString; }
    TString &String() { return fString; }
    void SetString(const char *s) { fString = s; }
    void Print(Option_t *option = "") const override;

  private:
    TString fString;

    ROOTLITE_CLASS(TObjString)
};

#endif
