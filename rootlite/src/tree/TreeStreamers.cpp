// Descriptions of the tree classes, in ROOT's streaming order, and the classes that only
// appear in the StreamerInfo of tree files.

#include "TBranch.h"
#include "TBranchElement.h"
#include "TDirectoryFile.h"
#include "TLeaf.h"
#include "TTree.h"
#include "store/Record.h"
#include "base/ClassBuilder.h"
#include "tree/Basket.h"
#include "tree/BranchBaskets.h"
#include "tree/Collections.h"

#include <algorithm>

namespace rootlite {

namespace {

// Describes a class that is only ever named inside TBranchRef's description, so that a reader can
// decode its fields. The function-local static builds the descriptor on the first call, and later
// calls return the same pointer. The elements stand in streamed order, with the TObject base
// first.
TClass *refTableClass() {
    static TClass *const cl = InfoOnlyClass(
        "TRefTable", "Table of referenced objects during an I/O operation", versions::TRefTable,
        {BaseElement(&TObject::Class),
         BasicElement("fSize", "dummy for backward compatibility", kInt, "int", 4),
         PointerElement("fParents",
                        "array of Parent objects  (eg TTree branch) holding the referenced objects",
                        "TObjArray*", &TObjArray::Class),
         PointerElement("fOwner", "Object owning this TRefTable", "TObject*", &TObject::Class),
         STLElement("fProcessGUIDs", "UUIDs of TProcessIDs used in fParentIDs", "vector<string>",
                    24, 1, 61)});
    return cl;
}

// Reached only through TTree's fBranchRef element. It passes refTableClass as a function instead
// of calling it, so asking for this descriptor does not by itself build the TRefTable one here.
TClass *branchRefClass() {
    static TClass *const cl = InfoOnlyClass(
        "TBranchRef", "to support referenced objects on other branches", versions::TBranchRef,
        {BaseElement(&TBranch::Class),
         PointerElement("fRefTable", "pointer to the TRefTable", "TRefTable*", &refTableClass)});
    return cl;
}

// Used by WriteBasketObject to tag each basket stored inside a branch.
TClass *basketClass() {
    // Baskets are described by their own header, never by a StreamerInfo.
    static TClass *const cl = TagOnlyClass("TBasket", "the TBranch buffers", versions::TBasket);
    return cl;
}

// Builds a new descriptor on every call, so callers must keep the result if they want one
// descriptor per type. The single element is named "This" and stands for the whole collection. For
// elementType "Double_t" its title becomes "<Double_t> Used to call the proper TStreamerInfo
// case".
TClass *vectorClass(const char *name, const char *elementType, int ctype) {
    const std::string title =
        std::string("<") + elementType + "> Used to call the proper TStreamerInfo case";
    return InfoOnlyClass(name, "", versions::STLCollection,
                         {STLElement("This", title.c_str(), name, 0, 1, ctype)}, true);
}

} // namespace

// The one descriptor for vector<double>. VectorClass hands out this same pointer, so comparing
// descriptors by address works whichever function was called.
TClass *VectorDoubleClass() {
    static TClass *const cl = vectorClass("vector<double>", "Double_t", kDouble);
    return cl;
}

// Plays the same part for unsigned short: one shared descriptor, also returned by
// VectorClass(kUShort).
TClass *VectorUShortClass() {
    static TClass *const cl = vectorClass("vector<unsigned short>", "UShort_t", kUShort);
    return cl;
}

// Returns the size in bytes of one value of a basic type code. The default covers the 64-bit types
// such as kDouble, kLong64 and kULong64, but it also answers 8 for any code not listed, so a new
// narrower type needs its own case.
int BasicWidth(int type) {
    switch (type) {
    case kChar: case kUChar: case kBool: return 1;
    case kShort: case kUShort: return 2;
    case kInt: case kUInt: case kFloat: return 4;
    default: return 8;
    }
}

// Maps a basic type code to the descriptor of the vector holding that type, building each at most
// once and keeping it for the life of the program.
TClass *VectorClass(int elementType) {
    struct Known {
        int type;
        const char *name, *element;
    };
    // The name is the collection's class name and the element is the ROOT typedef that goes into
    // the title. The position of a row is also its index in the made cache, so both arrays must
    // keep the same length and order.
    static const Known kKnown[] = {
        {kChar, "vector<char>", "Char_t"},       {kUChar, "vector<unsigned char>", "UChar_t"},
        {kShort, "vector<short>", "Short_t"},    {kUShort, "vector<unsigned short>", "UShort_t"},
        {kInt, "vector<int>", "Int_t"},          {kUInt, "vector<unsigned int>", "UInt_t"},
        {kLong64, "vector<Long64_t>", "Long64_t"}, {kULong64, "vector<ULong64_t>", "ULong64_t"},
        {kFloat, "vector<float>", "Float_t"},    {kDouble, "vector<double>", "Double_t"},
    };
    // These two types have descriptors of their own, so they are delegated before the cache is
    // looked at. Building them again below would give two descriptors for one class.
    if (elementType == kDouble) return VectorDoubleClass();
    if (elementType == kUShort) return VectorUShortClass();
    // Slots start null and are filled on first request. For kInt, the fifth row, the descriptor
    // lands in made[4] and is returned from there on later calls.
    static TClass *made[sizeof kKnown / sizeof kKnown[0]] = {};
    for (size_t i = 0; i < sizeof kKnown / sizeof kKnown[0]; ++i)
        if (kKnown[i].type == elementType) {
            if (!made[i]) made[i] = vectorClass(kKnown[i].name, kKnown[i].element, elementType);
            return made[i];
        }
    // A code with no row in the table, kBool for instance, falls back to the vector<double>
    // descriptor, so the result is not null for want of a match.
    return VectorDoubleClass();
}

// Each Describe specialization supplies a class name, title, version and a Build that lists the
// bases and members. The order of the calls in Build fixes the layout on file, so moving, adding
// or dropping a call changes what is written and must go with the class version.
template <> struct Describe<TLeaf> {
    static constexpr const char *kName = "TLeaf", *kTitle = "Leaf: description of a Branch data type";
    static constexpr Version_t kVersion = versions::TLeaf;
    static void Build(ClassBuilder<TLeaf> &c) {
        c.Base<TNamed>();
        // No type is given by hand: only the member pointer, name and title are passed, so the
        // type follows the field's declaration. Changing a field's type in the header therefore
        // changes the streamed format too.
        c.Member<&TLeaf::fLen>("fLen", "Number of fixed length elements");
        c.Member<&TLeaf::fLenType>("fLenType", "Number of bytes for this data type");
        c.Member<&TLeaf::fOffset>("fOffset", "Offset in ClonesArray object (if one)");
        c.Member<&TLeaf::fIsRange>("fIsRange", "(=kTRUE if leaf has a range, kFALSE otherwise)");
        c.Member<&TLeaf::fIsUnsigned>("fIsUnsigned", "(=kTRUE if unsigned, kFALSE otherwise)");
        // Streamed as a pointer to another leaf, so the type name has to be spelled out here. The
        // counter leaf belongs to its own branch, and this link must not be used to delete it.
        c.Pointer<&TLeaf::fLeafCount>(
            "fLeafCount", "TLeaf*",
            "Pointer to Leaf count if variable length (we do not own the counter)");
    }
};

// The typed leaves that follow share one shape: the TLeaf part first, then fMinimum and fMaximum.
// They differ in how the leaf class declares those two limits, which is why each needs its own
// description.
template <> struct Describe<TLeafI> {
    static constexpr const char *kName = "TLeafI", *kTitle = "A TLeaf for an Integer data type.";
    static constexpr Version_t kVersion = versions::TLeafI;
    static void Build(ClassBuilder<TLeafI> &c) {
        c.Base<TLeaf>();
        c.Member<&TLeafI::fMinimum>("fMinimum", "Minimum value if leaf range is specified");
        c.Member<&TLeafI::fMaximum>("fMaximum", "Maximum value if leaf range is specified");
    }
};

template <> struct Describe<TLeafD> {
    static constexpr const char *kName = "TLeafD", *kTitle = "A TLeaf for a 64 bit floating point data type.";
    static constexpr Version_t kVersion = versions::TLeafD;
    static void Build(ClassBuilder<TLeafD> &c) {
        c.Base<TLeaf>();
        c.Member<&TLeafD::fMinimum>("fMinimum", "Minimum value if leaf range is specified");
        c.Member<&TLeafD::fMaximum>("fMaximum", "Maximum value if leaf range is specified");
    }
};

template <> struct Describe<TLeafB> {
    static constexpr const char *kName = "TLeafB", *kTitle = "A TLeaf for an 8 bit Integer data type.";
    static constexpr Version_t kVersion = versions::TLeafB;
    static void Build(ClassBuilder<TLeafB> &c) {
        c.Base<TLeaf>();
        c.Member<&TLeafB::fMinimum>("fMinimum", "Minimum value if leaf range is specified");
        c.Member<&TLeafB::fMaximum>("fMaximum", "Maximum value if leaf range is specified");
    }
};

template <> struct Describe<TLeafS> {
    static constexpr const char *kName = "TLeafS", *kTitle = "A TLeaf for a 16 bit Integer data type.";
    static constexpr Version_t kVersion = versions::TLeafS;
    static void Build(ClassBuilder<TLeafS> &c) {
        c.Base<TLeaf>();
        c.Member<&TLeafS::fMinimum>("fMinimum", "Minimum value if leaf range is specified");
        c.Member<&TLeafS::fMaximum>("fMaximum", "Maximum value if leaf range is specified");
    }
};

template <> struct Describe<TLeafL> {
    static constexpr const char *kName = "TLeafL", *kTitle = "A TLeaf for a 64 bit Integer data type.";
    static constexpr Version_t kVersion = versions::TLeafL;
    static void Build(ClassBuilder<TLeafL> &c) {
        c.Base<TLeaf>();
        c.Member<&TLeafL::fMinimum>("fMinimum", "Minimum value if leaf range is specified");
        c.Member<&TLeafL::fMaximum>("fMaximum", "Maximum value if leaf range is specified");
    }
};

template <> struct Describe<TLeafF> {
    static constexpr const char *kName = "TLeafF", *kTitle = "A TLeaf for a 32 bit floating point data type.";
    static constexpr Version_t kVersion = versions::TLeafF;
    static void Build(ClassBuilder<TLeafF> &c) {
        c.Base<TLeaf>();
        c.Member<&TLeafF::fMinimum>("fMinimum", "Minimum value if leaf range is specified");
        c.Member<&TLeafF::fMaximum>("fMaximum", "Maximum value if leaf range is specified");
    }
};

template <> struct Describe<TLeafO> {
    static constexpr const char *kName = "TLeafO", *kTitle = "A TLeaf for a bool data type.";
    static constexpr Version_t kVersion = versions::TLeafO;
    static void Build(ClassBuilder<TLeafO> &c) {
        c.Base<TLeaf>();
        c.Member<&TLeafO::fMinimum>("fMinimum", "Minimum value if leaf range is specified");
        c.Member<&TLeafO::fMaximum>("fMaximum", "Maximum value if leaf range is specified");
    }
};

// The string leaf keeps the same minimum and maximum pair as the numeric leaves, so its record has
// the same layout of base part plus two limits.
template <> struct Describe<TLeafC> {
    static constexpr const char *kName = "TLeafC", *kTitle = "A TLeaf for a variable length string.";
    static constexpr Version_t kVersion = versions::TLeafC;
    static void Build(ClassBuilder<TLeafC> &c) {
        c.Base<TLeaf>();
        c.Member<&TLeafC::fMinimum>("fMinimum", "Minimum value if leaf range is specified");
        c.Member<&TLeafC::fMaximum>("fMaximum", "Maximum value if leaf range is specified");
    }
};

// Leaf of a TBranchElement. In place of a range it stores fID and fType, the two fields that also
// appear, under the same names, in the TBranchElement description.
template <> struct Describe<TLeafElement> {
    static constexpr const char *kName = "TLeafElement", *kTitle = "A TLeaf for a general object derived from TObject.";
    static constexpr Version_t kVersion = versions::TLeafElement;
    static void Build(ClassBuilder<TLeafElement> &c) {
        c.Base<TLeaf>();
        c.Member<&TLeafElement::fID>("fID", "element serial number in fInfo");
        c.Member<&TLeafElement::fType>("fType", "leaf type");
    }
};

template <> struct Describe<TBranch> {
    static constexpr const char *kName = "TBranch", *kTitle = "Branch descriptor";
    static constexpr Version_t kVersion = versions::TBranch;
    // The basket arrays are written max(10, fWriteBasket + 1) long, as ROOT trims them.
    static int MaxBaskets(const TBranch &b) { return std::max(10, b.fWriteBasket + 1); }

    static void Build(ClassBuilder<TBranch> &c) {
        c.Base<TNamed>();
        c.Base<TAttFill>();
        c.Member<&TBranch::fCompress>("fCompress", "Compression level and algorithm");
        c.Member<&TBranch::fBasketSize>("fBasketSize", "Initial Size of  Basket Buffer");
        c.Member<&TBranch::fEntryOffsetLen>(
            "fEntryOffsetLen", "Initial Length of fEntryOffset table in the basket buffers");
        c.Member<&TBranch::fWriteBasket>("fWriteBasket", "Last basket number written");
        c.Member<&TBranch::fEntryNumber>("fEntryNumber",
                                        "Current entry number (last one filled in this branch)");
        c.Member<&TBranch::fOffset>("fOffset", "Offset of this branch");
        // The number on file comes from MaxBaskets rather than from a stored field. It has to come
        // before fBasketBytes, fBasketEntry and fBasketSeek, because a reader needs the count
        // before it can size them.
        c.ComputedCounter<&MaxBaskets>("fMaxBaskets", "Maximum number of Baskets so far");
        c.Member<&TBranch::fSplitLevel>("fSplitLevel", "Branch split level");
        c.Member<&TBranch::fEntries>("fEntries", "Number of entries");
        c.Member<&TBranch::fFirstEntry>("fFirstEntry", "Number of the first entry in this branch");
        c.Member<&TBranch::fTotBytes>("fTotBytes",
                                     "Total number of bytes in all leaves before compression");
        c.Member<&TBranch::fZipBytes>("fZipBytes",
                                     "Total number of bytes in all leaves after compression");
        c.Object<&TBranch::fBranches>("fBranches", "-> List of Branches of this branch", 64);
        c.Object<&TBranch::fLeaves>("fLeaves", "-> List of leaves of this branch", 64);
        // Described to readers as an ordinary TObjArray, but the bytes come from WriteBaskets,
        // which assembles the array from the branch's pending baskets at the moment of writing.
        c.Add(ObjectElement("fBaskets", "-> List of baskets of this branch", "TObjArray", 64,
                            &TObjArray::Class),
              [](WBuffer &b, const void *o) { WriteBaskets(b, *static_cast<const TBranch *>(o)); });
        // The last argument names the counter element and must match the name given to
        // ComputedCounter above. The template argument must likewise stay the same function, or
        // the announced and written lengths would part.
        c.CountedVector<&TBranch::fBasketBytes, &MaxBaskets>(
            "fBasketBytes", "[fMaxBaskets] Length of baskets on file", "fMaxBaskets");
        c.CountedVector<&TBranch::fBasketEntry, &MaxBaskets>(
            "fBasketEntry", "[fMaxBaskets] Table of first entry in each basket", "fMaxBaskets");
        c.CountedVector<&TBranch::fBasketSeek, &MaxBaskets>(
            "fBasketSeek", "[fMaxBaskets] Addresses of baskets on file", "fMaxBaskets");
        c.Member<&TBranch::fFileName>(
            "fFileName",
            "Name of file where buffers are stored (\"\" if in same file as Tree header)");
    }

    // fBaskets: ROOT writes a slot per basket (fWriteBasket + 1); baskets on file are null,
    // a basket still in memory with entries is written whole (what Print's sizes count).
    static void WriteBaskets(WBuffer &b, const TBranch &br) {
        const WBuffer::Mark m = b.ReserveByteCount();
        WriteCollectionHeader(b, versions::TObjArray, bits::kHeapObject, "");
        const BranchBaskets &pending = *br.fPending;
        // A branch that never had a basket writes an empty array. Otherwise the slots run from 0
        // to fWriteBasket, and pending.basket must be non-null because it is dereferenced below.
        const int slots = pending.hadBasket ? br.fWriteBasket + 1 : 0;
        b.I32(slots);
        b.I32(0);
        // Borrowed pointers, one per slot. Ownership stays with fPending, and a slot left null
        // means that nothing of that basket is written here.
        std::vector<const PendingBasket *> inMemory(static_cast<size_t>(slots), nullptr);
        size_t kept = 0;
        // A zero in fBasketBytes marks a basket not yet on file, and the kept baskets fill those
        // slots in order. With fWriteBasket 3, fBasketBytes {500, 0, 700} and one kept basket,
        // slot 1 gets it while slots 0 and 2 stay null. The kept list must therefore be in
        // ascending basket order.
        for (int i = 0; i < br.fWriteBasket && kept < pending.kept.size(); ++i)
            if (br.fBasketBytes[i] == 0) inMemory[i] = pending.kept[kept++].get();
        // The basket being filled takes the last slot, which the loop above leaves alone. With no
        // entries in it, that slot is written as null.
        if (slots > 0 && pending.basket->nevbuf > 0) inMemory[slots - 1] = pending.basket.get();
        for (int i = 0; i < slots; ++i) {
            if (!inMemory[i]) {
                // A zero tag is how ROOT's object streaming stores a null pointer. The slot must
                // still be written so that later baskets keep their index.
                b.U32(0);
                continue;
            }
            WriteBasketObject(b, br, *inMemory[i], i);
        }
        b.SetByteCount(m);
    }

    // Writes one basket as a tagged object: key header, basket header, optional entry offsets,
    // then the buffer made of key space and data. Readers take these parts in sequence, so the
    // order cannot change.
    static void WriteBasketObject(WBuffer &b, const TBranch &br, const PendingBasket &pb,
                                  int number) {
        const WBuffer::Mark m = b.ReserveByteCount();
        WriteClassTag(b, basketClass());
        const int keylen = BranchBaskets::KeyLength(br);
        // The key part, as an unwritten basket's key holds it.
        const TDirectoryFile *dir =
            br.fTree ? dynamic_cast<const TDirectoryFile *>(br.fTree->GetDirectory()) : nullptr;
        TKey key(br.GetName(), br.fTree ? br.fTree->GetName() : "", "TBasket",
                 static_cast<Short_t>(number), dir ? dir->GetSeekDir() : 0);
        // ROOT treats key versions above 1000 as using 64-bit file positions. The length passed is
        // the room left for entries rather than the bytes filled: a 32000 byte basket with a 70
        // byte key gives 31930.
        KeyRecord::Place(key, static_cast<Version_t>(versions::TKey + 1000),
                         static_cast<Short_t>(keylen), 0, br.fBasketSize - keylen, 0);
        WriteKeyHeader(b, key);
        const bool offsets = br.fEntryOffsetLen != 0;
        // The fourth value is where the data ends, counted from the start of the buffer and so
        // including the key: 70 key bytes and 400 data bytes give 470. The flag tells the reader
        // whether an offset table follows.
        BasketHeader{br.fBasketSize, pb.nevbufsize, pb.nevbuf,
                     static_cast<Int_t>(keylen + pb.data.size()),
                     offsets ? kBasketWithOffsets : kBasketNoOffsets}
            .Write(b);
        // Only variable-size entries carry this table, and an empty one is left out altogether.
        // The count written is nevbuf while the loop writes every offset held, so the two must be
        // equal.
        if (offsets && pb.nevbuf) {
            b.I32(pb.nevbuf);
            for (int32_t off : pb.offsets)
                b.I32(off);
        }
        // Zeros fill the place of the key at the front of the buffer. They keep the number of
        // bytes written equal to the end position given in the header.
        std::vector<uint8_t> keySpace(static_cast<size_t>(keylen), 0);
        b.Bytes(keySpace.data(), keySpace.size());
        b.Bytes(pb.data.data(), pb.data.size());
        b.SetByteCount(m);
    }
};

// Adds to TBranch what a branch of an object or collection needs. All of the TBranch part, baskets
// included, is streamed before the first field listed here.
template <> struct Describe<TBranchElement> {
    static constexpr const char *kName = "TBranchElement", *kTitle = "Branch in case of an object";
    static constexpr Version_t kVersion = versions::TBranchElement;
    static void Build(ClassBuilder<TBranchElement> &c) {
        c.Base<TBranch>();
        c.Member<&TBranchElement::fClassName>("fClassName", "Class name of referenced object");
        c.Member<&TBranchElement::fParentName>("fParentName", "Name of parent class");
        c.Member<&TBranchElement::fClonesName>("fClonesName",
                                               "Name of class in TClonesArray (if any)");
        c.Member<&TBranchElement::fCheckSum>("fCheckSum", "CheckSum of class");
        c.Member<&TBranchElement::fClassVersion>("fClassVersion", "Version number of class");
        c.Member<&TBranchElement::fID>("fID", "element serial number in fInfo");
        c.Member<&TBranchElement::fType>("fType", "branch type");
        c.Member<&TBranchElement::fStreamerType>("fStreamerType", "branch streamer type");
        c.Member<&TBranchElement::fMaximum>("fMaximum",
                                           "Maximum entries for a TClonesArray or variable array");
        // No member is bound, so the value does not come from the object. The class is passed as a
        // function because calling TBranchElement::Class here would re-enter the description being
        // built.
        c.NullPointer("fBranchCount", "pointer to primary branchcount branch", "TBranchElement*",
                      &TBranchElement::Class);
        c.NullPointer("fBranchCount2", "pointer to secondary branchcount branch", "TBranchElement*",
                      &TBranchElement::Class);
        // The collection's own StreamerInfo must travel with the file (not the string's).
        c.AfterWrite([](WBuffer &b, const void *o) {
            const TBranchElement &be = *static_cast<const TBranchElement *>(o);
            // The double and unsigned short vectors have entry kinds of their own, and other
            // vectors are told apart by fVectorType: kind Vector with kFloat selects
            // vector<float>. Any other kind leaves cl null and adds nothing.
            const TClass *cl = be.fKind == EntryKind::VectorDouble   ? VectorDoubleClass()
                               : be.fKind == EntryKind::VectorUShort ? VectorUShortClass()
                               : be.fKind == EntryKind::Vector       ? VectorClass(be.fVectorType)
                                                                     : nullptr;
            if (!cl) return;
            b.TagClass(cl);
            b.NoteInfo(WBuffer::InfoStep::Forced, cl);
        });
    }
};

// The branches and leaves are streamed as part of the tree, so writing a TTree also runs the
// TBranch and leaf descriptions above, including any baskets still in memory.
template <> struct Describe<TTree> {
    static constexpr const char *kName = "TTree", *kTitle = "Tree descriptor (the main ROOT I/O class)";
    static constexpr Version_t kVersion = versions::TTree;
    static void Build(ClassBuilder<TTree> &c) {
        c.Base<TNamed>();
        c.Base<TAttLine>();
        c.Base<TAttFill>();
        c.Base<TAttMarker>();
        c.Member<&TTree::fEntries>("fEntries", "Number of entries");
        c.Member<&TTree::fTotBytes>("fTotBytes",
                                   "Total number of bytes in all branches before compression");
        c.Member<&TTree::fZipBytes>("fZipBytes",
                                   "Total number of bytes in all branches after compression");
        c.Member<&TTree::fSavedBytes>("fSavedBytes", "Number of autosaved bytes");
        c.Member<&TTree::fFlushedBytes>("fFlushedBytes", "Number of auto-flushed bytes");
        c.Member<&TTree::fWeight>("fWeight", "Tree weight (see TTree::SetWeight)");
        c.Member<&TTree::fTimerInterval>("fTimerInterval", "Timer interval in milliseconds");
        c.Member<&TTree::fScanField>("fScanField", "Number of runs before prompting in Scan");
        c.Member<&TTree::fUpdate>("fUpdate", "Update frequency for EntryLoop");
        c.Member<&TTree::fDefaultEntryOffsetLen>(
            "fDefaultEntryOffsetLen", "Initial Length of fEntryOffset table in the basket buffers");
        // Unlike fMaxBaskets this counter is a real member. It must precede fClusterRangeEnd and
        // fClusterSize, which both take their length from it.
        c.Counter<&TTree::fNClusterRange>(
            "fNClusterRange",
            "Number of Cluster range in addition to the one defined by 'AutoFlush'");
        c.Member<&TTree::fMaxEntries>("fMaxEntries",
                                     "Maximum number of entries in case of circular buffers");
        c.Member<&TTree::fMaxEntryLoop>("fMaxEntryLoop", "Maximum number of entries to process");
        c.Member<&TTree::fMaxVirtualSize>("fMaxVirtualSize",
                                         "Maximum total size of buffers kept in memory");
        c.Member<&TTree::fAutoSave>("fAutoSave", "Autosave tree when fAutoSave entries written or "
                                                "-fAutoSave (compressed) bytes produced");
        c.Member<&TTree::fAutoFlush>("fAutoFlush", "Auto-flush tree when fAutoFlush entries written "
                                                  "or -fAutoFlush (compressed) bytes produced");
        c.Member<&TTree::fEstimate>("fEstimate", "Number of entries to estimate histogram limits");
        c.CountedArray<&TTree::fClusterRangeEnd, &TTree::fNClusterRange>(
            "fClusterRangeEnd", "[fNClusterRange] Last entry of a cluster range.",
            "fNClusterRange");
        c.CountedArray<&TTree::fClusterSize, &TTree::fNClusterRange>(
            "fClusterSize", "[fNClusterRange] Number of entries in each cluster for a given range.",
            "fNClusterRange");
        c.Object<&TTree::fBranches>("fBranches", "List of Branches", 64);
        c.Object<&TTree::fLeaves>("fLeaves", "Direct pointers to individual branch leaves", 64);
        c.NullPointer("fAliases", "List of aliases for expressions based on the tree branches.",
                      "TList*", &TList::Class);
        c.EmptyArray<TArrayD>("fIndexValues", "Sorted index values");
        c.EmptyArray<TArrayI>("fIndex", "Index of sorted values");
        // No description function is given for this class, so unlike the neighbouring null
        // pointers it names a type without supplying a descriptor.
        c.NullPointer("fTreeIndex", "Pointer to the tree Index (if any)", "TVirtualIndex*",
                      nullptr);
        c.NullPointer("fFriends", "pointer to list of friend elements", "TList*", &TList::Class);
        c.NullPointer("fUserInfo", "pointer to a list of user objects associated to this Tree",
                      "TList*", &TList::Class);
        // The pointer itself carries no object, but its element leads to the TBranchRef
        // description and from there to TRefTable.
        c.NullPointer("fBranchRef", "Branch supporting the TRefTable (if any)", "TBranchRef*",
                      &branchRefClass);
        // Runs once the members have been read, and hands the result of AfterReadFromFile back to
        // the reader.
        c.AfterRead([](ReadContext &, void *o) {
            return static_cast<TTree *>(o)->AfterReadFromFile();
        });
        // Lets code that knows only TObject attach a tree to a directory. The cast relies on this
        // hook being called with TTree objects only.
        c.DirectoryAutoAdd([](TObject *o, TDirectory *dir) { static_cast<TTree *>(o)->SetDirectory(dir); });
        // In ROOT's rule syntax "[-16]" means every version up to 16. Such a tree gets 1000 for a
        // field its record does not supply.
        c.ReadRule("type=read sourceClass=\"TTree\" targetClass=\"TTree\" version=\"[-16]\" "
                   "source=\"\" target=\"fDefaultEntryOffsetLen\" "
                   "code=\"{ fDefaultEntryOffsetLen = 1000; }\" ");
        // Covers versions up to 18, so a version 12 tree gets both rules and a version 17 tree
        // only this one. Zero ranges match cluster arrays that are absent from those records.
        c.ReadRule("type=read sourceClass=\"TTree\" targetClass=\"TTree\" version=\"[-18]\" "
                   "source=\"\" target=\"fNClusterRange\" code=\"{ fNClusterRange = 0; }\" ");
    }
};

} // namespace rootlite

