#ifndef ROOTLITE_TLegendEntry
#define ROOTLITE_TLegendEntry

#include "TAttFill.h"
#include "TAttLine.h"
#include "TAttMarker.h"
#include "TAttText.h"
#include "TObject.h"
#include "TString.h"

// One entry of a legend: the object it stands for (or none), its label and its option, whose
// letters say what the symbol shows: "l" a line, "p" a marker, "f" a filled box, "e" an error
// bar; "h" the label as a header.
class TLegendEntry : public TObject, public TAttText, public TAttLine, public TAttFill, public TAttMarker {
  public:
    TLegendEntry() = default;
    TLegendEntry(const TObject *obj, const char *label = nullptr, Option_t *option = "lpf");
    ~TLegendEntry() override = default;

    virtual const char *GetLabel() const { return fLabel.Data(); }
    virtual TObject *GetObject() const { return fObject; }
    Option_t *GetOption() const { return fOption.Data(); }
    virtual void SetLabel(const char *label = "") { fLabel = label; }
    virtual void SetObject(TObject *obj);
    virtual void SetOption(Option_t *option = "lpf") { fOption = option; }

  protected:
    TObject *fObject = nullptr;
    TString fLabel;
    TString fOption;

    ROOTLITE_CLASS(TLegendEntry)
};

#endif
