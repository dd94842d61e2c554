#ifndef ROOTLITE_TDirectoryFile
#define ROOTLITE_TDirectoryFile

#include "TDatime.h"
#include "TDirectory.h"

#include <string>

class TKey;
namespace rootlite {
class WBuffer;
struct KeyHeader;
}

// A directory stored in a file: its objects are written as keyed records.
class TDirectoryFile : public TDirectory {
  public:
    TDirectoryFile(const char *name, const char *title);
    ~TDirectoryFile() override;

    TList *GetListOfKeys() const override { return fKeys; }
    TFile *GetFile() const override { return fFile; }
    Bool_t IsWritable() const override;
    TKey *FindKey(const char *name) const;
    // The key of that name and cycle (9999: the newest).
    TKey *GetKey(const char *name, Short_t cycle = 9999) const;
    TObject *Get(const char *namecycle) override;
    TDirectory *mkdir(const char *name, const char *title = "",
                      Bool_t returnExistingDirectory = kFALSE) override;
    void ls(Option_t *option = "") const override;
    // --- used by rootlite ---
    // Reads the object of one of this directory's keys.
    TObject *ReadKeyObject(const TKey *key);
    Int_t WriteTObject(const TObject *obj, const char *name = nullptr, Option_t *option = "",
                       Int_t bufsize = 0) override;
    Int_t Write(const char *name = nullptr, Int_t opt = 0, Int_t bufsize = 0) override;
    Int_t Write(const char *name = nullptr, Int_t opt = 0, Int_t bufsize = 0) const override;
    Long64_t GetSeekDir() const { return fSeekDir; }

  protected:
    friend class TFile;
    friend class TKey;
    // A subdirectory of mother, read from the file or (when created by mkdir) written to it.
    TDirectoryFile(const char *name, const char *title, TDirectoryFile *mother);
    // Fills the list of keys from those read from the file. On failure the reason goes to
    // why when given, to an error line otherwise.
    bool LoadKeys(Long64_t seekKeys, std::string *why = nullptr);
    // A key of this directory, as read from the file.
    TKey *KeyRead(const rootlite::KeyHeader &h);
    // Writes the keys lists and directory records of the subdirectories, deepest first.
    void SaveSubdirectories();
    // Writes this subdirectory's keys list, then its directory record in place.
    void SaveSelf();
    void WriteDirectoryRecord(bool atCreation);
    // A subdirectory read from an updated file: a new record after the file's end.
    void MoveRecord();
    // The directory part (its byte map in rootlite's record/DirectoryPart.h) of this directory.
    void WriteDirectoryPart(rootlite::WBuffer &part, const unsigned char uuid[16]) const;
    Long64_t fSeekRecord = 0; // a subdirectory's own record (its key)
    Short_t fRecordKeylen = 0;
    Int_t fRecordObjlen = -1; // of a subdirectory read from a file (and not yet moved)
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
