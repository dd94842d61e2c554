#ifndef ROOTLITE_TROOT
#define ROOTLITE_TROOT

#include "TDirectory.h"

// ROOT's top: its in-memory directory and its global lists. gROOT names the one instance.
class TROOT : public TDirectory {
  public:
    TROOT();
    ~TROOT() override;

    // Searches ROOT's lists (files, functions, canvases), then the current directory, then the
    // current pad, as ROOT does.
    TObject *FindObject(const char *name) const override;
    TObject *FindObject(const TObject *obj) const override;
    TObject *FindObjectAny(const char *name) const;
    // There is no interpreter: "#include" lines are accepted (the classes are compiled in),
    // anything else is refused with an error line.
    Long_t ProcessLine(const char *line, Int_t *error = nullptr);

    TSeqCollection *GetListOfFiles() const { return fFiles; }
    TSeqCollection *GetListOfCanvases() const { return fCanvases; }
    TSeqCollection *GetListOfFunctions() const { return fFunctions; }
    TSeqCollection *GetListOfCleanups() const { return fCleanups; }
    void RecursiveRemove(TObject *obj) override;
    // Batch mode (no windows) unless the program has an X display.
    Bool_t IsBatch() const { return fBatch; }
    void SetBatch(Bool_t batch = kTRUE) { fBatch = batch; }
    const char *GetVersion() const { return "6.08/06"; }
    Int_t GetVersionInt() const { return 60806; }
    // Makes ROOT's default canvas "c1", as drawing without a pad does, with the maker the
    // pad library registers.
    void MakeDefCanvas() const;
    static void SetMakeDefCanvas(void (*maker)());
    // The indentation of ls listings: one blank per directory level.
    static void IndentLevel();
    static Int_t IncreaseDirLevel();
    static Int_t DecreaseDirLevel();
    static Int_t GetDirLevel();
    // Closes every open file (done automatically when the program ends).
    void CloseFiles();

  private:
    TList *fFiles;
    TList *fCanvases;
    TList *fFunctions;
    TList *fCleanups;
    Bool_t fBatch = kTRUE;

    ROOTLITE_CLASS(TROOT)
};

namespace ROOT {
TROOT *GetROOT();
namespace Internal {
// Called by destructors of objects marked kMustCleanup, so that ROOT's lists drop them.
void CleanupObject(TObject *obj);
} // namespace Internal
} // namespace ROOT

#define gROOT (ROOT::GetROOT())

#endif
