#ifndef ROOTLITE_TTree
#define ROOTLITE_TTree

#include "TAttFill.h"
#include "TAttLine.h"
#include "TAttMarker.h"
#include "TBranch.h"
#include "TBranchElement.h"
#include "TCollection.h"
#include "TLeaf.h"
#include "TNamed.h"

#include <string>
#include <type_traits>
#include <vector>

class TDirectory;
class TFile;

// A table of entries, one branch per column. Branches are made on the addresses of the
// caller's variables; Fill() takes their current values. The tree registers with the current
// directory and is written, once, by Write() or the file's Write().
class TTree : public TNamed, public TAttLine, public TAttFill, public TAttMarker {
  public:
    TTree();
    TTree(const char *name, const char *title, Int_t splitlevel = 99, TDirectory *dir = nullptr);
    TTree(const TTree &) = delete;
    TTree &operator=(const TTree &) = delete;
    ~TTree() override;

    // ROOT 6's branches for these types: leaf lists name/I and name/D for the fundamental
    // types, branch elements for the string and the vectors.
    TBranch *Branch(const char *name, Int_t *address, Int_t bufsize = 32000, Int_t splitlevel = 99);
    TBranch *Branch(const char *name, Double_t *address, Int_t bufsize = 32000,
                    Int_t splitlevel = 99);
    TBranch *Branch(const char *name, std::string *address, Int_t bufsize = 32000,
                    Int_t splitlevel = 99);
    TBranch *Branch(const char *name, std::vector<double> *address, Int_t bufsize = 32000,
                    Int_t splitlevel = 99);
    TBranch *Branch(const char *name, std::vector<unsigned short> *address, Int_t bufsize = 32000,
                    Int_t splitlevel = 99);
    // A single-leaf leaf list, "name/I" or "name/D".
    TBranch *Branch(const char *name, void *address, const char *leaflist, Int_t bufsize = 32000);
    template <class T> TBranch *Branch(const char *, T *, Int_t = 32000, Int_t = 99) {
        static_assert(!std::is_same<T, T>::value,
                      "rootlite trees hold int, double, std::string, std::vector<double> and "
                      "std::vector<unsigned short> branches");
        return nullptr;
    }

    virtual Int_t Fill();
    virtual Int_t FlushBaskets() const;
    Int_t Write(const char *name = nullptr, Int_t option = 0, Int_t bufsize = 0) override;
    Int_t Write(const char *name = nullptr, Int_t option = 0, Int_t bufsize = 0) const override;
    void Print(Option_t *option = "") const override;

    Long64_t GetEntries() const { return fEntries; }
    Long64_t GetEntriesFast() const { return fEntries; }
    // Both count the baskets on file; those still being compressed are written first.
    Long64_t GetTotBytes() const;
    Long64_t GetZipBytes() const;
    Long64_t GetAutoFlush() const { return fAutoFlush; }
    TObjArray *GetListOfBranches() { return &fBranches; }
    TObjArray *GetListOfLeaves() { return &fLeaves; }
    TBranch *GetBranch(const char *name) const;
    TDirectory *GetDirectory() const { return fDirectory; }
    TFile *GetCurrentFile() const;
    virtual void SetDirectory(TDirectory *dir);
    void RecursiveRemove(TObject *obj) override;

    // Used by the branches.
    void AddTotBytes(Long64_t n) { fTotBytes += n; }
    void AddZipBytes(Long64_t n) { fZipBytes += n; }

  private:
    TBranch *AddBranch(TBranch *b);

    Long64_t fEntries = 0;
    Long64_t fTotBytes = 0;
    Long64_t fZipBytes = 0;
    Long64_t fSavedBytes = 0;
    Long64_t fFlushedBytes = 0;
    Double_t fWeight = 1;
    Int_t fTimerInterval = 0;
    Int_t fScanField = 25;
    Int_t fUpdate = 0;
    Int_t fDefaultEntryOffsetLen = 1000;
    Int_t fNClusterRange = 0;
    Long64_t fMaxEntries = 1000000000000LL;
    Long64_t fMaxEntryLoop = 1000000000000LL;
    Long64_t fMaxVirtualSize = 0;
    Long64_t fAutoSave = -300000000;
    Long64_t fAutoFlush = -30000000;
    Long64_t fEstimate = 1000000;
    Long64_t *fClusterRangeEnd = nullptr; // no cluster ranges: baskets are cut per branch
    Long64_t *fClusterSize = nullptr;
    TObjArray fBranches;
    TObjArray fLeaves;
    TDirectory *fDirectory = nullptr; //! not written

    ROOTLITE_CLASS(TTree)
};

#endif
