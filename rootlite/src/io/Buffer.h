#ifndef ROOTLITE_IO_BUFFER_H
#define ROOTLITE_IO_BUFFER_H

// Big-endian serialisation buffer, as ROOT's TBufferFile writes it.
//
// Positions. ROOT serialises a key header and its object into one buffer, and class tags and
// object references are buffer positions + 2 (kMapOffset, keeping 0 for "null"). A WBuffer
// holds only the object part; its displacement is the key length in front of it, so that
//   tag = displacement + position of the tagged word + 2.
//
// Large arrays are not copied: they are kept as references to the caller's memory and
// converted to big-endian while the buffer is emitted, so a 160 MB histogram can be streamed
// through the compressor without a second full-size copy. The referenced memory must stay
// unchanged until the buffer has been emitted.
//
// Errors are sticky: after the first failure every further write is a no-op and Ok() is false.

#include "io/Wire.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class TClass;

namespace rootlite {

// The big-endian primitives and ROOT strings, for writers that fill memory of their own (basket
// entries); WBuffer writes through the same functions.
inline void Store16(uint8_t *p, uint16_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void Store32(uint8_t *p, uint32_t v) {
    v = __builtin_bswap32(v);
    std::memcpy(p, &v, 4);
}
inline void Store64(uint8_t *p, uint64_t v) {
    v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
}
inline void StoreF64(uint8_t *p, double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    Store64(p, u);
}
// n values of width bytes each (2, 4, 8; 1 copies), from host order.
void StoreArray(uint8_t *out, const void *in, size_t n, unsigned width);
// A ROOT string: u8 length (or 255 and an i32 length), then the characters.
inline size_t StringBytes(size_t n) {
    return (n < 255 ? 1 : 5) + n;
}
// Writes StringBytes(n) bytes; returns the end.
inline uint8_t *StoreString(uint8_t *p, const char *s, size_t n) {
    if (n < 255) {
        *p++ = static_cast<uint8_t>(n);
    } else {
        *p++ = 255;
        Store32(p, static_cast<uint32_t>(n));
        p += 4;
    }
    if (n) std::memcpy(p, s, n);
    return p + n;
}

class WBuffer {
  public:
    // Arrays from this size on are referenced instead of copied.
    static constexpr size_t kExternalThreshold = 64 * 1024;

    explicit WBuffer(uint32_t displacement = 0) : fDisplacement(displacement) {}

    void U8(uint8_t v) { Raw(&v, 1); }
    void Bool(bool v) { U8(v ? 1 : 0); }
    void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void U16(uint16_t v) {
        uint8_t b[2];
        Store16(b, v);
        Raw(b, 2);
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void U32(uint32_t v) {
        uint8_t b[4];
        Store32(b, v);
        Raw(b, 4);
    }
    void I64(int64_t v) { U64(static_cast<uint64_t>(v)); }
    void U64(uint64_t v) {
        uint8_t b[8];
        Store64(b, v);
        Raw(b, 8);
    }
    void F32(float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        U32(u);
    }
    void F64(double v) {
        uint64_t u;
        std::memcpy(&u, &v, 8);
        U64(u);
    }
    void Bytes(const void *p, size_t n) { Raw(p, n); }
    // ROOT string (see StoreString); longer than 2^31 - 1 bytes fails the buffer.
    void String(const char *s, size_t n);
    void String(const std::string &s) { String(s.data(), s.size()); }
    // Zero-terminated (class names after a new-class tag).
    void CString(const char *s) { Raw(s, std::strlen(s) + 1); }

    // Arrays of basic types, element by element in big-endian order.
    void Array(const int16_t *p, size_t n) { Swapped(p, n, 2); }
    void Array(const uint16_t *p, size_t n) { Swapped(p, n, 2); }
    void Array(const int32_t *p, size_t n) { Swapped(p, n, 4); }
    void Array(const uint32_t *p, size_t n) { Swapped(p, n, 4); }
    void Array(const int64_t *p, size_t n) { Swapped(p, n, 8); }
    void Array(const float *p, size_t n) { Swapped(p, n, 4); }
    void Array(const double *p, size_t n) { Swapped(p, n, 8); }

    // Bytes of the caller's, held by reference like a large array.
    void Reference(const void *p, size_t n);

    // An array of count width-byte values kept sparse (TArrayT::KeepSparse): the values that
    // are not zero, in host order, at their indices in increasing order; held like a large
    // array, its zeros never made.
    struct SparseValues {
        unsigned width = 0;
        std::vector<uint32_t> index;
        std::vector<uint8_t> values; // width bytes each
    };
    void Sparse(std::shared_ptr<const SparseValues> v, size_t count);

    // Byte count placeholder: Reserve before the object, Set after it. The count covers
    // everything after the placeholder up to the current end.
    struct Mark {
        size_t at = 0;
        uint64_t pos = 0;
    };
    Mark ReserveByteCount();
    void SetByteCount(const Mark &m);
    void Version(int16_t v) { I16(v); }

    // Tags: the buffer position of the next byte, as a tag value.
    uint32_t TagHere() const {
        return static_cast<uint32_t>(fDisplacement + Length() + kMapOffset);
    }
    bool FindClassTag(const TClass *cl, uint32_t &tag) const;
    void AddClassTag(const TClass *cl, uint32_t tag) { fClassTags[cl] = tag; }
    bool FindObjectTag(const void *obj, uint32_t &tag) const;
    void AddObjectTag(const void *obj, uint32_t tag) { fObjectTags[obj] = tag; }

    // Classes whose objects were written; their StreamerInfo must go into the file.
    void TagClass(const TClass *cl);
    const std::vector<const TClass *> &TaggedClasses() const { return fTagged; }

    // What ROOT's streaming of the same objects would have done to its StreamerInfos, in
    // order: a class written member-wise, a null pointer to a class, or a class whose info
    // a streamer asks for explicitly (see InfoOrder.h).
    enum class InfoStep : uint8_t { Streamed, NullPointer, Forced };
    void NoteInfo(InfoStep step, const TClass *cl) { fInfoSteps.emplace_back(step, cl); }
    const std::vector<std::pair<InfoStep, const TClass *>> &InfoSteps() const {
        return fInfoSteps;
    }
    // Whether the bytes written since the buffer was length bytes long are one null pointer.
    bool WroteNullSince(uint64_t length) const;

    uint64_t Length() const { return fInline.size() + fExternalBytes; }
    uint32_t Displacement() const { return fDisplacement; }
    bool Ok() const { return fOk; }
    void Fail() { fOk = false; }

    // The bytes, when no array is held by reference (null otherwise).
    const uint8_t *Contiguous() const {
        if (fExternals.empty()) return fInline.data();
        if (fInline.empty() && fExternals.size() == 1 && fExternals[0].width == 1 &&
            fExternals[0].data)
            return static_cast<const uint8_t *>(fExternals[0].data);
        return nullptr;
    }
    // Hands the bytes in order to sink(data, size); stops early when sink returns false.
    bool Emit(const std::function<bool(const uint8_t *, size_t)> &sink) const;
    std::vector<uint8_t> Flatten() const;
    // Random access to the bytes, for compressing blocks of a large payload separately:
    // n bytes from position from (within Length()) in their big-endian form, and whether
    // they are all zero (read in place: untouched pages of a large array stay untouched).
    void CopyRange(uint64_t from, size_t n, uint8_t *out) const;
    bool ZeroRange(uint64_t from, size_t n) const;

  private:
    struct External {
        size_t at;        // inline index before which the array's bytes belong
        const void *data; // caller's memory, host order
        size_t count;     // elements
        unsigned width;   // bytes per element
        std::shared_ptr<const SparseValues> sparse = nullptr; // data is null then
    };
    void Raw(const void *p, size_t n);
    void Swapped(const void *p, size_t n, unsigned width);
    // Calls piece(inline bytes or null, external or null, offset in that part, length, offset
    // in the range) for each part of the payload that [from, from + n) overlaps.
    template <class F> void Parts(uint64_t from, size_t n, F piece) const;

    uint32_t fDisplacement;
    std::vector<uint8_t> fInline;
    std::vector<External> fExternals;
    uint64_t fExternalBytes = 0;
    bool fOk = true;
    std::unordered_map<const TClass *, uint32_t> fClassTags;
    std::unordered_map<const void *, uint32_t> fObjectTags;
    std::vector<const TClass *> fTagged;
    std::vector<std::pair<InfoStep, const TClass *>> fInfoSteps;
};

} // namespace rootlite

#endif
