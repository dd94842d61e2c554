#include "io/ClassDesc.h"

#include "io/ClassVersions.h"

#include "TCollection.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>

// --- TClass ----------------------------------------------------------------------------------

TClass::TClass(const std::string &name, const std::string &title, Version_t version,
               rootlite::ClassDesc *desc)
    : fName(name), fTitle(title), fVersion(version), fDesc(desc) {}

TClass::~TClass() = default;

Bool_t TClass::InheritsFrom(const char *name) const {
    if (!name) return kFALSE;
    if (fName == name) return kTRUE;
    for (const TClass *b : fBases)
        if (b->InheritsFrom(name)) return kTRUE;
    return kFALSE;
}

Bool_t TClass::InheritsFrom(const TClass *cl) const {
    if (!cl) return kFALSE;
    if (cl == this) return kTRUE;
    for (const TClass *b : fBases)
        if (b->InheritsFrom(cl)) return kTRUE;
    return kFALSE;
}

namespace rootlite {

namespace {

void mix(UInt_t &id, const std::string &s) {
    for (unsigned char c : s)
        id = id * 3 + c;
}

// ROOT counts an array-length comment only when '[' opens it (blanks and '*' may precede).
const char *counterStart(const char *title) {
    for (const char *p = title; *p; ++p) {
        if (*p == '[') return p;
        if (*p != '*' && !std::isspace(static_cast<unsigned char>(*p))) return nullptr;
    }
    return nullptr;
}

} // namespace

UInt_t ComputeCheckSum(const std::string &name, const ClassDesc &desc) {
    UInt_t id = 0;
    mix(id, name);
    if (desc.stl) return id;
    for (const Element &e : desc.elements) {
        if (e.kind != Kind::Base) continue;
        mix(id, e.name);
        id = id * 3 + (e.cls ? e.cls()->GetCheckSum() : e.baseChecksum);
    }
    for (const Element &e : desc.elements) {
        if (e.kind == Kind::Base) continue;
        if (e.isEnum) id = id * 3 + 1;
        mix(id, e.name);
        mix(id, e.typeName);
        for (int i = 0; i < e.arrayDim && i < 5; ++i)
            id = id * 3 + e.maxIndex[i];
        if (const char *left = counterStart(e.title.c_str())) {
            if (const char *right = std::strchr(left, ']'))
                for (const char *p = left + 1; p != right; ++p)
                    id = id * 3 + static_cast<unsigned char>(*p);
        }
    }
    return id;
}

TClass *ClassDesc::Make(const std::string &name, const std::string &title, Version_t version,
                        ClassDesc *desc) {
    auto *cl = new TClass(name, title, version, desc);
    for (const Element &e : desc->elements)
        if (e.kind == Kind::Base && e.cls) cl->fBases.push_back(e.cls());
    cl->fCheckSum = ComputeCheckSum(name, *desc);
    return cl;
}

// --- object streaming ------------------------------------------------------------------------

void StreamObject(WBuffer &b, const TClass &cl, const void *obj) {
    const ClassDesc &d = cl.Desc();
    if (d.custom) {
        d.custom(b, obj);
        return;
    }
    if (d.writesInfo) b.TagClass(&cl);
    const WBuffer::Mark m = b.ReserveByteCount();
    b.Version(cl.GetClassVersion());
    for (const Element &e : d.elements)
        if (e.write && !e.checksumOnly) e.write(b, obj);
    b.SetByteCount(m);
    if (d.after) d.after(b, obj);
}

void WriteClassTag(WBuffer &b, const TClass *cl) {
    uint32_t tag;
    if (b.FindClassTag(cl, tag)) {
        b.U32(tag | WBuffer::kClassMask);
        return;
    }
    b.AddClassTag(cl, b.TagHere());
    b.U32(WBuffer::kNewClassTag);
    b.CString(cl->GetName());
}

void WriteObjectPointer(WBuffer &b, const TObject *obj) {
    if (!obj) {
        b.U32(0);
        return;
    }
    uint32_t tag;
    if (b.FindObjectTag(obj, tag)) {
        b.U32(tag);
        return;
    }
    b.AddObjectTag(obj, b.TagHere());
    const WBuffer::Mark m = b.ReserveByteCount();
    TClass *cl = obj->IsA();
    WriteClassTag(b, cl);
    StreamObject(b, *cl, dynamic_cast<const void *>(obj));
    b.SetByteCount(m);
}

std::vector<const TClass *> InfoClosure(const std::vector<const TClass *> &tagged) {
    std::vector<const TClass *> out;
    std::vector<const TClass *> stack(tagged.rbegin(), tagged.rend());
    while (!stack.empty()) {
        const TClass *cl = stack.back();
        stack.pop_back();
        if (!cl->Desc().writesInfo) continue;
        if (std::find(out.begin(), out.end(), cl) != out.end()) continue;
        out.push_back(cl);
        const auto &els = cl->Desc().elements;
        for (auto it = els.rbegin(); it != els.rend(); ++it)
            if (it->cls) stack.push_back(it->cls());
    }
    return out;
}

// --- the StreamerInfo record -----------------------------------------------------------------

namespace {

// Class identities used only for tags inside the StreamerInfo record.
TClass *RecordClass(const char *name, Version_t version) {
    static std::map<std::string, TClass *> known;
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    TClass *&cl = known[name];
    if (!cl) {
        auto *d = new ClassDesc;
        d->writesInfo = false;
        cl = ClassDesc::Make(name, "", version, d);
    }
    return cl;
}

void writeTObject(WBuffer &b, UInt_t bits) {
    b.Version(1);
    b.U32(0);
    b.U32(bits);
}

const char *elementClass(Kind k, Version_t &version) {
    switch (k) {
    case Kind::Base:
        version = versions::TStreamerBase;
        return "TStreamerBase";
    case Kind::BasicType:
        version = versions::TStreamerBasicType;
        return "TStreamerBasicType";
    case Kind::BasicPointer:
        version = versions::TStreamerBasicPointer;
        return "TStreamerBasicPointer";
    case Kind::Object:
        version = versions::TStreamerObject;
        return "TStreamerObject";
    case Kind::ObjectAny:
        version = versions::TStreamerObjectAny;
        return "TStreamerObjectAny";
    case Kind::ObjectPointer:
        version = versions::TStreamerObjectPointer;
        return "TStreamerObjectPointer";
    case Kind::String:
        version = versions::TStreamerString;
        return "TStreamerString";
    case Kind::STL:
        version = versions::TStreamerSTL;
        return "TStreamerSTL";
    }
    version = 0;
    return "";
}

constexpr UInt_t kElementBits = 0x03000000;      // heap objects (kNotDeleted | kIsOnHeap)
constexpr UInt_t kInfoBits = 0x03010000;         // as ROOT writes TStreamerInfo (with its bit 16)
constexpr UInt_t kElementArrayBits = 0x03000000; // fElements, as ROOT 5 and 6.08 wrote it
constexpr UInt_t kListOnStackBits = 0x02000000;
constexpr UInt_t kRulesListBits = 0x02004000;

void writeElement(WBuffer &b, const Element &e) {
    Version_t v = 0;
    const char *cname = elementClass(e.kind, v);
    const WBuffer::Mark ptr = b.ReserveByteCount();
    WriteClassTag(b, RecordClass(cname, v));
    const WBuffer::Mark sub = b.ReserveByteCount();
    b.Version(v);
    const WBuffer::Mark el = b.ReserveByteCount();
    b.Version(versions::TStreamerElement);
    const WBuffer::Mark named = b.ReserveByteCount();
    b.Version(versions::TNamed);
    writeTObject(b, kElementBits);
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
        b.I32(e.countVersion);
        b.String(e.countName);
        b.String(e.countClass);
        break;
    case Kind::STL:
        b.I32(e.stlType);
        b.I32(e.ctype);
        break;
    default:
        break;
    }
    b.SetByteCount(sub);
    b.SetByteCount(ptr);
}

void writeInfo(WBuffer &b, const TClass &cl) {
    const WBuffer::Mark ptr = b.ReserveByteCount();
    WriteClassTag(b, RecordClass("TStreamerInfo", versions::TStreamerInfo));
    const WBuffer::Mark info = b.ReserveByteCount();
    b.Version(versions::TStreamerInfo);
    const WBuffer::Mark named = b.ReserveByteCount();
    b.Version(versions::TNamed);
    writeTObject(b, kInfoBits);
    b.String(cl.GetName());
    b.String("");
    b.SetByteCount(named);
    b.U32(cl.GetCheckSum());
    b.I32(cl.GetClassVersion());

    std::vector<const Element *> listed;
    for (const Element &e : cl.Desc().elements)
        if (!e.checksumOnly) listed.push_back(&e);
    const WBuffer::Mark arrPtr = b.ReserveByteCount();
    WriteClassTag(b, TObjArray::Class());
    const WBuffer::Mark arr = b.ReserveByteCount();
    b.Version(versions::TObjArray);
    writeTObject(b, kElementArrayBits);
    b.String("");
    b.I32(static_cast<int32_t>(listed.size()));
    b.I32(0);
    for (const Element *e : listed)
        writeElement(b, *e);
    b.SetByteCount(arr);
    b.SetByteCount(arrPtr);

    b.SetByteCount(info);
    b.SetByteCount(ptr);
    b.U8(0); // the list entry's option
}

// ROOT's read rules for older versions of these classes, stored with the StreamerInfos.
std::vector<std::string> rulesFor(const std::string &cl) {
    if (cl == "TTree")
        return {"type=read sourceClass=\"TTree\" targetClass=\"TTree\" version=\"[-16]\" "
                "source=\"\" target=\"fDefaultEntryOffsetLen\" "
                "code=\"{ fDefaultEntryOffsetLen = 1000; }\" ",
                "type=read sourceClass=\"TTree\" targetClass=\"TTree\" version=\"[-18]\" "
                "source=\"\" target=\"fNClusterRange\" code=\"{ fNClusterRange = 0; }\" "};
    if (cl == "TProfile")
        return {"type=read sourceClass=\"TProfile\" targetClass=\"TProfile\" version=\"[1-5]\" "
                "source=\"\" target=\"fBinSumw2\" code=\"{ fBinSumw2.Reset(); }\" "};
    if (cl == "TProfile2D")
        return {"type=read sourceClass=\"TProfile2D\" targetClass=\"TProfile2D\" "
                "version=\"[1-6]\" source=\"\" target=\"fBinSumw2\" "
                "code=\"{ fBinSumw2.Reset(); }\" "};
    return {};
}

} // namespace

