// Descriptions of the base classes: TObject, TNamed, TString, the attribute classes and the
// collections.

#include "TAttFill.h"
#include "TAttLine.h"
#include "TAttMarker.h"
#include "TCollection.h"
#include "TNamed.h"
#include "io/ClassDesc.h"
#include "io/ClassVersions.h"

#include <cstring>

namespace rootlite {

namespace {
TClass *infoClass(const char *name, const char *title, Version_t version,
                  std::vector<Element> elements) {
    auto *d = new ClassDesc;
    d->elements = std::move(elements);
    return ClassDesc::Make(name, title, version, d);
}
} // namespace

template <> struct Describe<TObject> {
    static void Build(ClassBuilder<TObject> &c) {
        c.Add(BasicElement("fUniqueID", "object unique identifier", kUInt, "unsigned int", 4));
        c.Add(BasicElement("fBits", "bit field status word", kBits, "unsigned int", 4));
        // ROOT streams TObject by hand: version, fUniqueID, fBits, without a byte count.
        c.Custom([](WBuffer &b, const void *o) {
            const TObject *obj = static_cast<const TObject *>(o);
            b.Version(versions::TObject);
            b.U32(obj->fUniqueID);
            b.U32(obj->fBits & ~static_cast<UInt_t>(TObject::kIsReferenced));
        });
    }
};

template <> struct Describe<TNamed> {
    static void Build(ClassBuilder<TNamed> &c) {
        c.Base<TObject>();
        c.String<&TNamed::fName>("fName", "object identifier");
        c.String<&TNamed::fTitle>("fTitle", "object title");
    }
};

template <> struct Describe<TAttLine> {
    static void Build(ClassBuilder<TAttLine> &c) {
        c.Basic<&TAttLine::fLineColor>("fLineColor", "Line color");
        c.Basic<&TAttLine::fLineStyle>("fLineStyle", "Line style");
        c.Basic<&TAttLine::fLineWidth>("fLineWidth", "Line width");
    }
};

template <> struct Describe<TAttFill> {
    static void Build(ClassBuilder<TAttFill> &c) {
        c.Basic<&TAttFill::fFillColor>("fFillColor", "Fill area color");
        c.Basic<&TAttFill::fFillStyle>("fFillStyle", "Fill area style");
    }
};

template <> struct Describe<TAttMarker> {
    static void Build(ClassBuilder<TAttMarker> &c) {
        c.Basic<&TAttMarker::fMarkerColor>("fMarkerColor", "Marker color");
        c.Basic<&TAttMarker::fMarkerStyle>("fMarkerStyle", "Marker style");
        c.Basic<&TAttMarker::fMarkerSize>("fMarkerSize", "Marker size");
    }
};

template <> struct Describe<TCollection> {
    static void Build(ClassBuilder<TCollection> &c) {
        c.Base<TObject>();
        c.String<&TCollection::fName>("fName", "name of the collection");
        c.Basic<&TCollection::fSize>("fSize", "number of elements in collection");
    }
};

template <> struct Describe<TSeqCollection> {
    static void Build(ClassBuilder<TSeqCollection> &c) {
        c.Base<TCollection>();
        // Streamed by hand, so the record lists no member, but the checksum counts it.
        Element sorted =
            BasicElement("fSorted", "true if collection has been sorted", kBool, "bool", 1);
        sorted.checksumOnly = true;
        c.Add(sorted);
    }
};

// TList's own streamer: the collection header, then each object as a pointer with its option.
template <> struct Describe<TList> {
    static void Build(ClassBuilder<TList> &c) {
        c.Base<TSeqCollection>();
        c.Custom([](WBuffer &b, const void *o) {
            const TList *l = static_cast<const TList *>(o);
            b.TagClass(TList::Class());
            const WBuffer::Mark m = b.ReserveByteCount();
            b.Version(versions::TList);
            StreamObject(b, *TObject::Class(), static_cast<const TObject *>(l));
            b.String(l->fName.Data(), static_cast<size_t>(l->fName.Length()));
            b.I32(l->GetSize());
            for (Int_t i = 0; i < l->GetSize(); ++i) {
                WriteObjectPointer(b, l->At(i));
                const char *opt = l->GetOption(i);
                b.String(opt, std::strlen(opt));
            }
            b.SetByteCount(m);
        });
    }
};

template <> struct Describe<TObjArray> {
    static void Build(ClassBuilder<TObjArray> &c) {
        c.Base<TSeqCollection>();
        c.Basic<&TObjArray::fLowerBound>("fLowerBound", "Lower bound of the array");
        c.Add(BasicElement("fLast", "Last element in array containing an object", kInt, "int", 4));
        // On file: the header, the name, the number of slots, the lower bound, the slots.
        c.Custom([](WBuffer &b, const void *o) {
            const TObjArray *a = static_cast<const TObjArray *>(o);
            b.TagClass(TObjArray::Class());
            const WBuffer::Mark m = b.ReserveByteCount();
            b.Version(versions::TObjArray);
            StreamObject(b, *TObject::Class(), static_cast<const TObject *>(a));
            b.String(a->fName.Data(), static_cast<size_t>(a->fName.Length()));
            b.I32(a->GetEntriesFast());
            b.I32(a->fLowerBound);
            for (TObject *slot : a->fCont)
                WriteObjectPointer(b, slot);
            b.SetByteCount(m);
        });
    }
};

} // namespace rootlite

TClass *TObject::Class() {
    return rootlite::DescribedClass<TObject>("TObject", "Basic ROOT object",
                                             rootlite::versions::TObject);
}
TClass *TObject::IsA() const {
    return TObject::Class();
}
TClass *TNamed::Class() {
    return rootlite::DescribedClass<TNamed>("TNamed", "The basis for a named object (name, title)",
                                            rootlite::versions::TNamed);
}
TClass *TAttLine::Class() {
    return rootlite::DescribedClass<TAttLine>("TAttLine", "Line attributes",
                                              rootlite::versions::TAttLine);
}
TClass *TAttFill::Class() {
    return rootlite::DescribedClass<TAttFill>("TAttFill", "Fill area attributes",
                                              rootlite::versions::TAttFill);
}
TClass *TAttMarker::Class() {
    return rootlite::DescribedClass<TAttMarker>("TAttMarker", "Marker attributes",
                                                rootlite::versions::TAttMarker);
}
TClass *TCollection::Class() {
    return rootlite::DescribedClass<TCollection>("TCollection", "Collection abstract base class",
                                                 rootlite::versions::TCollection);
}
TClass *TSeqCollection::Class() {
    return rootlite::DescribedClass<TSeqCollection>("TSeqCollection", "Sequenceable collection ABC",
                                                    rootlite::versions::TSeqCollection);
}
TClass *TList::Class() {
    return rootlite::DescribedClass<TList>("TList", "Doubly linked list",
                                           rootlite::versions::TList);
}
TClass *TObjArray::Class() {
    return rootlite::DescribedClass<TObjArray>("TObjArray", "An array of objects",
                                               rootlite::versions::TObjArray);
}

TClass *TString_Class() {
    static TClass *cl = rootlite::ClassDesc::Make(
        "TString", "Basic string class", rootlite::versions::TString, new rootlite::ClassDesc);
    return cl;
}

TClass *THashList_Class() {
    using namespace rootlite;
    static TClass *cl = [] {
        Element table = PointerElement("fTable", "Hashtable used for quick lookup of objects",
                                       "THashTable*", nullptr);
        table.checksumOnly = true;
        return infoClass("THashList", "Doubly linked list with hashtable for lookup",
                         versions::THashList, {BaseElement(&TList::Class), table});
    }();
    return cl;
}
