// Trees read back from a file: SetBranchAddress and GetEntry, basket by basket.
//
// Basket i of a branch holds entries fBasketEntry[i] .. fBasketEntry[i+1]-1 in the record at
// fBasketSeek[i] (byte map in record/BasketHeader.h). Fixed-size entries lie fNevBufSize bytes apart; the
// others are found through the offset table behind the entry data (buffer offsets, that is
// payload positions plus fKeylen).

#include "TBranch.h"
#include "TBranchElement.h"
#include "TError.h"
#include "TFile.h"
#include "TLeaf.h"
#include "TTree.h"
#include "file/FileReader.h"
#include "io/RBuffer.h"
#include "record/BasketHeader.h"
#include "record/CollectionEntry.h"
#include "tree/BasketRead.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Basic type codes of the element class names ROOT writes for vectors.
int vectorElementType(const std::string &cls) {
    // Names must match exactly. Several spellings share a code when their values have the same
    // layout, as vector<long> and vector<Long64_t> do. The result 0 means no match, which
    // AfterRead uses as its test.
    static const std::pair<const char *, int> kNames[] = {
        {"vector<char>", 1},           {"vector<unsigned char>", 11}, {"vector<short>", 2},
        {"vector<unsigned short>", 12}, {"vector<int>", 3},            {"vector<unsigned int>", 13},
        {"vector<Long64_t>", 16},      {"vector<long>", 16},          {"vector<ULong64_t>", 17},
        {"vector<unsigned long>", 17}, {"vector<float>", 5},          {"vector<double>", 8},
        {"vector<bool>", 18}};
    for (const auto &k : kNames)
        if (cls == k.first) return k.second;
    return 0;
}

// Bytes one value takes in a basket. The default covers the 8-byte codes 8, 16 and 17, so a new
// narrower type needs its own case.
int widthOf(int type) {
    switch (type) {
    case 1: case 11: case 18: case 7: return 1;
    case 2: case 12: return 2;
    case 3: case 13: case 5: return 4;
    default: return 8;
    }
}

// n values of width bytes, big-endian in the basket, into host order.
void loadValues(void *dst, const uint8_t *src, size_t n, unsigned width) {
    // Reverses the bytes of each value, which gives host order on a little-endian machine: 00 00
    // 00 05 with width 4 becomes 05 00 00 00. dst needs room for n * width bytes.
    uint8_t *out = static_cast<uint8_t *>(dst);
    for (size_t i = 0; i < n; ++i, src += width, out += width)
        for (unsigned k = 0; k < width; ++k) out[k] = src[width - 1 - k];
}

// Widens a leaf counter to one signed type. host is the caller's variable, already in host order,
// so no bytes are swapped here.
long long asInteger(const uint8_t *host, int type) {
    switch (type) {
    case 1: return *reinterpret_cast<const int8_t *>(host);
    case 11: case 18: return *host;
    case 2: return *reinterpret_cast<const int16_t *>(host);
    case 12: return *reinterpret_cast<const uint16_t *>(host);
    case 3: return *reinterpret_cast<const int32_t *>(host);
    case 13: return *reinterpret_cast<const uint32_t *>(host);
    default: return *reinterpret_cast<const int64_t *>(host);
    }
}

} // namespace

namespace {

// The arrays of a tree as read: branches and leaves of the right classes, each listed once in
// one branch (the tree's own list of leaves names them again), counters among them.
bool soundArrays(TObjArray &branches, std::set<const TObject *> &seen,
                 std::set<const TObject *> &leaves) {
    // The loops elsewhere index these arrays from 0, so an array with another lower bound is
    // refused.
    if (branches.LowerBound() != 0) return false;
    for (TObject *o : branches) {
        auto *b = dynamic_cast<TBranch *>(o);
        // The cast also fails on an empty slot, so accepted arrays have no nulls. A failed insert
        // means the object was met before; stopping there also ends the recursion if a branch
        // contains itself.
        if (!b || !seen.insert(b).second || b->GetListOfLeaves()->LowerBound() != 0) return false;
        for (TObject *l : *b->GetListOfLeaves())
            if (!dynamic_cast<TLeaf *>(l) || !seen.insert(l).second) return false;
            else leaves.insert(l);
        if (!soundArrays(*b->GetListOfBranches(), seen, leaves)) return false;
    }
    return true;
}

} // namespace