using rootlite::DescribedClass;

// The Class functions are defined after the Describe specializations because C++ requires an
// explicit specialization to be declared before the first use that would instantiate the template.
TClass *TLeaf::Class() {
    return DescribedClass<TLeaf>();
}
TClass *TLeafI::Class() {
    return DescribedClass<TLeafI>();
}
TClass *TLeafD::Class() {
    return DescribedClass<TLeafD>();
}
TClass *TLeafB::Class() {
    return DescribedClass<TLeafB>();
}
TClass *TLeafS::Class() {
    return DescribedClass<TLeafS>();
}
TClass *TLeafL::Class() {
    return DescribedClass<TLeafL>();
}
TClass *TLeafF::Class() {
    return DescribedClass<TLeafF>();
}
TClass *TLeafO::Class() {
    return DescribedClass<TLeafO>();
}
TClass *TLeafC::Class() {
    return DescribedClass<TLeafC>();
}
TClass *TLeafElement::Class() {
    return DescribedClass<TLeafElement>();
}
TClass *TBranch::Class() {
    return DescribedClass<TBranch>();
}
TClass *TBranchElement::Class() {
    return DescribedClass<TBranchElement>();
}
TClass *TTree::Class() {
    return DescribedClass<TTree>();
}

// Classes a file may name, and the symbol that keeps them in every program (CMakeLists.txt).
extern "C" const char rootlite_tree_classes = 0;
// These objects do their work in their constructors, during static initialization. A newly
// described class that files can name needs a line here as well as a Describe and a Class
// function; the TLeaf base has no such line.
static const rootlite::Registered<TTree> registerTTree;
static const rootlite::Registered<TBranch> registerTBranch;
static const rootlite::Registered<TBranchElement> registerTBranchElement;
static const rootlite::Registered<TLeafI> registerTLeafI;
static const rootlite::Registered<TLeafD> registerTLeafD;
static const rootlite::Registered<TLeafElement> registerTLeafElement;
static const rootlite::Registered<TLeafB> registerTLeafB;
static const rootlite::Registered<TLeafS> registerTLeafS;
static const rootlite::Registered<TLeafL> registerTLeafL;
static const rootlite::Registered<TLeafF> registerTLeafF;
static const rootlite::Registered<TLeafO> registerTLeafO;
static const rootlite::Registered<TLeafC> registerTLeafC;
