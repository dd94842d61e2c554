// The pad interface's own parts: the current pad, and drawing into it.

#include "TVirtualPad.h"

#include "TClass.h"
#include "TCollection.h"
#include "TError.h"
#include "TROOT.h"
#include "io/ClassDesc.h"

namespace {
void (*gMakeDefCanvas)() = nullptr; // constant-initialised: set safely from static initialisers
} // namespace

TVirtualPad *&TVirtualPad::Pad() {
    static TVirtualPad *current = nullptr;
    return current;
}

void TObject::AppendPad(Option_t *option) {
    if (!gPad) gROOT->MakeDefCanvas();
    if (!gPad || !gPad->IsEditable()) return;
    // As in ROOT: an object deleted while drawn leaves its pads, which would otherwise keep
    // a dangling pointer to it.
    SetBit(kMustCleanup);
    gPad->GetListOfPrimitives()->Add(this, option ? option : "");
    gPad->Modified();
}

void TROOT::SetMakeDefCanvas(void (*maker)()) {
    gMakeDefCanvas = maker;
}

void TROOT::MakeDefCanvas() const {
    if (gMakeDefCanvas)
        gMakeDefCanvas();
    else
        Error("TROOT::MakeDefCanvas", "no pad library: cannot make the default canvas");
}

