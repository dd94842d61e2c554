#ifndef ROOTLITE_IO_WIRE_H
#define ROOTLITE_IO_WIRE_H

// The marks of ROOT's object streaming, for the writing and the reading buffer alike.

#include <cstdint>

namespace rootlite {

// Set in a byte count word (the count itself is the low 30 bits).
constexpr uint32_t kByteCountMask = 0x40000000;
// In place of a class tag: the class name follows, zero-terminated.
constexpr uint32_t kNewClassTag = 0xFFFFFFFF;
// Set in a tag that refers to a class written before (else it refers to an object).
constexpr uint32_t kClassMask = 0x80000000;
// Tags are buffer positions + 2, so that 0 stays "null".
constexpr uint32_t kMapOffset = 2;
// The largest count a byte count word holds.
constexpr uint32_t kMaxByteCount = 0x3FFFFFFE;

} // namespace rootlite

#endif