// Checks the whole structure before changing anything. The unchecked static_casts in AfterRead,
// GetEntry and ReadEntryBytes rely on this having returned true.
bool TTree::AfterReadFromFile() {
    // Starting seen with the tree itself rejects a file that lists the tree among its own branches
    // or leaves.
    std::set<const TObject *> seen{this}, leaves;
    if (!soundArrays(fBranches, seen, leaves) || fLeaves.LowerBound() != 0) return false;
    for (TObject *l : fLeaves)
        if (!leaves.count(l)) return false;
    for (const TObject *l : leaves) {
        // A counter must be a leaf of one of this tree's branches. AfterRead then sets its branch
        // pointer, which ReadEntryBytes follows to find the counter's value.
        const TLeaf *c = static_cast<const TLeaf *>(l)->GetLeafCount();
        if (c && !leaves.count(c)) return false;
    }
    fReadMode = true;
    for (TObject *o : fBranches) static_cast<TBranch *>(o)->AfterRead(this);
    return true;
}

void TBranch::AfterRead(TTree *tree) {
    fTree = tree;
    fReadMode = true;
    // Until SetBranchAddress gives an address, GetEntry skips the branch and returns 0 for it.
    fAddress = nullptr;
    for (TObject *o : fLeaves) {
        auto *leaf = static_cast<TLeaf *>(o);
        leaf->fBranch = this;
        // The leaf's stored offset becomes its place in the caller's buffer, so one address serves
        // all leaves of the branch.
        leaf->fAddressOffset = leaf->fOffset;
    }
    // The default for plain branches, and also for element branches whose class is neither string
    // nor a vector in the table above.
    fKind = rootlite::EntryKind::LeafList;
    if (auto *be = dynamic_cast<TBranchElement *>(this)) {
        const std::string cls = be->GetClassName();
        if (cls == "string") {
            fKind = rootlite::EntryKind::String;
        } else if (const int t = vectorElementType(cls)) {
            fKind = rootlite::EntryKind::Vector;
            fVectorType = t;
        }
    }
    for (TObject *o : fBranches) static_cast<TBranch *>(o)->AfterRead(tree);
}

