#ifndef ROOTLITE_TKey
#define ROOTLITE_TKey

#include "TDatime.h"
#include "TNamed.h"

namespace rootlite {
struct KeyRecord;
}

// The header of one record in a file: what was stored, where, and how big. The file's writers
// fill it when the record is written, and the keys list writes it back as it is.

class TDirectory;
class TDirectoryFile;
class TKey : public TNamed {
  public:
    TKey() = default;
    TKey(const char *name, const char *title, const char *className, Short_t cycle,
         Long64_t seekPdir)
        : TNamed(name, title), fCycle(cycle), fSeekPdir(seekPdir), fClassName(className) {}
    const char *GetClassName() const { return fClassName.Data(); }
    Short_t GetCycle() const { return fCycle; }
    Int_t GetNbytes() const { return fNbytes; }
    Int_t GetObjlen() const { return fObjlen; }
    Int_t GetKeylen() const { return fKeylen; }
    Version_t GetVersion() const { return fVersion; }
    Long64_t GetSeekKey() const { return fSeekKey; }
    Long64_t GetSeekPdir() const { return fSeekPdir; }
    const TDatime &GetDatime() const { return fDatime; }
    Bool_t IsCompressed() const { return fObjlen > fNbytes - fKeylen; }
    // The object of a file that is read: made and read anew at each call, owned by the caller
    // (histograms and trees join their directory, as in ROOT). Null when it cannot be read.
    TObject *ReadObj();
    TDirectory *GetMotherDir() const;
    void ls(Option_t *option = "") const override;
    // As listed by a directory: the newest cycle "[current cycle]", older ones "[backup cycle]".
    void ls(Bool_t current) const;

  private:
    friend struct rootlite::KeyRecord;
    friend class TDirectoryFile;
    friend class TFile;
    TDirectoryFile *fMotherDir = nullptr;
    Int_t fNbytes = 0;
    Int_t fObjlen = 0;
    TDatime fDatime;
    Short_t fKeylen = 0;
    Short_t fCycle = 0;
    Version_t fVersion = 4;
    Long64_t fSeekKey = 0;
    Long64_t fSeekPdir = 0;
    TString fClassName;

    ROOTLITE_CLASS(TKey)
};

#endif
