/*
 * Gives TObject a stored name and title, which the getters return through its virtual interface
 * and derived classes can reach directly.
 */
#ifndef ROOTLITE_TNamed
#define ROOTLITE_TNamed

#include "TObject.h"
#include "TString.h"

class TNamed : public TObject {
  public:
    TNamed() = default;
    TNamed(const char *name, const char *title) : fName(name), fTitle(title) {}
    TNamed(const TString &name, const TString &title) : fName(name), fTitle(title) {}

    const char *GetName() const override { return fName.Data(); }
    const char *GetTitle() const override { return fTitle.Data(); }
    virtual void SetName(const char *name) { fName = name; }
    virtual void SetTitle(const char *title = "") { fTitle = title; }
    /* Goes through the virtual setters rather than the fields, so a derived class that overrides
       either one still sees the change. */
    virtual void SetNameTitle(const char *name, const char *title) {
        SetName(name);
        SetTitle(title);
    }
    void Print(Option_t *option = "") const override;
    void ls(Option_t *option = "") const override;

  protected:
    TString fName;
    TString fTitle;

    ROOTLITE_CLASS(TNamed)
};

#endif
