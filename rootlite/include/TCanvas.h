#ifndef ROOTLITE_TCanvas
#define ROOTLITE_TCanvas

#include "Buttons.h"
#include "TPad.h"

namespace rootlite {
namespace gpad {
class Window;
}
} // namespace rootlite

// A top-level pad registered in ROOT's list of canvases. A new canvas replaces one of the
// same name, as in ROOT. Outside batch mode, with an X display, it shows itself in a window
// that every Update repaints and gSystem->ProcessEvents() keeps alive (uncovered, resized,
// zoomed); otherwise it lives in memory and SaveAs writes its picture.
class TCanvas : public TPad {
  public:
    // ROOT's default canvas "c1" (form 1); with build false, an empty canvas for reading from
    // a file: no window, not in ROOT's list of canvases.
    TCanvas(Bool_t build = kTRUE);
    // form 1 is ROOT's predefined 700x500 canvas at (10, 10); forms 2 to 5 are 500x500 at
    // (20 ... 50, 20 ... 50).
    TCanvas(const char *name, const char *title = "", Int_t form = 1);
    TCanvas(const char *name, const char *title, Int_t ww, Int_t wh);
    TCanvas(const char *name, const char *title, Int_t wtopx, Int_t wtopy, Int_t ww, Int_t wh);
    ~TCanvas() override;

    void Update() override;
    void Draw(Option_t *option = "") override;
    Int_t GetWindowWidth() const { return fWindowWidth; }
    Int_t GetWindowHeight() const { return fWindowHeight; }
    Int_t GetWindowTopX() const { return fWindowTopX; }
    Int_t GetWindowTopY() const { return fWindowTopY; }
    UInt_t GetWw() const { return static_cast<UInt_t>(fWindowWidth); }
    UInt_t GetWh() const { return static_cast<UInt_t>(fWindowHeight); }
    Int_t GetUpdateCount() const { return fUpdates; }
    // Whether the canvas is shown in a window, and the window's X identifier (0 if none).
    // A window closed by the user or destroyed by another program leaves the canvas in
    // memory, without a window.
    Bool_t HasWindow() const { return GetWindowID() != 0; }
    unsigned long GetWindowID() const;
    // Input in the canvas's window, as ROOT hands it: for kKeyPress px is the key's
    // character (0 for a key without one) and py its X keysym. Called while the window's
    // events are handled (Update, gSystem->ProcessEvents); a program overrides it to take
    // keys. The window's own keys (unzoom, save) work whatever it does.
    virtual void HandleInput(EEventType event, Int_t px, Int_t py);
    // The size of the drawing area; the window, if any, follows, and resizing the window
    // sets it.
    void SetCanvasSize(UInt_t ww, UInt_t wh);

  private:
    void Init(const char *name, Int_t wtopx, Int_t wtopy, Int_t ww, Int_t wh);
    Int_t fWindowTopX = 0, fWindowTopY = 0, fWindowWidth = 0, fWindowHeight = 0;
    Int_t fUpdates = 0;
    rootlite::gpad::Window *fWindow = nullptr;

    ROOTLITE_CLASS(TCanvas)
};

#endif
