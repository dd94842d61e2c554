// Descriptions of the tree classes, in ROOT's streaming order, and the classes that only
// appear in the StreamerInfo of tree files.

#include "TBranch.h"
#include "TBranchElement.h"
#include "TDirectoryFile.h"
#include "TLeaf.h"
#include "TTree.h"
#include "file/Record.h"
#include "io/ClassDesc.h"
#include "io/ClassVersions.h"
#include "tree/Basket.h"

#include <algorithm>

namespace rootlite {

namespace {

TClass *infoClass(const char *name, const char *title, Version_t version,
                  std::vector<Element> els) {
    auto *d = new ClassDesc;
    d->elements = std::move(els);
    return ClassDesc::Make(name, title, version, d);
}

TClass *refTableClass() {
    static TClass *cl = infoClass(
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

TClass *branchRefClass() {
    static TClass *cl = infoClass(
        "TBranchRef", "to support referenced objects on other branches", versions::TBranchRef,
        {BaseElement(&TBranch::Class),
         PointerElement("fRefTable", "pointer to the TRefTable", "TRefTable*", &refTableClass)});
    return cl;
}

TClass *basketClass() {
    static TClass *cl = [] {
        auto *d = new ClassDesc;
        d->writesInfo = false; // baskets are described by their own header, never by a StreamerInfo
        return ClassDesc::Make("TBasket", "the TBranch buffers", versions::TBasket, d);
    }();
    return cl;
}

TClass *vectorClass(const char *name, const char *elementType, int ctype) {
    auto *d = new ClassDesc;
    d->stl = true;
    d->elements.push_back(STLElement(
        "This",
        (std::string("<") + elementType + "> Used to call the proper TStreamerInfo case").c_str(),
        name, 0, 1, ctype));
    return ClassDesc::Make(name, "", versions::STLCollection, d);
}

} // namespace

TClass *VectorDoubleClass() {
    static TClass *cl = vectorClass("vector<double>", "Double_t", kDouble);
    return cl;
}

TClass *VectorUShortClass() {
    static TClass *cl = vectorClass("vector<unsigned short>", "UShort_t", kUShort);
    return cl;
}

template <> struct Describe<TLeaf> {
    static void Build(ClassBuilder<TLeaf> &c) {
        c.Base<TNamed>();
        c.Basic<&TLeaf::fLen>("fLen", "Number of fixed length elements");
        c.Basic<&TLeaf::fLenType>("fLenType", "Number of bytes for this data type");
        c.Basic<&TLeaf::fOffset>("fOffset", "Offset in ClonesArray object (if one)");
        c.Basic<&TLeaf::fIsRange>("fIsRange", "(=kTRUE if leaf has a range, kFALSE otherwise)");
        c.Basic<&TLeaf::fIsUnsigned>("fIsUnsigned", "(=kTRUE if unsigned, kFALSE otherwise)");
        c.Pointer<&TLeaf::fLeafCount>(
            "fLeafCount", "TLeaf*",
            "Pointer to Leaf count if variable length (we do not own the counter)");
    }
};

template <> struct Describe<TLeafI> {
    static void Build(ClassBuilder<TLeafI> &c) {
        c.Base<TLeaf>();
        c.Basic<&TLeafI::fMinimum>("fMinimum", "Minimum value if leaf range is specified");
        c.Basic<&TLeafI::fMaximum>("fMaximum", "Maximum value if leaf range is specified");
    }
};

template <> struct Describe<TLeafD> {
    static void Build(ClassBuilder<TLeafD> &c) {
        c.Base<TLeaf>();
        c.Basic<&TLeafD::fMinimum>("fMinimum", "Minimum value if leaf range is specified");
        c.Basic<&TLeafD::fMaximum>("fMaximum", "Maximum value if leaf range is specified");
    }
};

template <> struct Describe<TLeafElement> {
    static void Build(ClassBuilder<TLeafElement> &c) {
        c.Base<TLeaf>();
        c.Basic<&TLeafElement::fID>("fID", "element serial number in fInfo");
        c.Basic<&TLeafElement::fType>("fType", "leaf type");
    }
};

template <> struct Describe<TBranch> {
    // The basket arrays are written max(10, fWriteBasket + 1) long, as ROOT trims them.
    static int MaxBaskets(const TBranch &b) { return std::max(10, b.fWriteBasket + 1); }

    static void Build(ClassBuilder<TBranch> &c) {
        c.Base<TNamed>();
        c.Base<TAttFill>();
        c.Basic<&TBranch::fCompress>("fCompress", "Compression level and algorithm");
        c.Basic<&TBranch::fBasketSize>("fBasketSize", "Initial Size of  Basket Buffer");
        c.Basic<&TBranch::fEntryOffsetLen>(
            "fEntryOffsetLen", "Initial Length of fEntryOffset table in the basket buffers");
        c.Basic<&TBranch::fWriteBasket>("fWriteBasket", "Last basket number written");
        c.Basic<&TBranch::fEntryNumber>("fEntryNumber",
                                        "Current entry number (last one filled in this branch)");
        c.Basic<&TBranch::fOffset>("fOffset", "Offset of this branch");
        Element maxb =
            BasicElement("fMaxBaskets", "Maximum number of Baskets so far", kCounter, "int", 4);
        maxb.write = [](WBuffer &b, const void *o) {
            b.I32(MaxBaskets(*static_cast<const TBranch *>(o)));
        };
        c.Add(maxb);
        c.Basic<&TBranch::fSplitLevel>("fSplitLevel", "Branch split level");
        c.Basic<&TBranch::fEntries>("fEntries", "Number of entries");
        c.Basic<&TBranch::fFirstEntry>("fFirstEntry", "Number of the first entry in this branch");
        c.Basic<&TBranch::fTotBytes>("fTotBytes",
                                     "Total number of bytes in all leaves before compression");
        c.Basic<&TBranch::fZipBytes>("fZipBytes",
                                     "Total number of bytes in all leaves after compression");
        c.Object<&TBranch::fBranches>("fBranches", "-> List of Branches of this branch", 64);
        c.Object<&TBranch::fLeaves>("fLeaves", "-> List of leaves of this branch", 64);
        Element baskets = ObjectElement("fBaskets", "-> List of baskets of this branch",
                                        "TObjArray", 64, &TObjArray::Class);
        baskets.write = [](WBuffer &b, const void *o) {
            WriteBaskets(b, *static_cast<const TBranch *>(o));
        };
        c.Add(baskets);
        Element bytes =
            CountedElement("fBasketBytes", "[fMaxBaskets] Length of baskets on file",
                           kOffsetP + kInt, "int*", 4, "fMaxBaskets", "TBranch", versions::TBranch);
        bytes.write = [](WBuffer &b, const void *o) {
            const TBranch &br = *static_cast<const TBranch *>(o);
            b.U8(1);
            for (int i = 0; i < MaxBaskets(br); ++i)
                b.I32(i < static_cast<int>(br.fBasketBytes.size()) ? br.fBasketBytes[i] : 0);
        };
        c.Add(bytes);
        Element entry = CountedElement(
            "fBasketEntry", "[fMaxBaskets] Table of first entry in each basket", kOffsetP + kLong64,
            "Long64_t*", 8, "fMaxBaskets", "TBranch", versions::TBranch);
        entry.write = [](WBuffer &b, const void *o) {
            const TBranch &br = *static_cast<const TBranch *>(o);
            b.U8(1);
            for (int i = 0; i < MaxBaskets(br); ++i)
                b.I64(i < static_cast<int>(br.fBasketEntry.size()) ? br.fBasketEntry[i] : 0);
        };
        c.Add(entry);
        Element seek = CountedElement("fBasketSeek", "[fMaxBaskets] Addresses of baskets on file",
                                      kOffsetP + kLong64, "Long64_t*", 8, "fMaxBaskets", "TBranch",
                                      versions::TBranch);
        seek.write = [](WBuffer &b, const void *o) {
            const TBranch &br = *static_cast<const TBranch *>(o);
            b.U8(1);
            for (int i = 0; i < MaxBaskets(br); ++i)
                b.I64(i < static_cast<int>(br.fBasketSeek.size()) ? br.fBasketSeek[i] : 0);
        };
        c.Add(seek);
        c.String<&TBranch::fFileName>(
            "fFileName",
            "Name of file where buffers are stored (\"\" if in same file as Tree header)");
    }

    // fBaskets: ROOT writes a slot per basket (fWriteBasket + 1); baskets on file are null,
    // a basket still in memory with entries is written whole (what Print's sizes count).
    static void WriteBaskets(WBuffer &b, const TBranch &br) {
        const WBuffer::Mark m = b.ReserveByteCount();
        b.Version(versions::TObjArray);
        b.Version(versions::TObject);
        b.U32(0);
        b.U32(0x03000000);
        b.String("");
        const int slots = br.fHadBasket ? br.fWriteBasket + 1 : 0;
        b.I32(slots);
        b.I32(0);
        std::vector<const PendingBasket *> inMemory(static_cast<size_t>(slots), nullptr);
        size_t kept = 0;
        for (int i = 0; i < br.fWriteBasket && kept < br.fKept.size(); ++i)
            if (br.fBasketBytes[i] == 0) inMemory[i] = br.fKept[kept++].get();
        if (slots > 0 && br.fBasket->nevbuf > 0) inMemory[slots - 1] = br.fBasket.get();
        for (int i = 0; i < slots; ++i) {
            if (!inMemory[i]) {
                b.U32(0);
                continue;
            }
            WriteBasketObject(b, br, *inMemory[i], i);
        }
        b.SetByteCount(m);
    }

    static void WriteBasketObject(WBuffer &b, const TBranch &br, const PendingBasket &pb,
                                  int number) {
        const WBuffer::Mark m = b.ReserveByteCount();
        WriteClassTag(b, basketClass());
        const int keylen = br.BasketKeyLength();
        // The key part, as an unwritten basket's key holds it.
        b.I32(0);
        b.Version(static_cast<int16_t>(versions::TKey + 1000));
        b.I32(br.fBasketSize - keylen);
        b.U32(0);
        b.I16(static_cast<int16_t>(keylen));
        b.I16(static_cast<int16_t>(number));
        b.I64(0);
        const TDirectoryFile *dir =
            br.fTree ? dynamic_cast<const TDirectoryFile *>(br.fTree->GetDirectory()) : nullptr;
        b.I64(dir ? dir->GetSeekDir() : 0);
        b.String("TBasket");
        b.String(br.GetName());
        b.String(br.fTree ? br.fTree->GetName() : "");
        b.Version(versions::TBasket);
        b.I32(br.fBasketSize);
        b.I32(pb.nevbufsize);
        b.I32(pb.nevbuf);
        b.I32(static_cast<int32_t>(keylen + pb.data.size()));
        const bool offsets = br.fEntryOffsetLen != 0;
        b.U8(offsets ? 11 : 12); // entry offsets present or not, buffer follows
        if (offsets && pb.nevbuf) {
            b.I32(pb.nevbuf);
            for (int32_t off : pb.offsets)
                b.I32(off);
        }
        std::vector<uint8_t> keySpace(static_cast<size_t>(keylen), 0);
        b.Bytes(keySpace.data(), keySpace.size());
        b.Bytes(pb.data.data(), pb.data.size());
        b.SetByteCount(m);
    }
};

template <> struct Describe<TBranchElement> {
    static void Build(ClassBuilder<TBranchElement> &c) {
        c.Base<TBranch>();
        c.String<&TBranchElement::fClassName>("fClassName", "Class name of referenced object");
        c.String<&TBranchElement::fParentName>("fParentName", "Name of parent class");
        c.String<&TBranchElement::fClonesName>("fClonesName",
                                               "Name of class in TClonesArray (if any)");
        c.Basic<&TBranchElement::fCheckSum>("fCheckSum", "CheckSum of class");
        c.Basic<&TBranchElement::fClassVersion>("fClassVersion", "Version number of class");
        c.Basic<&TBranchElement::fID>("fID", "element serial number in fInfo");
        c.Basic<&TBranchElement::fType>("fType", "branch type");
        c.Basic<&TBranchElement::fStreamerType>("fStreamerType", "branch streamer type");
        c.Basic<&TBranchElement::fMaximum>("fMaximum",
                                           "Maximum entries for a TClonesArray or variable array");
        c.NullPointer("fBranchCount", "pointer to primary branchcount branch", "TBranchElement*",
                      &TBranchElement::Class);
        c.NullPointer("fBranchCount2", "pointer to secondary branchcount branch", "TBranchElement*",
                      &TBranchElement::Class);
        // The collection's own StreamerInfo must travel with the file (not the string's).
        c.AfterWrite([](WBuffer &b, const void *o) {
            const TBranchElement &be = *static_cast<const TBranchElement *>(o);
            if (be.fKind == EntryKind::VectorDouble) b.TagClass(VectorDoubleClass());
            if (be.fKind == EntryKind::VectorUShort) b.TagClass(VectorUShortClass());
        });
    }
};

template <> struct Describe<TTree> {
    static void Build(ClassBuilder<TTree> &c) {
        c.Base<TNamed>();
        c.Base<TAttLine>();
        c.Base<TAttFill>();
        c.Base<TAttMarker>();
        c.Basic<&TTree::fEntries>("fEntries", "Number of entries");
        c.Basic<&TTree::fTotBytes>("fTotBytes",
                                   "Total number of bytes in all branches before compression");
        c.Basic<&TTree::fZipBytes>("fZipBytes",
                                   "Total number of bytes in all branches after compression");
        c.Basic<&TTree::fSavedBytes>("fSavedBytes", "Number of autosaved bytes");
        c.Basic<&TTree::fFlushedBytes>("fFlushedBytes", "Number of auto-flushed bytes");
        c.Basic<&TTree::fWeight>("fWeight", "Tree weight (see TTree::SetWeight)");
        c.Basic<&TTree::fTimerInterval>("fTimerInterval", "Timer interval in milliseconds");
        c.Basic<&TTree::fScanField>("fScanField", "Number of runs before prompting in Scan");
        c.Basic<&TTree::fUpdate>("fUpdate", "Update frequency for EntryLoop");
        c.Basic<&TTree::fDefaultEntryOffsetLen>(
            "fDefaultEntryOffsetLen", "Initial Length of fEntryOffset table in the basket buffers");
        c.Counter<&TTree::fNClusterRange>(
            "fNClusterRange",
            "Number of Cluster range in addition to the one defined by 'AutoFlush'");
        c.Basic<&TTree::fMaxEntries>("fMaxEntries",
                                     "Maximum number of entries in case of circular buffers");
        c.Basic<&TTree::fMaxEntryLoop>("fMaxEntryLoop", "Maximum number of entries to process");
        c.Basic<&TTree::fMaxVirtualSize>("fMaxVirtualSize",
                                         "Maximum total size of buffers kept in memory");
        c.Basic<&TTree::fAutoSave>("fAutoSave", "Autosave tree when fAutoSave entries written or "
                                                "-fAutoSave (compressed) bytes produced");
        c.Basic<&TTree::fAutoFlush>("fAutoFlush", "Auto-flush tree when fAutoFlush entries written "
                                                  "or -fAutoFlush (compressed) bytes produced");
        c.Basic<&TTree::fEstimate>("fEstimate", "Number of entries to estimate histogram limits");
        c.BasicPointer<&TTree::fClusterRangeEnd, &TTree::fNClusterRange>(
            "fClusterRangeEnd", "[fNClusterRange] Last entry of a cluster range.",
            "fNClusterRange");
        c.BasicPointer<&TTree::fClusterSize, &TTree::fNClusterRange>(
            "fClusterSize", "[fNClusterRange] Number of entries in each cluster for a given range.",
            "fNClusterRange");
        c.Object<&TTree::fBranches>("fBranches", "List of Branches", 64);
        c.Object<&TTree::fLeaves>("fLeaves", "Direct pointers to individual branch leaves", 64);
        c.NullPointer("fAliases", "List of aliases for expressions based on the tree branches.",
                      "TList*", &TList::Class);
        Element iv = AnyElement("fIndexValues", "Sorted index values", "TArrayD", 24);
        iv.write = [](WBuffer &b, const void *) { b.I32(0); };
        c.Add(iv);
        Element ix = AnyElement("fIndex", "Index of sorted values", "TArrayI", 24);
        ix.write = [](WBuffer &b, const void *) { b.I32(0); };
        c.Add(ix);
        c.NullPointer("fTreeIndex", "Pointer to the tree Index (if any)", "TVirtualIndex*",
                      nullptr);
        c.NullPointer("fFriends", "pointer to list of friend elements", "TList*", &TList::Class);
        c.NullPointer("fUserInfo", "pointer to a list of user objects associated to this Tree",
                      "TList*", &TList::Class);
        c.NullPointer("fBranchRef", "Branch supporting the TRefTable (if any)", "TBranchRef*",
                      &branchRefClass);
    }
};

} // namespace rootlite

using rootlite::DescribedClass;
namespace v = rootlite::versions;

TClass *TLeaf::Class() {
    return DescribedClass<TLeaf>("TLeaf", "Leaf: description of a Branch data type", v::TLeaf);
}
TClass *TLeafI::Class() {
    return DescribedClass<TLeafI>("TLeafI", "A TLeaf for an Integer data type.", v::TLeafI);
}
TClass *TLeafD::Class() {
    return DescribedClass<TLeafD>("TLeafD", "A TLeaf for a 64 bit floating point data type.",
                                  v::TLeafD);
}
TClass *TLeafElement::Class() {
    return DescribedClass<TLeafElement>(
        "TLeafElement", "A TLeaf for a general object derived from TObject.", v::TLeafElement);
}
TClass *TBranch::Class() {
    return DescribedClass<TBranch>("TBranch", "Branch descriptor", v::TBranch);
}
TClass *TBranchElement::Class() {
    return DescribedClass<TBranchElement>("TBranchElement", "Branch in case of an object",
                                          v::TBranchElement);
}
TClass *TTree::Class() {
    return DescribedClass<TTree>("TTree", "Tree descriptor (the main ROOT I/O class)", v::TTree);
}
