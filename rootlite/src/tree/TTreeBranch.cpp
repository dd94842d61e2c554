// TTree::Branch: branches of leaf lists and of vectors of fundamental types, as ROOT makes
// them, with the leaf types they hold.
//
// A leaf list "n/I:x[3]/F:hits[n]/I" gives one leaf per field. Each leaf takes fLen values
// (the product of its fixed dimensions), times the current value of its counter leaf when the
// first dimension names one. The values lie at the branch's address plus the leaf's fOffset,
// packed in the order of the list; an entry is the leaves' values one after the other,
// big-endian. A branch with a variable-length leaf keeps an entry-offset table.

#include "TBranch.h"
#include "TBranchElement.h"
#include "TClass.h"
#include "TError.h"
#include "TLeaf.h"
#include "TTree.h"
#include "io/Buffer.h"
#include "io/ClassDesc.h"
#include "record/CollectionEntry.h"
#include "tree/Basket.h"
#include "tree/BranchBaskets.h"
#include "tree/Collections.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The leaf for a type letter; null for letters rootlite does not write.
TLeaf *makeLeaf(TBranch *b, char type, const char *name) {
    const char t[2] = {type, 0};
    switch (type) {
    case 'B': case 'b': return new TLeafB(b, name, t);
    case 'S': case 's': return new TLeafS(b, name, t);
    case 'I': case 'i': return new TLeafI(b, name, t);
    case 'L': case 'l': return new TLeafL(b, name, t);
    case 'F': return new TLeafF(b, name, t);
    case 'D': return new TLeafD(b, name, t);
    case 'O': return new TLeafO(b, name, t);
    default: return nullptr;
    }
}

bool isIntegerLeaf(const TLeaf *l) {
    const Int_t t = l->GetDataType();
    return t == 1 || t == 2 || t == 3 || t == 11 || t == 12 || t == 13 || t == 16 || t == 17;
}

struct LeafSpec {
    std::string title, name, counter;
    char type = 'F';
    Int_t len = 1;
};

// Splits a leaf list into its fields; false (with why) when one is malformed.
bool parseLeafList(const std::string &list, std::vector<LeafSpec> &out, std::string &why) {
    char type = 'F';
    size_t at = 0;
    while (at <= list.size()) {
        size_t end = list.find(':', at);
        if (end == std::string::npos) end = list.size();
        std::string field = list.substr(at, end - at);
        LeafSpec s;
        const size_t slash = field.rfind('/');
        if (slash != std::string::npos) {
            if (slash + 2 != field.size()) {
                why = "type of \"" + field + "\"";
                return false;
            }
            type = field[slash + 1];
            field.resize(slash);
        }
        s.type = type;
        s.title = field;
        const size_t bracket = field.find('[');
        s.name = field.substr(0, bracket);
        if (s.name.empty()) {
            why = "a leaf without a name";
            return false;
        }
        for (size_t p = bracket; p != std::string::npos && p < field.size();) {
            const size_t close = field.find(']', p);
            if (field[p] != '[' || close == std::string::npos) {
                why = "dimensions of \"" + field + "\"";
                return false;
            }
            const std::string dim = field.substr(p + 1, close - p - 1);
            char *e = nullptr;
            const long n = std::strtol(dim.c_str(), &e, 10);
            if (!dim.empty() && *e == 0) {
                if (n <= 0 || n > 100000000 / s.len) {
                    why = "dimension " + dim + " of \"" + field + "\"";
                    return false;
                }
                s.len *= static_cast<Int_t>(n);
            } else if (p == bracket && !dim.empty()) {
                s.counter = dim;
            } else {
                why = "dimension \"" + dim + "\" of \"" + field + "\"";
                return false;
            }
            p = close + 1;
        }
        out.push_back(s);
        at = end + 1;
    }
    return !out.empty();
}

// A value's bytes, big-endian, from host order.
void storeValues(uint8_t *out, const void *in, size_t n, unsigned width) {
    if (width == 1)
        std::memcpy(out, in, n);
    else
        rootlite::StoreArray(out, in, n, width);
}

} // namespace

TLeafB::TLeafB(TBranch *parent, const char *name, const char *type) : TLeaf(parent, name, type) {
    fLenType = 1;
    fIsUnsigned = type && *type == 'b';
}
TLeafS::TLeafS(TBranch *parent, const char *name, const char *type) : TLeaf(parent, name, type) {
    fLenType = 2;
    fIsUnsigned = type && *type == 's';
}
TLeafL::TLeafL(TBranch *parent, const char *name, const char *type) : TLeaf(parent, name, type) {
    fLenType = 8;
    fIsUnsigned = type && *type == 'l';
}
TLeafF::TLeafF(TBranch *parent, const char *name, const char *type) : TLeaf(parent, name, type) {
    fLenType = 4;
}
TLeafO::TLeafO(TBranch *parent, const char *name, const char *type) : TLeaf(parent, name, type) {
    fLenType = 1;
}
TLeafC::TLeafC(TBranch *parent, const char *name, const char *type) : TLeaf(parent, name, type) {
    fLenType = 1;
}

