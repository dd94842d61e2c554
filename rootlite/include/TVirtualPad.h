/*
 * Declares the interface through which drawing code works with pads without knowing the concrete
 * canvas or pad class, together with the shared pointer to the current pad that gPad reads and
 * sets.
 */
#ifndef ROOTLITE_TVirtualPad
#define ROOTLITE_TVirtualPad

#include "TAttFill.h"
#include "TAttLine.h"
#include "TAttPad.h"
#include "TNamed.h"

// Only pointers to these types are used here, so their headers are not needed.
class TCanvas;
class TList;

// A drawing area: a canvas or one of its sub-pads. gPad names the current one.
class TVirtualPad : public TNamed, public TAttLine, public TAttFill, public TAttPad {
  public:
    TVirtualPad() = default;
    TVirtualPad(const char *name, const char *title) : TNamed(name, title) {}
    ~TVirtualPad() override = default;

    // Returns a reference to the pointer itself, so an assignment such as gPad = p changes the
    // current pad for every user of the macro.
    static TVirtualPad *&Pad();

    virtual TVirtualPad *cd(Int_t subpadnumber = 0) = 0;
    virtual void Divide(Int_t nx = 1, Int_t ny = 1, Float_t xmargin = 0.01, Float_t ymargin = 0.01,
                        Int_t color = 0) = 0;
    virtual TList *GetListOfPrimitives() const = 0;
    virtual TVirtualPad *GetPad(Int_t subpadnumber) const = 0;
    virtual TCanvas *GetCanvas() const = 0;
    virtual TVirtualPad *GetMother() const = 0;
    virtual Int_t GetNumber() const = 0;
    virtual void Modified(Bool_t flag = kTRUE) = 0;
    virtual Bool_t IsModified() const = 0;
    virtual void Update() = 0;
    virtual void SetGrid(Int_t valuex = 1, Int_t valuey = 1) = 0;
    virtual void SetTicks(Int_t valuex = 1, Int_t valuey = 1) = 0;
    virtual void SetLogx(Int_t value = 1) = 0;
    virtual void SetLogy(Int_t value = 1) = 0;
    virtual Bool_t IsEditable() const { return kTRUE; }

    ROOTLITE_CLASS(TVirtualPad)
};

#define gPad (TVirtualPad::Pad())

#endif
