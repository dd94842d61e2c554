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
    // A leaf list: leaves "name[dims]/T" separated by ':', T one of B b S s I i L l F D O
    // (a missing type repeats the one before, F first), dims fixed numbers or, first, the name
    // of a counter leaf ("hits[n]/I"). Null, with an error line, when it cannot be made.
    TBranch *Branch(const char *name, void *address, const char *leaflist, Int_t bufsize = 32000);
    // Any other fundamental type by address, and std::vector of a fundamental type.
    template <class T> TBranch *Branch(const char *name, T *address, Int_t bufsize = 32000,
                                       Int_t splitlevel = 99) {
        if constexpr (std::is_arithmetic<T>::value) {
            static_assert(DataTypeOf<T>() > 0, "ROOT's trees hold no values of this type");
            const std::string list = std::string(name) + "/" + LeafCode<T>();
            return Branch(name, static_cast<void *>(address), list.c_str(), bufsize);
        } else if constexpr (IsVector<T>::value) {
            static_assert(std::is_arithmetic<typename T::value_type>::value,
                          "rootlite trees hold std::vector of fundamental types");
            static_assert(!std::is_same<typename T::value_type, bool>::value,
                          "std::vector<bool> is not supported");
            return BranchVector(name, address, BasicCode<typename T::value_type>(),
                                rootlite::AccessOf<T>(), bufsize, splitlevel);
        } else {
            static_assert(std::is_arithmetic<T>::value,
                          "rootlite trees hold fundamental types, std::string and std::vector of "
                          "fundamental types");
            return nullptr;
        }
    }

    // What SetBranchAddress returns, as in ROOT: negative when the address was refused (and not
    // set), kVoidPtr for an address whose type cannot be checked.
    enum ESetBranchAddressStatus {
        kMissingBranch = -5,
        kInternalError = -4,
        kMissingCompiledCollectionProxy = -3,
        kMismatch = -2,
        kClassMismatch = -1,
        kMatch = 0,
        kMatchConversion = 1,
        kMatchConversionCollection = 2,
        kMakeClass = 3,
        kVoidPtr = 4,
        kNoCheck = 5
    };
    // Values of the next GetEntry go to these addresses. The pointer's type must be the
    // branch's (its first leaf's for a leaf list, its class for a string or vector), as ROOT
    // checks it; a char* stands for any leaf list, as in ROOT. For std::string and std::vector,
    // the address of a pointer (a void* is taken for one, as in ROOT), the object made when it
    // is null (the caller owns it). A branch rootlite cannot read is refused whatever the pointer.
    Int_t SetBranchAddress(const char *name, void *address, TBranch **ptr = nullptr) {
        rootlite::AddressType type;
        type.isVoid = true;
        return SetAddressOfType(name, address, type, ptr);
    }
    template <class T> Int_t SetBranchAddress(const char *name, T **address, TBranch **ptr = nullptr) {
        rootlite::AddressType type = AddressTypeOf<T>(true);
        type.make = []() -> void * { return new T; };
        return SetAddressOfType(name, static_cast<void *>(address), type, ptr);
    }
    template <class T> Int_t SetBranchAddress(const char *name, T *address, TBranch **ptr = nullptr) {
        return SetAddressOfType(name, static_cast<void *>(address), AddressTypeOf<T>(false), ptr);
    }
    // Reads one entry into every branch with an address; bytes read, 0 past the end, -1 on
    // error.
    virtual Int_t GetEntry(Long64_t entry = 0, Int_t getall = 0);
    TLeaf *GetLeaf(const char *name) const;

    virtual Int_t Fill();
    virtual Int_t FlushBaskets() const;
    Int_t Write(const char *name = nullptr, Int_t option = 0, Int_t bufsize = 0) override;
    Int_t Write(const char *name = nullptr, Int_t option = 0, Int_t bufsize = 0) const override;
    void Print(Option_t *option = "") const override;
    // TTree::Draw and its friends (treeplayer/TTreeDraw.cpp): expressions of branches and
    // leaves, drawn into histograms, scanned as a table, or counted; a tree read from a file.
    // Each returns the number of selected rows (entries times array instances), -1 on error.
    void Draw(Option_t *option = "") override;
    virtual Long64_t Draw(const char *varexp, const char *selection, Option_t *option = "",
                          Long64_t nentries = 1000000000000LL, Long64_t firstentry = 0);
    virtual Long64_t Project(const char *hname, const char *varexp, const char *selection = "",
                             Option_t *option = "", Long64_t nentries = 1000000000000LL,
                             Long64_t firstentry = 0);
    virtual Long64_t Scan(const char *varexp = "", const char *selection = "",
                          Option_t *option = "", Long64_t nentries = 1000000000000LL,
                          Long64_t firstentry = 0);
    // Entries for which any instance of the selection is true.
    virtual Long64_t GetEntries(const char *selection);
    // Values Draw takes to find a histogram's limits when none are given.
    Long64_t GetEstimate() const { return fEstimate; }
    virtual void SetEstimate(Long64_t n = 1000000) { fEstimate = n > 0 ? n : 1000000; }

    virtual Long64_t GetEntries() const { return fEntries; }
    // The tree entries are read from (a chain's current one), its number in the chain, and the
    // entry made current: its number in that tree, negative when there is none (ROOT's codes).
    virtual TTree *GetTree() const { return const_cast<TTree *>(this); }
    virtual Int_t GetTreeNumber() const { return 0; }
    virtual Long64_t LoadTree(Long64_t entry);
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

  protected:
    // Every SetBranchAddress: the address checked against the branch and set (a chain keeps it
    // for the files it opens later).
    virtual Int_t SetAddressOfType(const char *name, void *address, const rootlite::AddressType &type,
                                   TBranch **ptr);

  private:
    template <class T> struct IsVector : std::false_type {};
    template <class T> struct IsVector<std::vector<T>> : std::true_type {};
    template <class T> static constexpr char LeafCode() {
        if constexpr (std::is_same<T, bool>::value) return 'O';
        else if constexpr (std::is_floating_point<T>::value) return sizeof(T) == 4 ? 'F' : 'D';
        else if constexpr (sizeof(T) == 1) return std::is_signed<T>::value ? 'B' : 'b';
        else if constexpr (sizeof(T) == 2) return std::is_signed<T>::value ? 'S' : 's';
        else if constexpr (sizeof(T) == 4) return std::is_signed<T>::value ? 'I' : 'i';
        else return std::is_signed<T>::value ? 'L' : 'l';
    }
    // ROOT's code of a basic type (EDataType, the numbers TStreamerElement uses), -1 for a type
    // ROOT does not store (long double, wide characters). Long64_t is long here, so long and
    // long long both count as Long64_t.
    template <class U> static constexpr int DataTypeOf() {
        if constexpr (std::is_same<U, bool>::value) return 18;
        else if constexpr (std::is_same<U, char>::value || std::is_same<U, signed char>::value) return 1;
        else if constexpr (std::is_same<U, unsigned char>::value) return 11;
        else if constexpr (std::is_same<U, short>::value) return 2;
        else if constexpr (std::is_same<U, unsigned short>::value) return 12;
        else if constexpr (std::is_same<U, int>::value) return 3;
        else if constexpr (std::is_same<U, unsigned>::value) return 13;
        else if constexpr (std::is_same<U, long>::value || std::is_same<U, long long>::value) return 16;
        else if constexpr (std::is_same<U, unsigned long>::value ||
                           std::is_same<U, unsigned long long>::value) return 17;
        else if constexpr (std::is_same<U, float>::value) return 5;
        else if constexpr (std::is_same<U, double>::value) return 8;
        else return -1;
    }
    // The class name ROOT gives a type inside a collection ("vector<unsigned short>").
    template <class U> static std::string ClassNameOf() {
        if constexpr (std::is_same<U, std::string>::value) return "string";
        else if constexpr (std::is_same<U, TString>::value) return "TString";
        else if constexpr (IsVector<U>::value) {
            const std::string e = ClassNameOf<typename U::value_type>();
            return "vector<" + e + (!e.empty() && e.back() == '>' ? " >" : ">");
        } else if constexpr (std::is_arithmetic<U>::value)
            return rootlite::BasicTypeSpelling(DataTypeOf<U>());
        else return "";
    }
    template <class T> static rootlite::AddressType AddressTypeOf(bool pointerToPointer) {
        using U = typename std::remove_cv<typename std::remove_all_extents<T>::type>::type;
        rootlite::AddressType a;
        a.pointerToPointer = pointerToPointer;
        if constexpr (std::is_arithmetic<U>::value) {
            a.dataType = DataTypeOf<U>();
            a.anyAddress = std::is_same<U, char>::value;
        } else if constexpr (IsVector<U>::value) {
            a.className = ClassNameOf<U>();
            using E = typename U::value_type;
            if constexpr (std::is_arithmetic<E>::value && !std::is_same<E, bool>::value) {
                a.elementType = DataTypeOf<E>();
                if (a.elementType > 0) a.access = rootlite::AccessOf<U>();
            }
        } else {
            a.className = ClassNameOf<U>(); // empty for a type rootlite does not know
        }
        return a;
    }
    // The branch called name when the address's type suits it; else null, the status set and
    // an error printed.
    TBranch *CheckedBranch(const char *name, const rootlite::AddressType &type, Int_t &status,
                           TBranch **ptr);
    Int_t CheckBranchAddressType(TBranch *b, const rootlite::AddressType &type) const;
    // The basic type code (TStreamerElement's fType) of a fundamental type.
    template <class T> static constexpr int BasicCode() {
        switch (LeafCode<T>()) {
        case 'O': return 18;
        case 'F': return 5;
        case 'D': return 8;
        case 'B': return 1;
        case 'b': return 11;
        case 'S': return 2;
        case 's': return 12;
        case 'I': return 3;
        case 'i': return 13;
        case 'L': return 16;
        default: return 17;
        }
    }
    TBranch *BranchVector(const char *name, void *address, int elementType,
                          const rootlite::VectorAccess &access, Int_t bufsize, Int_t splitlevel);
    TBranch *AddBranch(TBranch *b);
    bool AfterReadFromFile();
    // The first Fill of a tree read from a file: every branch checked, then made to take new
    // baskets after those on file (TreeAppend.cpp).
    bool StartAppending();
    void DeleteBranches();
    friend class TBranch;
    friend class TChain;
    friend class rootlite::TreeMerger;
    bool fReadMode = false; //! read from a file
    bool fAppending = false; //! read from a file and given entries since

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