namespace {

// ROOT's names of its basic types (TDataType::GetTypeName), for messages.
const char *dataTypeName(int type) {
    switch (type) {
    case 1: return "Char_t";
    case 2: return "Short_t";
    case 3: return "Int_t";
    case 5: return "Float_t";
    case 8: return "Double_t";
    case 11: return "UChar_t";
    case 12: return "UShort_t";
    case 13: return "UInt_t";
    case 16: return "Long64_t";
    case 17: return "ULong64_t";
    case 18: return "Bool_t";
    default: return "(a type ROOT does not store)";
    }
}

// What a branch holds, when rootlite can read it: a class name (string or vector) or, for a
// leaf list, the basic type of its first leaf, which ROOT checks the pointer against. False
// for branches rootlite cannot read, with the type they hold.
bool readableKind(const TBranch *b, std::string &cls, int &type) {
    cls.clear();
    type = 0;
    if (const auto *be = dynamic_cast<const TBranchElement *>(b)) {
        cls = be->GetClassName();
        if (cls.empty()) cls = "an object of unknown class";
        // A split object keeps its members in sub-branches, which rootlite does not read.
        // A vector<bool> keeps its values as bits, which rootlite does not read into.
        const int element = vectorElementType(cls);
        return const_cast<TBranchElement *>(be)->GetListOfBranches()->GetEntriesFast() == 0 &&
               (cls == "string" || (element != 0 && element != 18));
    }
    auto *leaves = const_cast<TBranch *>(b)->GetListOfLeaves();
    for (Int_t i = 0; i < leaves->GetEntriesFast(); ++i) {
        const auto *leaf = static_cast<const TLeaf *>(leaves->UncheckedAt(i));
        if (!leaf || leaf->GetDataType() == 0) {
            cls = leaf ? leaf->ClassName() : "no leaf";
            return false;
        }
    }
    if (leaves->GetEntriesFast() == 0) {
        cls = "no leaf";
        return false;
    }
    type = static_cast<const TLeaf *>(leaves->UncheckedAt(0))->GetDataType();
    if (type == 7) type = 1; // a C string's leaf is a Char_t to ROOT
    return true;
}

// "holds a TString", "holds an object of unknown class".
void cannotRead(const char *where, const TBranch *b, const std::string &cls) {
    Error(where, "The branch \"%s\" holds %s%s, which rootlite cannot read", b->GetName(),
          cls.find(' ') == std::string::npos ? "a " : "", cls.c_str());
}

bool isCollection(const std::string &cls) {
    for (const char *c : {"vector<", "list<", "deque<", "set<", "multiset<", "map<", "multimap<",
                          "unordered_set<", "unordered_map<", "unordered_multiset<",
                          "unordered_multimap<"})
        if (cls.compare(0, std::strlen(c), c) == 0) return true;
    return false;
}

} // namespace

namespace rootlite {
bool ReadBasketHeader(const FileReader &reader, Long64_t seek, KeyHeader &key, BasketHeader &h,
                      std::string &error) {
    uint8_t header[BasketHeader::kLength];
    if (!reader.ReadKey(seek, key, error)) return false;
    if (!reader.ReadAt(key.at + static_cast<Long64_t>(key.headerLen), header, sizeof header)) {
        error = "its header lies beyond the end of the file";
        return false;
    }
    RBuffer b(header, sizeof header);
    return h.Read(b);
}

const char *BasicTypeSpelling(int type) {
    switch (type) {
    case 1: return "char";
    case 2: return "short";
    case 3: return "int";
    case 5: return "float";
    case 8: return "double";
    case 11: return "unsigned char";
    case 12: return "unsigned short";
    case 13: return "unsigned int";
    case 16: return "Long64_t";
    case 17: return "ULong64_t";
    case 18: return "bool";
    default: return "?";
    }
}
} // namespace rootlite

// ROOT's checks (TTree::CheckBranchAddressType) and messages, with two differences that refuse
// what would read into the wrong memory: an int* on a string or vector branch, which ROOT lets
// pass (a null pointer can look like one), and an object's own address where ROOT wants the
// address of a pointer to it, which ROOT reports and then takes all the same.
Int_t TTree::CheckBranchAddressType(TBranch *b, const rootlite::AddressType &t) const {
    const char *where = "TTree::SetBranchAddress";
    std::string cls;
    int type = 0;
    if (!readableKind(b, cls, type)) {
        cannotRead(where, b, cls);
        return isCollection(cls) ? kMissingCompiledCollectionProxy : kInternalError;
    }
    if (!cls.empty()) {
        if (t.isVoid) return kVoidPtr; // the address of a pointer to the branch's class
        if (!t.className.empty()) {
            const bool same = cls == "string" ? t.className == "string"
                                              : t.elementType > 0 && t.elementType == vectorElementType(cls);
            if (!same) {
                Error(where, "The pointer type given (%s) does not correspond to the class needed "
                      "(%s) by the branch: %s", t.className.c_str(), cls.c_str(), b->GetName());
                return kClassMismatch;
            }
            if (!t.pointerToPointer) {
                Error(where, "The address for \"%s\" should be the address of a pointer!", b->GetName());
                return kClassMismatch;
            }
            return kMatch;
        }
        if (t.dataType != 0) {
            Error(where, "The pointer type given \"%s\" (%d) does not correspond to the type needed "
                  "\"%s\" by the branch: %s", dataTypeName(t.dataType), t.dataType, cls.c_str(),
                  b->GetName());
            return kMismatch;
        }
        Error(where, "Unable to determine the type given for the address for \"%s\". This is "
              "probably due to a missing dictionary, the original data class for this branch is %s.",
              b->GetName(), cls.c_str());
        return kClassMismatch;
    }
    if (t.isVoid) return kVoidPtr;
    if (!t.className.empty()) {
        Error(where, "The pointer type given \"%s\" does not correspond to the type needed \"%s\" "
              "(%d) by the branch: %s", t.className.c_str(), dataTypeName(type), type, b->GetName());
        return kMismatch;
    }
    if (t.dataType != 0 && t.dataType != type && !t.anyAddress) {
        Error(where, "The pointer type given \"%s\" (%d) does not correspond to the type needed "
              "\"%s\" (%d) by the branch: %s", dataTypeName(t.dataType), t.dataType,
              dataTypeName(type), type, b->GetName());
        return kMismatch;
    }
    return kMatch; // the right type, a char*, or a struct, which ROOT takes unchecked
}