void WriteStreamerInfoList(WBuffer &b, const std::vector<const TClass *> &classes) {
    std::vector<std::string> rules;
    for (const TClass *cl : classes)
        for (auto &r : rulesFor(cl->GetName()))
            rules.push_back(r);

    const WBuffer::Mark list = b.ReserveByteCount();
    b.Version(versions::TList);
    writeTObject(b, kListOnStackBits);
    b.String("");
    b.I32(static_cast<int32_t>(classes.size() + (rules.empty() ? 0 : 1)));
    for (const TClass *cl : classes)
        writeInfo(b, *cl);
    if (!rules.empty()) {
        const WBuffer::Mark ptr = b.ReserveByteCount();
        WriteClassTag(b, TList::Class());
        const WBuffer::Mark rl = b.ReserveByteCount();
        b.Version(versions::TList);
        writeTObject(b, kRulesListBits);
        b.String("listOfRules");
        b.I32(static_cast<int32_t>(rules.size()));
        for (const std::string &r : rules) {
            const WBuffer::Mark sp = b.ReserveByteCount();
            WriteClassTag(b, RecordClass("TObjString", versions::TObjString));
            const WBuffer::Mark so = b.ReserveByteCount();
            b.Version(versions::TObjString);
            writeTObject(b, kElementBits);
            b.String(r);
            b.SetByteCount(so);
            b.SetByteCount(sp);
            b.U8(0);
        }
        b.SetByteCount(rl);
        b.SetByteCount(ptr);
        b.U8(0);
    }
    b.SetByteCount(list);
}

