#ifndef ROOTLITE_IO_CLASSDESC_H
#define ROOTLITE_IO_CLASSDESC_H

// One description per class: its bases and persistent members in streaming order. The same
// description writes the class's objects (each element knows how to stream its member) and
// its TStreamerInfo record, and yields the class checksum, so the three cannot drift apart.

#include "TClass.h"
#include "TObject.h"
#include "io/Buffer.h"

#include <string>
#include <type_traits>
#include <vector>

// TString is not a TObject; its class identity lives with the base classes.
TClass *TString_Class();

namespace rootlite {

// TStreamerElement::fType codes.
enum EType {
    kBase = 0,
    kChar = 1,
    kShort = 2,
    kInt = 3,
    kLong = 4,
    kFloat = 5,
    kCounter = 6,
    kCharStar = 7,
    kDouble = 8,
    kUChar = 11,
    kUShort = 12,
    kUInt = 13,
    kULong = 14,
    kBits = 15,
    kLong64 = 16,
    kULong64 = 17,
    kBool = 18,
    kOffsetL = 20,
    kOffsetP = 40,
    kObject = 61,
    kAny = 62,
    kObjectp = 63,
    kObjectP = 64,
    kTString = 65,
    kTObject = 66,
    kTNamed = 67,
    kSTL = 300,
    kSTLstring = 365,
    kStreamer = 500
};

// The TStreamerElement subclass that describes an element.
enum class Kind { Base, BasicType, BasicPointer, Object, ObjectAny, ObjectPointer, String, STL };

using WriteFn = void (*)(WBuffer &, const void *obj);
using ClassFn = TClass *(*)();

struct Element {
    Kind kind = Kind::BasicType;
    std::string name, title, typeName;
    int type = 0;
    int size = 0;
    int arrayLength = 0;
    int arrayDim = 0;
    int maxIndex[5] = {0, 0, 0, 0, 0};
    ClassFn cls = nullptr; // base class, or the class of an object or pointer member
    int baseVersion = 0;   // bases without a description of their own (TArrayD)
    UInt_t baseChecksum = 0;
    std::string countName, countClass; // counted arrays
    int countVersion = 0;
    int stlType = 0, ctype = 0;
    bool isEnum = false;
    bool checksumOnly = false; // persistent, counted in the checksum, absent from the record
    WriteFn write = nullptr;
};

struct ClassDesc {
    std::vector<Element> elements;
    WriteFn custom = nullptr; // a hand-written streamer instead of the element list
    WriteFn after = nullptr;  // runs after the object was written (tags further classes)
    bool writesInfo = true;   // whether files carry a StreamerInfo for it
    bool stl = false;         // an STL collection: the checksum is the hash of the name alone