TBranch *TTree::CheckedBranch(const char *name, const rootlite::AddressType &type, Int_t &status,
                              TBranch **ptr) {
    if (ptr) *ptr = nullptr;
    TBranch *b = GetBranch(name);
    if (!b) {
        Error("TTree::SetBranchAddress", "unknown branch -> %s", name ? name : "");
        status = kMissingBranch;
        return nullptr;
    }
    status = CheckBranchAddressType(b, type);
    if (status < 0) return nullptr;
    if (ptr) *ptr = b;
    return b;
}

namespace {

// An untyped address for a string or vector branch is, as in ROOT, the address of a pointer to
// an object of the branch's class, made when the pointer is null (the caller owns it).
template <class T> void bindObject(TBranch *b, void *address) {
    void *&object = *static_cast<void **>(address);
    if (!object) object = new T;
    b->SetAddress(object);
}
template <class E> void bindVector(TBranch *b, void *address) {
    bindObject<std::vector<E>>(b, address);
    b->SetVectorAccess(rootlite::AccessOf<std::vector<E>>());
}

void bindByClass(TBranch *b, const std::string &cls, void *address) {
    switch (cls == "string" ? 0 : vectorElementType(cls)) {
    case 0: bindObject<std::string>(b, address); break;
    case 1: bindVector<Char_t>(b, address); break;
    case 11: bindVector<UChar_t>(b, address); break;
    case 2: bindVector<Short_t>(b, address); break;
    case 12: bindVector<UShort_t>(b, address); break;
    case 3: bindVector<Int_t>(b, address); break;
    case 13: bindVector<UInt_t>(b, address); break;
    case 16: bindVector<Long64_t>(b, address); break;
    case 17: bindVector<ULong64_t>(b, address); break;
    case 5: bindVector<Float_t>(b, address); break;
    default: bindVector<Double_t>(b, address); break;
    }
}

} // namespace

Int_t TTree::SetAddressOfType(const char *name, void *address, const rootlite::AddressType &type,
                              TBranch **ptr) {
    Int_t status = type.isVoid ? kVoidPtr : kMatch;
    TBranch *b = CheckedBranch(name, type, status, ptr);
    if (!b) return status;
    if (type.isVoid) {
        if (const auto *be = dynamic_cast<const TBranchElement *>(b); be && address)
            bindByClass(b, be->GetClassName(), address);
        else
            b->SetAddress(address);
    } else if (type.pointerToPointer) {
        void *&object = *static_cast<void **>(address);
        if (!object && type.make) object = type.make();
        b->SetAddress(object);
        if (type.access.resize) b->SetVectorAccess(type.access);
    } else {
        b->SetAddress(address);
    }
    return status;
}

