#include "file/StreamerInfo.h"

#include "TClass.h"
#include "TCollection.h"
#include "base/ClassBuilder.h"

#include <algorithm>

namespace rootlite {

namespace {

// The classes that describe classes: they appear in the record only as class tags.
TClass *elementClass(Kind k) {
    switch (k) {
    case Kind::Base: {
        static TClass *const cl = TagOnlyClass("TStreamerBase", "", versions::TStreamerBase);
        return cl;
    }
    case Kind::BasicType: {
        static TClass *const cl =
            TagOnlyClass("TStreamerBasicType", "", versions::TStreamerBasicType);
        return cl;
    }
    case Kind::BasicPointer: {
        static TClass *const cl =
            TagOnlyClass("TStreamerBasicPointer", "", versions::TStreamerBasicPointer);
        return cl;
    }
    case Kind::Object: {
        static TClass *const cl = TagOnlyClass("TStreamerObject", "", versions::TStreamerObject);
        return cl;
    }
    case Kind::ObjectAny: {
        static TClass *const cl =
            TagOnlyClass("TStreamerObjectAny", "", versions::TStreamerObjectAny);
        return cl;
    }
    case Kind::ObjectPointer: {
        static TClass *const cl =
            TagOnlyClass("TStreamerObjectPointer", "", versions::TStreamerObjectPointer);
        return cl;
    }
    case Kind::ObjectAnyPointer: {
        static TClass *const cl = TagOnlyClass("TStreamerObjectAnyPointer", "",
                                               versions::TStreamerObjectAnyPointer);
        return cl;
    }
    case Kind::String: {
        static TClass *const cl = TagOnlyClass("TStreamerString", "", versions::TStreamerString);
        return cl;
    }
    case Kind::STLstring: {
        static TClass *const cl =
            TagOnlyClass("TStreamerSTLstring", "", versions::TStreamerSTLstring);
        return cl;
    }
    case Kind::Loop: {
        static TClass *const cl = TagOnlyClass("TStreamerLoop", "", versions::TStreamerLoop);
        return cl;
    }
    case Kind::STL:
        break;
    }
    static TClass *const cl = TagOnlyClass("TStreamerSTL", "", versions::TStreamerSTL);
    return cl;
}

TClass *infoClass() {
    static TClass *const cl = TagOnlyClass("TStreamerInfo", "", versions::TStreamerInfo);
    return cl;
}

TClass *objStringClass() {
    static TClass *const cl = TagOnlyClass("TObjString", "", versions::TObjString);
    return cl;
}

// An object in a collection: its byte count, class tag and own byte count around the body.
template <class Body> void writeListed(WBuffer &b, const TClass *cl, Body body) {
    const WBuffer::Mark ptr = b.ReserveByteCount();
    WriteClassTag(b, cl);
    const WBuffer::Mark obj = b.ReserveByteCount();
    body();
    b.SetByteCount(obj);
    b.SetByteCount(ptr);
}

void writeElement(WBuffer &b, const Element &e) {
    const TClass *cl = elementClass(e.kind);
    writeListed(b, cl, [&] {
        b.Version(cl->GetClassVersion());
        // A std::string member's element wraps a whole TStreamerSTL.
        const bool stlString = e.kind == Kind::STLstring;
        WBuffer::Mark stl{};
        if (stlString) {
            stl = b.ReserveByteCount();
            b.Version(versions::TStreamerSTL);
        }
        const WBuffer::Mark el = b.ReserveByteCount();
        b.Version(versions::TStreamerElement);
        const WBuffer::Mark named = b.ReserveByteCount();
        b.Version(versions::TNamed);
        WriteTObjectPart(b, 0, bits::kHeapObject);
        b.String(e.name);
        b.String(e.title);
        b.SetByteCount(named);
        b.I32(e.type);
        b.I32(e.size);
        b.I32(e.arrayLength);
        b.I32(e.arrayDim);
        for (int i = 0; i < 5; ++i)
            b.I32(e.maxIndex[i]);
        b.String(e.typeName);
        b.SetByteCount(el);
        switch (e.kind) {
        case Kind::Base:
            b.I32(e.baseVersion);
            break;
        case Kind::BasicPointer:
        case Kind::Loop:
            b.I32(e.countVersion);
            b.String(e.countName);
            b.String(e.countClass);
            break;
        case Kind::STL:
        case Kind::STLstring:
            b.I32(e.stlType);
            b.I32(e.ctype);
            if (stlString) b.SetByteCount(stl);
            break;
        default:
            break;
        }
    });
}

void writeInfo(WBuffer &b, const TClass &cl) {
    writeListed(b, infoClass(), [&] {
        b.Version(versions::TStreamerInfo);
        const WBuffer::Mark named = b.ReserveByteCount();
        b.Version(versions::TNamed);
        WriteTObjectPart(b, 0, bits::kCompiledInfo);
        b.String(cl.GetName());
        b.String("");
        b.SetByteCount(named);
        b.U32(cl.GetCheckSum());
        b.I32(cl.GetClassVersion());

        std::vector<const Element *> listed;
        for (const Element &e : cl.Desc().elements)
            if (!e.checksumOnly) listed.push_back(&e);
        // fElements, with the bits ROOT 5 and 6.08 wrote for it.
        writeListed(b, TObjArray::Class(), [&] {
            WriteCollectionHeader(b, versions::TObjArray, bits::kHeapObject, "");
            b.I32(static_cast<int32_t>(listed.size()));
            b.I32(0);
            for (const Element *e : listed)
                writeElement(b, *e);
        });
    });
    b.U8(0); // the list entry's option
}

void writeRules(WBuffer &b, const std::vector<std::string> &rules) {
    writeListed(b, TList::Class(), [&] {
        WriteCollectionHeader(b, versions::TList, bits::kOwnerOnStack, "listOfRules");
        b.I32(static_cast<int32_t>(rules.size()));
        for (const std::string &r : rules) {
            writeListed(b, objStringClass(), [&] {
                b.Version(versions::TObjString);
                WriteTObjectPart(b, 0, bits::kHeapObject);
                b.String(r);
            });
            b.U8(0);
        }
    });
    b.U8(0);
}

} // namespace

void WriteStreamerInfoList(WBuffer &b, const std::vector<const TClass *> &classes) {
    std::vector<std::string> rules;
    for (const TClass *cl : classes)
        for (const std::string &r : cl->Desc().readRules)
            // Two versions of a class (one kept from an updated file) may carry the same rule.
            if (std::find(rules.begin(), rules.end(), r) == rules.end()) rules.push_back(r);

    const WBuffer::Mark list = b.ReserveByteCount();
    WriteCollectionHeader(b, versions::TList, bits::kStackObject, "");
    b.I32(static_cast<int32_t>(classes.size() + (rules.empty() ? 0 : 1)));
    for (const TClass *cl : classes)
        writeInfo(b, *cl);
    if (!rules.empty()) writeRules(b, rules);
    b.SetByteCount(list);
}

} // namespace rootlite
