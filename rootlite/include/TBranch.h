#ifndef ROOTLITE_TBranch
#define ROOTLITE_TBranch

#include "TAttFill.h"
#include "TCollection.h"
#include "TNamed.h"

#include <memory>
#include <string>
#include <vector>

class TTree;
class TFile;

namespace rootlite {
struct BranchBaskets;
class TreeMerger;
// How a branch reaches the elements of the std::vector at its address.
struct VectorAccess {
    size_t (*get)(const void *vec, const void **data) = nullptr;
    void *(*resize)(void *vec, size_t n) = nullptr;
};
template <class V> VectorAccess AccessOf() {
    VectorAccess a;
    a.get = [](const void *v, const void **data) -> size_t {
        const V &vec = *static_cast<const V *>(v);
        *data = vec.data();
        return vec.size();
    };
    a.resize = [](void *v, size_t n) -> void * {
        V &vec = *static_cast<V *>(v);
        vec.resize(n);
        return vec.data();
    };
    return a;
}
// What the pointer handed to SetBranchAddress points to, as ROOT tells types apart: a basic type
// (ROOT's EDataType code, 1 char ... 18 bool; -1 for one ROOT does not store), a class by its
// ROOT name ("string", "vector<float>"), or neither (0 and "": a struct, say).
struct AddressType {
    int dataType = 0;
    bool anyAddress = false;       // char: ROOT takes a char* as a cast of any address
    std::string className;
    int elementType = 0;           // basic type code of a vector's elements
    bool pointerToPointer = false; // the address of a pointer to the value
    bool isVoid = false;           // a void*: nothing is known
    VectorAccess access;           // how to reach the elements, for a vector
    void *(*make)() = nullptr;     // a new object of the type, for the address of a null pointer
};
// ROOT's spelling of a basic type inside a class name ("unsigned short", "Long64_t").
const char *BasicTypeSpelling(int dataType);
// Int and Double: a single leaf; LeafList: any leaves of basic types, arrays included;
// Vector: a std::vector of a basic type (its code in the branch's vector type).
enum class EntryKind { Int, Double, String, VectorDouble, VectorUShort, LeafList, Vector };
} // namespace rootlite

// A column of a tree. Entries are serialised into a basket of fBasketSize bytes; a full
// basket is compressed and written to the tree's file as its own record.
class TBranch : public TNamed, public TAttFill {
  public:
    TBranch();
    TBranch(const TBranch &) = delete;
    TBranch &operator=(const TBranch &) = delete;
    ~TBranch() override;

    // Serialises the current value at the branch's address into the basket.
    virtual Int_t Fill();
    // Writes the pending basket, if it holds entries.
    virtual Int_t FlushBaskets();
    Long64_t GetEntries() const { return fEntries; }
    // Both count the baskets on file; those still being compressed are written first.
    Long64_t GetTotBytes(Option_t * = "") const {
        DrainFile();
        return fTotBytes;
    }
    Long64_t GetZipBytes(Option_t * = "") const {
        DrainFile();
        return fZipBytes;
    }
    // ROOT's figure for Print: the bytes on file before compression plus this branch's own
    // serialisation, pending basket included.
    Long64_t GetTotalSize(Option_t *option = "") const;
    Int_t GetBasketSize() const { return fBasketSize; }
    Int_t GetWriteBasket() const { return fWriteBasket; }
    Int_t GetEntryOffsetLen() const { return fEntryOffsetLen; }
    Int_t GetCompressionSettings() const { return fCompress; }
    Int_t GetSplitLevel() const { return fSplitLevel; }
    const std::vector<Int_t> &GetBasketBytes() const {
        DrainFile();
        return fBasketBytes;
    }
    const std::vector<Long64_t> &GetBasketEntry() const { return fBasketEntry; }
    const std::vector<Long64_t> &GetBasketSeek() const {
        DrainFile();
        return fBasketSeek;
    }
    TObjArray *GetListOfLeaves() { return &fLeaves; }
    TObjArray *GetListOfBranches() { return &fBranches; }
    TTree *GetTree() const { return fTree; }
    void *GetAddress() const { return fAddress; }
    void SetAddress(void *address) { fAddress = address; }
    void SetVectorAccess(const rootlite::VectorAccess &a) { fVectorAccess = a; }
    const rootlite::VectorAccess &GetVectorAccess() const { return fVectorAccess; }
    // What an entry holds, and for a vector the basic type code of its elements (read mode).
    rootlite::EntryKind GetEntryKind() const { return fKind; }
    Int_t GetVectorType() const { return fVectorType; }
    // Reads entry into the address set (the file's baskets); bytes read, 0 when the branch
    // has no address, -1 on error.
    virtual Int_t GetEntry(Long64_t entry, Int_t getall = 0);
    void Print(Option_t *option = "") const override;
    void SetName(const char *name) override;
    static void ResetCount();