Long64_t TTree::LoadTree(Long64_t entry) {
    return entry < 0 || entry >= fEntries ? -2 : entry;
}

Int_t TTree::GetEntry(Long64_t entry, Int_t getall) {
    // An entry outside the tree is not an error: it gives 0 bytes, just as a tree with no
    // addresses set does.
    if (entry < 0 || entry >= fEntries) return 0;
    if (!fReadMode) {
        Error("TTree::GetEntry", "tree %s is being written; read it back from its file", GetName());
        return -1;
    }
    Int_t nbytes = 0;
    // Branches are read in list order, and a variable-length leaf takes its count from the
    // caller's variable. A counter in another branch therefore has to come earlier in the list.
    // The first failure ends the loop, with the variables of earlier branches already overwritten.
    for (Int_t i = 0; i < fBranches.GetEntriesFast(); ++i) {
        const Int_t n = static_cast<TBranch *>(fBranches.UncheckedAt(i))->GetEntry(entry, getall);
        if (n < 0) return -1;
        nbytes += n;
    }
    return nbytes;
}

bool TBranch::LoadBasket(Long64_t entry) {
    if (entry >= fReadFirst && entry < fReadEnd) return true;
    // Nothing is loaded until this basket is (a failure below must not leave the last one's
    // entries in place with its offsets gone).
    fReadFirst = fReadEnd = 0;
    if (fAppendFrom >= 0 && entry >= fAppendFrom) {
        Error("TBranch::GetEntry", "entry %lld of branch %s was filled after the tree was read; "
              "it reads back once the file is closed and opened again",
              static_cast<long long>(entry), GetName());
        return false;
    }
    // fBasketEntry rises, so the basket is found by bisection; tables that do not rise (a
    // damaged file) are searched entry by entry.
    const Int_t baskets = std::min<Int_t>(fWriteBasket, static_cast<Int_t>(fBasketEntry.size()) - 1);
    Int_t basket = -1;
    if (baskets > 0) {
        const auto end = fBasketEntry.begin() + baskets;
        const Int_t i = static_cast<Int_t>(std::upper_bound(fBasketEntry.begin(), end, entry) -
                                           fBasketEntry.begin()) - 1;
        if (i >= 0 && entry >= fBasketEntry[i] && entry < fBasketEntry[i + 1]) basket = i;
        else
            for (Int_t j = 0; j < baskets; ++j)
                if (entry >= fBasketEntry[j] && entry < fBasketEntry[j + 1]) basket = j;
    }
    TFile *file = fTree ? fTree->GetCurrentFile() : nullptr;
    const rootlite::FileReader *reader = file ? file->GetReader() : nullptr;
    if (basket < 0 || basket >= static_cast<Int_t>(fBasketSeek.size()) ||
        basket >= static_cast<Int_t>(fBasketBytes.size()) || !reader || fBasketSeek[basket] <= 0) {
        Error("TBranch::GetEntry", "entry %lld of branch %s is in no basket of the file",
              static_cast<long long>(entry), GetName());
        return false;
    }
    // Key, basket header and payload in one read: the branch records the basket's length.
    rootlite::KeyHeader key;
    std::string error;
    if (!reader->ReadRecord(fBasketSeek[basket], fBasketBytes[basket], key, fReadRaw, fReadBasket,
                            error)) {
        Error("TBranch::GetEntry", "basket %d of branch %s: %s", basket, GetName(), error.c_str());
        return false;
    }
    if (key.headerLen + rootlite::BasketHeader::kLength > static_cast<size_t>(key.keylen)) {
        Error("TBranch::GetEntry", "basket %d of branch %s: key header damaged", basket, GetName());
        return false;
    }
    rootlite::RBuffer hb(fReadRaw.data() + key.headerLen, rootlite::BasketHeader::kLength);
    rootlite::BasketHeader h;
    h.Read(hb);
    const Int_t nevbufsize = h.nevbufsize;
    const Int_t nevbuf = h.nevbuf;
    const Int_t last = h.last;
    fReadKeylen = key.keylen;
    fReadNevBufSize = nevbufsize;
    fReadOffsets.clear();
    const Long64_t dataEnd = static_cast<Long64_t>(last) - key.keylen;
    if (nevbuf < 0 || dataEnd < 0 || dataEnd > static_cast<Long64_t>(fReadBasket.size())) {
        Error("TBranch::GetEntry", "basket %d of branch %s is damaged", basket, GetName());
        return false;
    }
    if (fEntryOffsetLen > 0) {
        rootlite::RBuffer t(fReadBasket.data() + dataEnd, fReadBasket.size() - static_cast<size_t>(dataEnd));
        const Int_t n = t.I32();
        for (Int_t i = 0; i < nevbuf && i < n && t.Ok(); ++i)
            fReadOffsets.push_back(t.I32() - key.keylen);
        fReadOffsets.push_back(static_cast<Int_t>(dataEnd));
        if (!t.Ok() || static_cast<Int_t>(fReadOffsets.size()) != nevbuf + 1) {
            Error("TBranch::GetEntry", "basket %d of branch %s: entry offsets damaged", basket, GetName());
            return false;
        }
    } else if (static_cast<Long64_t>(nevbufsize) * nevbuf > dataEnd) {
        Error("TBranch::GetEntry", "basket %d of branch %s is damaged", basket, GetName());
        return false;
    }
    // The branch says which entries the basket holds, the basket how many it has.
    const Long64_t first = fBasketEntry[basket];
    if (entry >= first + nevbuf) {
        Error("TBranch::GetEntry", "basket %d of branch %s holds %d entries, not entry %lld",
              basket, GetName(), nevbuf, static_cast<long long>(entry));
        return false;
    }
    fReadFirst = first;
    fReadEnd = std::min(first + nevbuf, fBasketEntry[basket + 1]);
    return true;
}

