#include "io/ClassDesc.h"

#include "io/ClassVersions.h"

#include <algorithm>
#include <cctype>
#include <cstring>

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

TClass *ClassDesc::MakeWithChecksum(const std::string &name, Version_t version, ClassDesc *desc,
                                    UInt_t checksum) {
    TClass *cl = Make(name, "", version, desc);
    cl->fCheckSum = checksum;
    return cl;
}

// --- object streaming ------------------------------------------------------------------------

void StreamObject(WBuffer &b, const TClass &cl, const void *obj) {
    const ClassDesc &d = cl.Desc();
    if (d.custom) {
        d.custom(b, obj);
        return;
    }
    if (d.writesInfo) {
        b.TagClass(&cl);
        b.NoteInfo(WBuffer::InfoStep::Streamed, &cl);
    }
    const WBuffer::Mark m = b.ReserveByteCount();
    b.Version(cl.GetClassVersion());
    for (const Element &e : d.elements) {
        if (!e.write || e.checksumOnly) continue;
        const uint64_t before = b.Length();
        e.write(b, obj);
        // ROOT makes and records the info of a null pointer's class ("->" members are never
        // null and are streamed as objects).
        const bool pointer = e.type == kObjectP || e.type == kAnyP;
        if (pointer && e.cls && b.WroteNullSince(before))
            b.NoteInfo(WBuffer::InfoStep::NullPointer, e.cls());
    }
    b.SetByteCount(m);
    if (d.after) d.after(b, obj);
}

void WriteClassTag(WBuffer &b, const TClass *cl) {
    uint32_t tag;
    if (b.FindClassTag(cl, tag)) {
        b.U32(tag | kClassMask);
        return;
    }
    b.AddClassTag(cl, b.TagHere());
    b.U32(kNewClassTag);
    b.CString(cl->GetName());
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

// --- classes without a member table ---------------------------------------------------------

TClass *UnstreamedClass(const char *name, const char *title, ClassFn base) {
    auto *d = new ClassDesc;
    d->writesInfo = false;
    if (base) d->elements.push_back(BaseElement(base));
    return ClassDesc::Make(name, title, 0, d);
}

TClass *InfoOnlyClass(const char *name, const char *title, Version_t version,
                      std::vector<Element> elements, bool nameOnlyChecksum) {
    auto *d = new ClassDesc;
    d->elements = std::move(elements);
    d->stl = nameOnlyChecksum;
    return ClassDesc::Make(name, title, version, d);
}

TClass *TagOnlyClass(const char *name, const char *title, Version_t version) {
    auto *d = new ClassDesc;
    d->writesInfo = false;
    return ClassDesc::Make(name, title, version, d);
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

Element FixedBaseElement(const char *name, const char *title, int version, UInt_t checksum) {
    Element e;
    e.kind = Kind::Base;
    e.name = name;
    e.title = title;
    e.typeName = "BASE";
    e.type = kBase;
    e.baseVersion = version;
    e.baseChecksum = checksum;
    e.maxIndex[1] = static_cast<int>(checksum);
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