  protected:
    friend class TTree;
    friend struct rootlite::BranchBaskets;
    friend class rootlite::TreeMerger;
    TBranch(TTree *tree, const char *name, const char *title, void *address,
            rootlite::EntryKind kind, Int_t basketsize, Int_t splitlevel);
    bool WriteBasket();
    // Baskets handed to the file are written first.
    void DrainFile() const;
    void SerialiseEntry();
    void SerialiseLeaves();
    void SerialiseVector();
    // Reading (TTreeRead.cpp).
    bool LoadBasket(Long64_t entry);
    Int_t ReadEntryBytes(const uint8_t *p, size_t n);
    void AfterRead(TTree *tree);
    // Adding entries to a branch read from a file (TreeAppend.cpp): whether rootlite can write
    // its entries and extend its baskets (why not, in why), then its basket tables cut to the
    // baskets on file so that new ones follow them.
    bool CanAppend(std::string &why) const;
    void StartAppending();
    // Whether the next Fill can take an entry (why not, in why).
    bool CanFill(std::string &why) const;
    // Where Fill takes the values from: the address set, else zeros (ROOT's leaves fill from
    // their own buffer when the branch has no address).
    const void *FillAddress();

    Int_t fCompress = 1;
    Int_t fBasketSize = 32000;
    Int_t fEntryOffsetLen = 0;
    Int_t fWriteBasket = 0;
    Long64_t fEntryNumber = 0;
    Int_t fOffset = 0;
    Int_t fSplitLevel = 0;
    Long64_t fEntries = 0;
    Long64_t fFirstEntry = 0;
    Long64_t fTotBytes = 0;
    Long64_t fZipBytes = 0;
    TObjArray fBranches;
    TObjArray fLeaves;
    std::vector<Int_t> fBasketBytes;    // one per basket written
    std::vector<Long64_t> fBasketEntry; // first entry of each basket, then fEntries
    std::vector<Long64_t> fBasketSeek;
    TString fFileName;

    TTree *fTree = nullptr;                               //! not written
    void *fAddress = nullptr;                             //!
    rootlite::EntryKind fKind = rootlite::EntryKind::Int; //!
    std::unique_ptr<rootlite::BranchBaskets> fPending;   //! baskets on their way to the file

    Int_t fVectorType = 0;         //! basic type code of a vector's elements
    rootlite::VectorAccess fVectorAccess; //!
    bool fReadMode = false;        //! read from a file: entries come from its baskets
    std::vector<uint8_t> fReadRaw;    //! the basket read last as it is on file, key included
    std::vector<uint8_t> fReadBasket; //! the basket read last (its payload)
    std::vector<Int_t> fReadOffsets;  //! its entries' offsets in the payload
    Long64_t fReadFirst = -1, fReadEnd = -1; //! entries it holds
    Int_t fReadKeylen = 0, fReadNevBufSize = 0;
    std::vector<uint8_t> fZeroes;     //! the values of a leaf list without an address
    Long64_t fAppendFrom = -1;        //! entries it had on file when entries were first added
    static Int_t fgCount;

    ROOTLITE_CLASS(TBranch)
};

#endif