Int_t TBranch::GetEntry(Long64_t entry, Int_t) {
    if (!fAddress) return 0;
    if (!fReadMode) {
        Error("TBranch::GetEntry", "branch %s is being written; read it back from its file", GetName());
        return -1;
    }
    if (entry < fReadFirst || entry >= fReadEnd) {
        // An address set on the branch itself skips SetBranchAddress's checks: say what cannot be
        // read before looking for baskets (a split object has none of its own).
        std::string cls;
        int type = 0;
        if (!readableKind(this, cls, type)) {
            cannotRead("TBranch::GetEntry", this, cls);
            return -1;
        }
    }
    if (!LoadBasket(entry)) return -1;
    const Long64_t i = entry - fReadFirst;
    size_t from, to;
    if (fEntryOffsetLen > 0) {
        from = static_cast<size_t>(fReadOffsets[static_cast<size_t>(i)]);
        to = static_cast<size_t>(fReadOffsets[static_cast<size_t>(i) + 1]);
    } else {
        from = static_cast<size_t>(i * fReadNevBufSize);
        to = from + static_cast<size_t>(fReadNevBufSize);
    }
    if (from > to || to > fReadBasket.size()) {
        Error("TBranch::GetEntry", "entry %lld of branch %s lies outside its basket",
              static_cast<long long>(entry), GetName());
        return -1;
    }
    return ReadEntryBytes(fReadBasket.data() + from, to - from);
}

