#ifndef ROOTLITE_IO_RBUFFER_H
#define ROOTLITE_IO_RBUFFER_H

// Big-endian reading buffer, the counterpart of WBuffer for files read back.
//
// Positions are those of ROOT's read buffer: the key header comes first, so a class tag or an
// object reference found in the payload is displacement + payload position + 2 (kMapOffset).
//
// Every read is bounds-checked and errors are sticky: once a read fails (past the end, a byte
// count pointing outside the buffer, an unknown class tag) the buffer stays failed, every
// later read returns zeros, and the caller checks Ok() once, with Error() saying why first.

#include "io/Wire.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>

namespace rootlite {

class RBuffer {
  public:
    RBuffer(const uint8_t *data, size_t size, uint32_t displacement = 0)
        : fData(data), fSize(size), fDisplacement(displacement) {}

    uint8_t U8() { return Take<uint8_t>(1); }
    bool Bool() { return U8() != 0; }
    int8_t I8() { return static_cast<int8_t>(U8()); }
    uint16_t U16() { return Take<uint16_t>(2); }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    uint32_t U32() { return Take<uint32_t>(4); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    uint64_t U64() { return Take<uint64_t>(8); }
    int64_t I64() { return static_cast<int64_t>(U64()); }
    float F32() {
        uint32_t u = U32();
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    double F64() {
        uint64_t u = U64();
        double d;
        std::memcpy(&d, &u, 8);
        return d;
    }
    // ROOT string: u8 length (255: an i32 length follows), then the characters.
    std::string String();
    // Zero-terminated, as class names after a new-class tag.
    std::string CString();
    void Bytes(void *dst, size_t n);
    void Skip(size_t n);
    // n big-endian values of width bytes each into dst, converted to host order.
    void Array(void *dst, size_t n, unsigned width);

    // A byte count (when present) and the class version. End() is where the object ends
    // (0 when it carries no byte count); Finish() moves there.
    struct Object {
        uint64_t end = 0;
        int16_t version = 0;
    };
    Object ReadVersion();
    void Finish(const Object &o);

    size_t Pos() const { return fPos; }
    void Seek(size_t pos);
    size_t Size() const { return fSize; }
    size_t Left() const { return fPos <= fSize ? fSize - fPos : 0; }
    uint32_t TagOf(size_t pos) const { return static_cast<uint32_t>(fDisplacement + pos + kMapOffset); }
    size_t PosOfTag(uint32_t tag) const { return tag - kMapOffset - fDisplacement; }

    bool Ok() const { return fOk; }
    const std::string &Error() const { return fError; }
    void Fail(const std::string &why);

    // The head of an object pointer (null, a reference to an object read before, or a class
    // followed by the object). For kObject, Pos() is at the object and end is where it ends.
    struct Pointer {
        enum Kind { kNull, kReference, kObject } kind = kNull;
        std::string className;
        uint32_t tag = 0; // the object's tag: to register it, or the one referred to
        uint64_t end = 0;
    };
    Pointer ReadPointer();

    // Class tags seen in this buffer (tag -> class name) and objects read (tag -> object).
    void AddClassTag(uint32_t tag, const std::string &name) { fClasses[tag] = name; }
    const std::string *FindClassTag(uint32_t tag) const;
    void AddObjectTag(uint32_t tag, void *obj) { fObjects[tag] = obj; }
    void *FindObjectTag(uint32_t tag) const;

    // A limit on how deeply objects nest, so that crafted input cannot exhaust the stack.
    int &Depth() { return fDepth; }

  private:
    template <class T> T Take(unsigned n) {
        if (!Need(n)) return 0;
        T v = 0;
        for (unsigned i = 0; i < n; ++i) v = static_cast<T>((v << 8) | fData[fPos + i]);
        fPos += n;
        return v;
    }
    bool Need(size_t n);

    const uint8_t *fData;
    size_t fSize;
    uint32_t fDisplacement;
    size_t fPos = 0;
    bool fOk = true;
    int fDepth = 0;
    std::string fError;
    std::unordered_map<uint32_t, std::string> fClasses;
    std::unordered_map<uint32_t, void *> fObjects;
};

} // namespace rootlite

#endif
