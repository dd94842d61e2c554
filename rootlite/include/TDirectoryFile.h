#ifndef ROOTLITE_TDirectoryFile
#define ROOTLITE_TDirectoryFile

#include "TDatime.h"
#include "TDirectory.h"

class TKey;

// A directory stored in a file: its objects are written as keyed records.
class TDirectoryFile : public TDirectory {
  public:
    TDirectoryFile(const char *name, const char *title);
    ~TDirectoryFile() override;

    TList *GetListOfKeys() const override { return fKeys; }
    TFile *GetFile() const override { return fFile; }
    Bool_t IsWritable() const override;
    TKey *FindKey(const char *name) const;
    Int_t WriteTObject(const TObject *obj, const char *name = nullptr, Option_t *option = "",
                       Int_t bufsize = 0) override;
    Int_t Write(const char *name = nullptr, Int_t opt = 0, Int_t bufsize = 0) override;
    Int_t Write(const char *name = nullptr, Int_t opt = 0, Int_t bufsize = 0) const override;
    Long64_t GetSeekDir() const { return fSeekDir; }

  protected:
    friend class TFile;
    void InsertKeyBefore(TKey *k, TKey *before);
    void DropKey(TKey *k);
    TFile *fFile = nullptr;
    TList *fKeys = nullptr;
    TDatime fDatimeC;
    TDatime fDatimeM;
    Long64_t fSeekDir = 0;
    Long64_t fSeekParent = 0;
    Long64_t fSeekKeys = 0;
    Int_t fNbytesKeys = 0;
    Int_t fNbytesName = 0;

    ROOTLITE_CLASS(TDirectoryFile)
};

#endif