Int_t TBranch::ReadEntryBytes(const uint8_t *p, size_t n) {
    switch (fKind) {
    case rootlite::EntryKind::String: {
        rootlite::RBuffer b(p, n);
        *static_cast<std::string *>(fAddress) = b.String();
        if (b.Ok()) return static_cast<Int_t>(n);
        Error("TBranch::GetEntry", "an entry of branch %s is not a string", GetName());
        return -1;
    }
    case rootlite::EntryKind::Vector: {
        rootlite::RBuffer b(p, n);
        rootlite::CollectionEntry head;
        const bool ok = head.ReadHead(b);
        const Int_t count = head.count;
        const unsigned width = static_cast<unsigned>(widthOf(fVectorType));
        if (!ok || static_cast<size_t>(count) > b.Left() / width) {
            Error("TBranch::GetEntry", "an entry of branch %s is not a %s", GetName(),
                  static_cast<TBranchElement *>(this)->GetClassName());
            return -1;
        }
        if (!fVectorAccess.resize) {
            Error("TBranch::GetEntry", "branch %s holds a %s: give SetBranchAddress the address "
                  "of a pointer to one", GetName(), static_cast<TBranchElement *>(this)->GetClassName());
            return -1;
        }
        void *data = fVectorAccess.resize(fAddress, static_cast<size_t>(count));
        if (count) loadValues(data, p + b.Pos(), static_cast<size_t>(count), width);
        return static_cast<Int_t>(n);
    }
    default:
        break;
    }
    // Leaves one after the other; a variable-length leaf takes its counter's value, read just
    // before in this entry or in the counter's own branch.
    uint8_t *base = static_cast<uint8_t *>(fAddress);
    size_t at = 0;
    for (TObject *o : fLeaves) {
        TLeaf *leaf = static_cast<TLeaf *>(o);
        const int type = leaf->GetDataType();
        if (!type) {
            std::string cls = leaf->ClassName();
            if (const auto *be = dynamic_cast<const TBranchElement *>(this)) cls = be->GetClassName();
            Error("TBranch::GetEntry", "branch %s holds a %s, which rootlite cannot read", GetName(),
                  cls.c_str());
            return -1;
        }
        const unsigned width = static_cast<unsigned>(leaf->GetLenType() > 0 ? leaf->GetLenType() : widthOf(type));
        long long count = leaf->GetLenStatic();
        if (const TLeaf *c = leaf->GetLeafCount()) {
            const TBranch *cb = c->GetBranch();
            const uint8_t *cv = cb && cb->GetAddress()
                                    ? static_cast<const uint8_t *>(cb->GetAddress()) + c->GetAddressOffset()
                                    : nullptr;
            if (cv)
                count *= asInteger(cv, c->GetDataType());
            else if (fLeaves.GetEntries() == 1)
                count = static_cast<long long>((n - at) / width); // the entry's size tells
            else {
                Error("TBranch::GetEntry", "leaf %s of branch %s is counted by %s, which has no "
                      "address to read it into", leaf->GetName(), GetName(), c->GetName());
                return -1;
            }
            // The caller's array holds the counter's largest value, as ROOT sizes it.
            const long long most = static_cast<long long>(leaf->GetLenStatic()) * c->GetMaximum();
            if (count > most) {
                Error("TBranch::GetEntry", "Leaf counter is greater than maximum! leaf: '%s' "
                      "len: %lld max: %lld", leaf->GetName(), count, most);
                return -1;
            }
        }
        if (type == 7) { // a C string: its length, then at most the leaf's length less one
            rootlite::RBuffer b(p + at, n - at);
            std::string s = b.String();
            if (!b.Ok()) {
                Error("TBranch::GetEntry", "an entry of branch %s is shorter than its leaves", GetName());
                return -1;
            }
            if (s.size() + 1 > static_cast<size_t>(std::max(1, leaf->GetLenStatic())))
                s.resize(static_cast<size_t>(std::max(1, leaf->GetLenStatic())) - 1);
            std::memcpy(base + leaf->GetAddressOffset(), s.c_str(), s.size() + 1);
            at += b.Pos();
            continue;
        }
        if (count < 0 || static_cast<size_t>(count) * width > n - at) {
            Error("TBranch::GetEntry", "entry of branch %s is shorter than its leaves", GetName());
            return -1;
        }
        loadValues(base + leaf->GetAddressOffset(), p + at, static_cast<size_t>(count), width);
        at += static_cast<size_t>(count) * width;
    }
    return static_cast<Int_t>(n);
}