TClass *UnstreamedClass(const char *name, const char *title, ClassFn base) {
    auto *d = new ClassDesc;
    d->writesInfo = false;
    if (base) d->elements.push_back(BaseElement(base));
    return ClassDesc::Make(name, title, 0, d);
}

// --- element factories -----------------------------------------------------------------------

Element BasicElement(const char *name, const char *title, int type, const char *typeName,
                     int size) {
    Element e;
    e.kind = Kind::BasicType;
    e.name = name;
    e.title = title;
    e.type = type;
    e.typeName = typeName;
    e.size = size;
    return e;
}

Element BaseElement(ClassFn cls) {
    Element e;
    TClass *bc = cls();
    e.kind = Kind::Base;
    e.cls = cls;
    e.name = bc->GetName();
    e.title = bc->GetTitle();
    e.typeName = "BASE";
    e.type = e.name == "TObject" ? kTObject : e.name == "TNamed" ? kTNamed : kBase;
    e.baseVersion = bc->GetClassVersion();
    e.maxIndex[1] = static_cast<int>(bc->GetCheckSum());
    return e;
}

Element PointerElement(const char *name, const char *title, const char *typeName, ClassFn cls) {
    Element e;
    e.kind = Kind::ObjectPointer;
    e.name = name;
    e.title = title;
    e.type = kObjectP;
    e.size = 8;
    e.typeName = typeName;
    e.cls = cls;
    return e;
}

Element ObjectElement(const char *name, const char *title, const char *typeName, int size,
                      ClassFn cls) {
    Element e;
    e.kind = Kind::Object;
    e.name = name;
    e.title = title;
    e.type = kObject;
    e.size = size;
    e.typeName = typeName;
    e.cls = cls;
    return e;
}

Element AnyElement(const char *name, const char *title, const char *typeName, int size) {
    Element e;
    e.kind = Kind::ObjectAny;
    e.name = name;
    e.title = title;
    e.type = kAny;
    e.size = size;
    e.typeName = typeName;
    return e;
}

Element StringElement(const char *name, const char *title) {
    Element e;
    e.kind = Kind::String;
    e.name = name;
    e.title = title;
    e.type = kTString;
    e.size = 24;
    e.typeName = "TString";
    e.cls = &::TString_Class;
    return e;
}

Element CountedElement(const char *name, const char *title, int type, const char *typeName,
                       int size, const char *countName, const char *countClass, int countVersion) {
    Element e;
    e.kind = Kind::BasicPointer;
    e.name = name;
    e.title = title;
    e.type = type;
    e.size = size;
    e.typeName = typeName;
    e.countName = countName;
    e.countClass = countClass;
    e.countVersion = countVersion;
    return e;
}

Element STLElement(const char *name, const char *title, const char *typeName, int size, int stlType,
                   int ctype) {
    Element e;
    e.kind = Kind::STL;
    e.name = name;
    e.title = title;
    e.type = kStreamer;
    e.size = size;
    e.typeName = typeName;
    e.stlType = stlType;
    e.ctype = ctype;
    return e;
}

} // namespace rootlite
