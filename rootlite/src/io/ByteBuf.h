/*
 * Holds bytes in one heap block that grows ahead of need, handing out raw, uninitialised space at
 * its end for callers to fill.
 */
#ifndef ROOTLITE_IO_BYTEBUF_H
#define ROOTLITE_IO_BYTEBUF_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

namespace rootlite {

// Bytes without zero-filling on growth, so that appending an entry costs a copy only.
class ByteBuf {
  public:
    void reserve(size_t n) {
        if (n <= fCap) return;
        std::unique_ptr<uint8_t[]> p(new uint8_t[n]);
        if (fSize) std::memcpy(p.get(), fData.get(), fSize);
        fData = std::move(p);
        fCap = n;
    }
    uint8_t *grow(size_t n) {
        // Asks for twice the new total: 10 bytes held plus 6 more at capacity 12 reserves 32, so
        // later appends rarely copy. Pointers taken before such a move dangle.
        if (fSize + n > fCap) reserve(2 * (fSize + n));
        uint8_t *at = fData.get() + fSize;
        fSize += n;
        return at;
    }
    const uint8_t *data() const { return fData.get(); }
    uint8_t *data() { return fData.get(); }
    size_t size() const { return fSize; }
    size_t capacity() const { return fCap; }
    void resize_uninit(size_t n) {
        reserve(n);
        fSize = n;
    }
    // Keeps the block, so refilling needs no allocation.
    void clear() { fSize = 0; }
    void swap(ByteBuf &o) noexcept {
        std::swap(fData, o.fData);
        std::swap(fSize, o.fSize);
        std::swap(fCap, o.fCap);
    }

  private:
    std::unique_ptr<uint8_t[]> fData;
    size_t fSize = 0, fCap = 0;
};

} // namespace rootlite

#endif
