#ifndef ROOTLITE_IO_CLASSDESC_H
#define ROOTLITE_IO_CLASSDESC_H

// One description per class: its bases and persistent members in streaming order. The same
// description writes the class's objects (each element knows how to stream its member) and
// its TStreamerInfo record, and yields the class checksum, so the three cannot drift apart.

#include "TClass.h"
#include "io/Buffer.h"

#include <string>
#include <type_traits>
#include <vector>

class TObject;
class TDirectory;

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
    kAnyP = 69,
    kTString = 65,
    kTObject = 66,
    kTNamed = 67,
    kSTL = 300,
    kSTLstring = 365,
    kStreamer = 500
};

// The TStreamerElement subclass that describes an element.
enum class Kind {
    Base,
    BasicType,
    BasicPointer,
    Object,
    ObjectAny,
    ObjectPointer,
    ObjectAnyPointer,
    String,
    STL,
    // Only in descriptions kept from files read back.
    STLstring,
    Loop
};

using WriteFn = void (*)(WBuffer &, const void *obj);
using ClassFn = TClass *(*)();

class ReadContext;
struct FileElement;
// Reads one member as the file describes it (fe), converting to the member's own type.
using ReadFn = void (*)(ReadContext &, void *obj, const FileElement &fe);
// Reads a whole object (hand-written streamers), or fixes it up once its members are read.
using ObjectReadFn = bool (*)(ReadContext &, void *obj);
// A new default object: its own address, and that of its TObject part.
using NewFn = void *(*)(::TObject **asObject);
// Registers an object read from a file with its directory (histograms and trees do).
using DirectoryFn = void (*)(::TObject *obj, ::TDirectory *dir);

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
    ReadFn read = nullptr; // null: the reader skips the member
};

struct ClassDesc {
    std::vector<Element> elements;
    WriteFn custom = nullptr; // a hand-written streamer instead of the element list
    WriteFn after = nullptr;  // runs after the object was written (tags further classes)
    bool writesInfo = true;   // whether files carry a StreamerInfo for it
    bool stl = false;         // an STL collection: the checksum is the hash of the name alone
    ObjectReadFn customRead = nullptr; // the reading counterpart of custom
    ObjectReadFn afterRead = nullptr;  // runs once the members are read
    NewFn create = nullptr;            // a new default object, for objects read from files
    void (*destroy)(void *) = nullptr;
    DirectoryFn autoAdd = nullptr;
    // ROOT's read rules for older versions of the class, stored with the StreamerInfos.
    std::vector<std::string> readRules;

    // Computes the checksum and the base list, and makes the TClass.
    static TClass *Make(const std::string &name, const std::string &title, Version_t version,
                        ClassDesc *desc);
    // The same with the checksum a file recorded (descriptions kept from a file read back).
    static TClass *MakeWithChecksum(const std::string &name, Version_t version, ClassDesc *desc,
                                    UInt_t checksum);
};

// ROOT's class checksum (the algorithm of ROOT 6, with normalised type names).
UInt_t ComputeCheckSum(const std::string &name, const ClassDesc &desc);

// Writes an object as a member or base: byte count and version, then the elements.
void StreamObject(WBuffer &b, const TClass &cl, const void *obj);
// Writes a class tag: the class name the first time, a reference afterwards.
void WriteClassTag(WBuffer &b, const TClass *cl);

// The classes whose StreamerInfos a file needs for objects of the tagged classes: each tagged
// class and, recursively, the classes of its elements, in order of first appearance.
std::vector<const TClass *> InfoClosure(const std::vector<const TClass *> &tagged);

// Element factories; the class builder adds the streaming of the member.
Element BasicElement(const char *name, const char *title, int type, const char *typeName, int size);
Element BaseElement(ClassFn cls);
// A base without a member table of its own (the TArray classes).
Element FixedBaseElement(const char *name, const char *title, int version, UInt_t checksum);
Element PointerElement(const char *name, const char *title, const char *typeName, ClassFn cls);
Element ObjectElement(const char *name, const char *title, const char *typeName, int size,
                      ClassFn cls);
Element AnyElement(const char *name, const char *title, const char *typeName, int size);
Element CountedElement(const char *name, const char *title, int type, const char *typeName,
                       int size, const char *countName, const char *countClass, int countVersion);
Element STLElement(const char *name, const char *title, const char *typeName, int size, int stlType,
                   int ctype);

// --- the three makers for classes without a member table ---------------------------------

// A class whose objects are never written (files, pads); base may be null.
TClass *UnstreamedClass(const char *name, const char *title, ClassFn base = nullptr);
// A class that files describe in their StreamerInfo record but whose objects rootlite never
// writes (a tree's index, an axis's label list); with nameOnlyChecksum for STL collections.
TClass *InfoOnlyClass(const char *name, const char *title, Version_t version,
                      std::vector<Element> elements, bool nameOnlyChecksum = false);
// A class that only appears as a class tag (the StreamerInfo record's own classes, baskets).
TClass *TagOnlyClass(const char *name, const char *title, Version_t version);

} // namespace rootlite

#endif