    // Computes the checksum and the base list, and makes the TClass.
    static TClass *Make(const std::string &name, const std::string &title, Version_t version,
                        ClassDesc *desc);
};

// ROOT's class checksum (the algorithm of ROOT 6, with normalised type names).
UInt_t ComputeCheckSum(const std::string &name, const ClassDesc &desc);

// Writes an object as a member or base: byte count and version, then the elements.
void StreamObject(WBuffer &b, const TClass &cl, const void *obj);
// Writes an object pointer: null, a reference to an object written before, or the class
// (new or seen) followed by the object.
void WriteObjectPointer(WBuffer &b, const TObject *obj);
// Writes a class tag: the class name the first time, a reference afterwards.
void WriteClassTag(WBuffer &b, const TClass *cl);

// The classes whose StreamerInfos a file needs for objects of the tagged classes: each tagged
// class and, recursively, the classes of its elements, in order of first appearance.
std::vector<const TClass *> InfoClosure(const std::vector<const TClass *> &tagged);

// Writes the StreamerInfo TList for these classes (with ROOT's list of I/O rules at its end).
void WriteStreamerInfoList(WBuffer &b, const std::vector<const TClass *> &classes);

// Element factories; the builder below adds the streaming of the member.
Element BasicElement(const char *name, const char *title, int type, const char *typeName, int size);
Element BaseElement(ClassFn cls);
Element PointerElement(const char *name, const char *title, const char *typeName, ClassFn cls);
Element ObjectElement(const char *name, const char *title, const char *typeName, int size,
                      ClassFn cls);
Element AnyElement(const char *name, const char *title, const char *typeName, int size);
Element StringElement(const char *name, const char *title);
Element CountedElement(const char *name, const char *title, int type, const char *typeName,
                       int size, const char *countName, const char *countClass, int countVersion);
Element STLElement(const char *name, const char *title, const char *typeName, int size, int stlType,
                   int ctype);

// --- building descriptions ------------------------------------------------------------------

template <class T> struct BasicTraits;
#define ROOTLITE_BASIC(T, code, tname)                                                             \
    template <> struct BasicTraits<T> {                                                            \
        static constexpr int type = code;                                                          \
        static constexpr const char *name = tname;                                                 \
    };
ROOTLITE_BASIC(char, kChar, "char")
ROOTLITE_BASIC(unsigned char, kUChar, "unsigned char")
ROOTLITE_BASIC(short, kShort, "short")
ROOTLITE_BASIC(unsigned short, kUShort, "unsigned short")
ROOTLITE_BASIC(int, kInt, "int")
ROOTLITE_BASIC(unsigned int, kUInt, "unsigned int")
ROOTLITE_BASIC(long, kLong64, "Long64_t")
ROOTLITE_BASIC(long long, kLong64, "Long64_t")
ROOTLITE_BASIC(float, kFloat, "float")
ROOTLITE_BASIC(double, kDouble, "double")
ROOTLITE_BASIC(bool, kBool, "bool")
#undef ROOTLITE_BASIC

inline void Put(WBuffer &b, char v) {
    b.U8(static_cast<uint8_t>(v));
}
inline void Put(WBuffer &b, unsigned char v) {
    b.U8(v);
}
inline void Put(WBuffer &b, short v) {
    b.I16(v);
}
inline void Put(WBuffer &b, unsigned short v) {
    b.U16(v);
}
inline void Put(WBuffer &b, int v) {
    b.I32(v);
}
inline void Put(WBuffer &b, unsigned int v) {
    b.U32(v);
}
inline void Put(WBuffer &b, long v) {
    b.I64(v);
}
inline void Put(WBuffer &b, long long v) {
    b.I64(v);
}
inline void Put(WBuffer &b, float v) {
    b.F32(v);
}
inline void Put(WBuffer &b, double v) {
    b.F64(v);
}
inline void Put(WBuffer &b, bool v) {
    b.Bool(v);
}

template <auto M> struct MemberOf;
template <class C, class T, T C::*M> struct MemberOf<M> {
    using Class = C;
    using Type = T;
};

// Builds the description of class C. Sizes are those of ROOT's classes on 64-bit platforms,
// which the StreamerInfo records as fSize.
template <class C> class ClassBuilder {
  public:
    explicit ClassBuilder(ClassDesc &d) : fDesc(d) {}

    template <class B> void Base() {
        static_assert(std::is_base_of<B, C>::value, "not a base");
        Element e;
        e.kind = Kind::Base;
        e.cls = &B::Class;
        TClass *bc = B::Class();
        e.name = bc->GetName();
        e.title = bc->GetTitle();
        e.typeName = "BASE";
        e.type = e.name == "TObject" ? kTObject : e.name == "TNamed" ? kTNamed : kBase;
        e.baseVersion = bc->GetClassVersion();
        e.maxIndex[1] = static_cast<int>(bc->GetCheckSum());
        e.write = [](WBuffer &b, const void *o) {
            StreamObject(b, *B::Class(), static_cast<const B *>(static_cast<const C *>(o)));
        };
        fDesc.elements.push_back(e);
    }

    // A base without a description of its own (the TArray classes).
    template <class B>
    void FixedBase(const char *name, const char *title, int version, UInt_t checksum, WriteFn w) {
        Element e;
        e.kind = Kind::Base;
        e.name = name;
        e.title = title;
        e.typeName = "BASE";
        e.type = kBase;
        e.baseVersion = version;
        e.baseChecksum = checksum;
        e.maxIndex[1] = static_cast<int>(checksum);
        e.write = w;
        fDesc.elements.push_back(e);
    }

    template <auto M> void Basic(const char *name, const char *title) {
        using T = typename MemberOf<M>::Type;
        Element e = basic<T>(name, title);
        e.write = [](WBuffer &b, const void *o) { Put(b, static_cast<const C *>(o)->*M); };
        fDesc.elements.push_back(e);
    }

    // An int that gives the length of a counted array.
    template <auto M> void Counter(const char *name, const char *title) {
        Basic<M>(name, title);
        fDesc.elements.back().type = kCounter;
    }

    // An enum member, streamed as int.
    template <auto M> void Enum(const char *name, const char *typeName, const char *title) {
        Element e = basic<int>(name, title);
        e.typeName = typeName;
        e.isEnum = true;
        e.write = [](WBuffer &b, const void *o) {
            b.I32(static_cast<int>(static_cast<const C *>(o)->*M));
        };
        fDesc.elements.push_back(e);
    }

    // A pointer to an array of basic values whose length is member N (0 or 1 flag byte first).
    template <auto M, auto N>
    void BasicPointer(const char *name, const char *title, const char *countName) {
        using P = typename MemberOf<M>::Type;
        using T = std::remove_const_t<std::remove_pointer_t<P>>;
        Element e;
        e.kind = Kind::BasicPointer;
        e.name = name;
        e.title = title;
        e.type = kOffsetP + BasicTraits<T>::type;
        e.size = sizeof(T);
        e.typeName = std::string(BasicTraits<T>::name) + "*";
        e.countName = countName;
        e.countClass = fClassName;
        e.countVersion = fVersion;
        e.write = [](WBuffer &b, const void *o) {
            const C *c = static_cast<const C *>(o);
            const T *p = c->*M;
            const auto n = c->*N;
            if (!p || n <= 0) {
                b.U8(0);
                return;
            }
            b.U8(1);
            b.Array(p, static_cast<size_t>(n));
        };
        fDesc.elements.push_back(e);
    }

    // A member object of a TObject class (TAxis, TObjArray).
    template <auto M> void Object(const char *name, const char *title, int rootSize) {
        using T = typename MemberOf<M>::Type;
        Element e = object<T>(Kind::Object, kObject, name, title, rootSize, T::Class()->GetName());
        e.write = [](WBuffer &b, const void *o) {
            StreamObject(b, *T::Class(), &(static_cast<const C *>(o)->*M));
        };
        fDesc.elements.push_back(e);
    }

    // A member object of a class outside TObject's hierarchy, with its own streamer function.
    template <auto M>
    void Any(const char *name, const char *title, const char *typeName, int rootSize, WriteFn w) {
        Element e = AnyElement(name, title, typeName, rootSize);
        e.write = w;
        fDesc.elements.push_back(e);
    }

    // A pointer marked "->": never null, streamed like a member object.
    template <auto M> void InlinePointer(const char *name, const char *title) {
        using T = std::remove_pointer_t<typename MemberOf<M>::Type>;
        Element e = object<T>(Kind::ObjectPointer, kObjectp, name, title, 8,
                              std::string(T::Class()->GetName()) + "*");
        e.write = [](WBuffer &b, const void *o) {
            StreamObject(b, *T::Class(), static_cast<const C *>(o)->*M);
        };
        fDesc.elements.push_back(e);
    }

    // A pointer that may be null, streamed with its class tag. The type name is given, since
    // the pointee may be the class being described (a leaf's counter leaf).
    template <auto M> void Pointer(const char *name, const char *typeName, const char *title) {
        using T = std::remove_pointer_t<typename MemberOf<M>::Type>;
        Element e = PointerElement(name, title, typeName, &T::Class);
        e.write = [](WBuffer &b, const void *o) {
            WriteObjectPointer(b, static_cast<const C *>(o)->*M);
        };
        fDesc.elements.push_back(e);
    }

    // A pointer member that rootlite never sets: described, always written as null.
    void NullPointer(const char *name, const char *title, const char *typeName, ClassFn cls) {
        Element e = PointerElement(name, title, typeName, cls);
        e.write = [](WBuffer &b, const void *) { b.U32(0); };
        fDesc.elements.push_back(e);
    }

    template <auto M> void String(const char *name, const char *title) {
        Element e = StringElement(name, title);
        e.write = [](WBuffer &b, const void *o) {
            const auto &s = static_cast<const C *>(o)->*M;
            b.String(s.Data(), static_cast<size_t>(s.Length()));
        };
        fDesc.elements.push_back(e);
    }

    // Elements of classes that are described but never written by rootlite.
    void Add(const Element &e) { fDesc.elements.push_back(e); }
    void Custom(WriteFn w) { fDesc.custom = w; }
    void AfterWrite(WriteFn w) { fDesc.after = w; }
    void NoInfo() { fDesc.writesInfo = false; }
    void SetIdentity(const char *className, int version) {
        fClassName = className;
        fVersion = version;
    }

  private:
    template <class T> static Element basic(const char *name, const char *title) {
        return BasicElement(name, title, BasicTraits<T>::type, BasicTraits<T>::name, sizeof(T));
    }
    template <class T>
    static Element object(Kind k, int type, const char *name, const char *title, int size,
                          const std::string &typeName) {
        Element e;
        e.kind = k;
        e.name = name;
        e.title = title;
        e.type = type;
        e.size = size;
        e.typeName = typeName;
        e.cls = &T::Class;
        return e;
    }

    ClassDesc &fDesc;
    std::string fClassName;
    int fVersion = 0;
};

// The TClass of a class described by Describe<C>::Build, made on first use.
template <class C> TClass *DescribedClass(const char *name, const char *title, Version_t version) {
    static TClass *cl = [&] {
        auto *d = new ClassDesc;
        ClassBuilder<C> b(*d);
        b.SetIdentity(name, version);
        Describe<C>::Build(b);
        return ClassDesc::Make(name, title, version, d);
    }();
    return cl;
}

// The identity of a class whose objects are never written (files, pads); base may be null.
TClass *UnstreamedClass(const char *name, const char *title, ClassFn base = nullptr);

// The STL collections trees hold.
TClass *VectorDoubleClass();
TClass *VectorUShortClass();

} // namespace rootlite

#endif