TBranch *TTree::Branch(const char *name, void *address, const char *leaflist, Int_t bufsize) {
    const std::string list(leaflist ? leaflist : "");
    std::vector<LeafSpec> specs;
    std::string why;
    if (!name || !*name || !parseLeafList(list, specs, why)) {
        Error("TBranch", "Illegal leaf: %s/%s (%s)", name ? name : "", list.c_str(), why.c_str());
        return nullptr;
    }
    // The historical single-leaf branches keep their own, byte-identical, path.
    if (specs.size() == 1 && specs[0].len == 1 && specs[0].counter.empty() &&
        (specs[0].type == 'I' || specs[0].type == 'D')) {
        const bool isInt = specs[0].type == 'I';
        auto *b = new TBranch(this, name, list.c_str(), address,
                              isInt ? rootlite::EntryKind::Int : rootlite::EntryKind::Double,
                              bufsize, 0);
        if (isInt)
            b->GetListOfLeaves()->Add(new TLeafI(b, specs[0].name.c_str(), "I"));
        else
            b->GetListOfLeaves()->Add(new TLeafD(b, specs[0].name.c_str(), "D"));
        static_cast<TLeaf *>(b->GetListOfLeaves()->At(0))->SetTitle(specs[0].title.c_str());
        return AddBranch(b);
    }
    auto *b = new TBranch(this, name, list.c_str(), address, rootlite::EntryKind::LeafList,
                          bufsize, 0);
    Int_t offset = 0;
    bool variable = false;
    for (const LeafSpec &s : specs) {
        TLeaf *leaf = makeLeaf(b, s.type, s.name.c_str());
        if (!leaf) {
            Error("TBranch", "Illegal leaf: %s/%s (leaf type /%c is not supported)", name,
                  list.c_str(), s.type);
            delete b;
            return nullptr;
        }
        leaf->SetTitle(s.title.c_str());
        leaf->fLen = s.len;
        if (!s.counter.empty()) {
            TLeaf *count = nullptr;
            for (TObject *o : *b->GetListOfLeaves())
                if (std::strcmp(o->GetName(), s.counter.c_str()) == 0) count = static_cast<TLeaf *>(o);
            if (!count) count = GetLeaf(s.counter.c_str());
            if (!count || !isIntegerLeaf(count) || count->GetLenStatic() != 1 || count->GetLeafCount()) {
                Error("TBranch", "Illegal leaf: %s/%s (no integer counter leaf \"%s\" for %s)", name,
                      list.c_str(), s.counter.c_str(), s.name.c_str());
                delete leaf;
                delete b;
                return nullptr;
            }
            count->fIsRange = kTRUE;
            leaf->fLeafCount = count;
            variable = true;
        }
        leaf->fOffset = offset;
        leaf->fAddressOffset = offset;
        offset += leaf->GetLenType() * leaf->GetLenStatic();
        b->GetListOfLeaves()->Add(leaf);
    }
    if (variable) {
        b->fEntryOffsetLen = fDefaultEntryOffsetLen;
        b->fPending->basket->nevbufsize = b->fEntryOffsetLen;
    }
    fBranches.Add(b);
    for (TObject *l : *b->GetListOfLeaves()) fLeaves.Add(l);
    return b;
}

TLeaf *TTree::GetLeaf(const char *name) const {
    if (!name) return nullptr;
    for (Int_t i = 0; i < fLeaves.GetEntriesFast(); ++i) {
        TObject *l = fLeaves.UncheckedAt(i);
        if (l && std::strcmp(l->GetName(), name) == 0) return static_cast<TLeaf *>(l);
    }
    return nullptr;
}

TBranch *TTree::BranchVector(const char *name, void *address, int elementType,
                             const rootlite::VectorAccess &access, Int_t bufsize,
                             Int_t splitlevel) {
    auto *b = new TBranchElement(this, name, address, rootlite::EntryKind::Vector, bufsize,
                                 splitlevel, elementType);
    b->SetVectorAccess(access);
    return AddBranch(b);
}

// The values of a counter leaf, as the entry will hold them.
static long long counterValue(const TLeaf *count, const void *branchAddress) {
    const uint8_t *p = static_cast<const uint8_t *>(branchAddress) + count->GetAddressOffset();
    switch (count->GetDataType()) {
    case 1: return *reinterpret_cast<const int8_t *>(p);
    case 11: return *p;
    case 2: return *reinterpret_cast<const int16_t *>(p);
    case 12: return *reinterpret_cast<const uint16_t *>(p);
    case 3: return *reinterpret_cast<const int32_t *>(p);
    case 13: return *reinterpret_cast<const uint32_t *>(p);
    case 16: return *reinterpret_cast<const int64_t *>(p);
    default: return static_cast<long long>(*reinterpret_cast<const uint64_t *>(p));
    }
}

void TBranch::SerialiseLeaves() {
    rootlite::ByteBuf &out = fPending->basket->data;
    const uint8_t *base = static_cast<const uint8_t *>(FillAddress());
    for (TObject *o : fLeaves) {
        TLeaf *leaf = static_cast<TLeaf *>(o);
        long long n = leaf->GetLenStatic();
        if (const TLeaf *count = leaf->GetLeafCount()) {
            TBranch *owner = count->GetBranch();
            const long long c = counterValue(count, owner ? owner->FillAddress() : base);
            n *= c < 0 ? 0 : c;
        }
        if (leaf->IsRange()) leaf->UpdateMaximum(counterValue(leaf, base));
        const unsigned width = static_cast<unsigned>(leaf->GetLenType());
        if (n > 0)
            storeValues(out.grow(static_cast<size_t>(n) * width), base + leaf->GetAddressOffset(),
                        static_cast<size_t>(n), width);
    }
}

void TBranch::SerialiseVector() {
    // A collection in an entry (record/CollectionEntry.h).
    using rootlite::CollectionEntry;
    const unsigned width = static_cast<unsigned>(rootlite::BasicWidth(fVectorType));
    const void *data = nullptr;
    const size_t n = fVectorAccess.get ? fVectorAccess.get(fAddress, &data) : 0;
    const size_t bytes = n * width;
    rootlite::ByteBuf &out = fPending->basket->data;
    uint8_t *p = CollectionEntry::WriteHead(out.grow(CollectionEntry::kHeadLength + bytes), n, bytes);
    if (n) storeValues(p, data, n, width);
}
