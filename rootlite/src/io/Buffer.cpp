/*
 * Assembles the big-endian image of serialised objects and gives it out again in order or by
 * range. Small items are written straight into fInline, while large arrays are noted in fExternals
 * with the inline index they belong before; Emit and Parts weave the two back together, converting
 * referenced values only as they pass. Length counts both kinds, so positions and byte counts
 * refer to the finished image and not to fInline. Writes check the sticky fOk flag first.
 */
#include "io/Buffer.h"

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace rootlite {

namespace {

#ifdef __SSE2__
// Eight 16-bit lanes byte-swapped, then the lanes reordered within each group of 2 (4-byte
// values) or 4 (8-byte values): a 16-byte piece of values in big-endian order.
inline __m128i swapped(__m128i x, unsigned width) {
    // A little-endian 0x11223344 lies in memory as 44 33 22 11; exchanging its two lanes gives 22
    // 11 44 33, and the byte swap at the end 11 22 33 44. Width 2 needs that last step alone.
    if (width == 4) {
        x = _mm_shufflelo_epi16(x, _MM_SHUFFLE(2, 3, 0, 1));
        x = _mm_shufflehi_epi16(x, _MM_SHUFFLE(2, 3, 0, 1));
    } else if (width == 8) {
        x = _mm_shufflelo_epi16(x, _MM_SHUFFLE(0, 1, 2, 3));
        x = _mm_shufflehi_epi16(x, _MM_SHUFFLE(0, 1, 2, 3));
    }
    return _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
}
#endif

} // namespace

void StoreArray(uint8_t *out, const void *in, size_t n, unsigned width) {
    const uint8_t *src = static_cast<const uint8_t *>(in);
    size_t i = 0;
#ifdef __SSE2__
    // A tree's vector branch stores 256 values per entry: 16 bytes at a time.
    if (width == 2 || width == 4 || width == 8) {
        const size_t per = 16 / width;
        // Seven 4-byte values take one vector step of four and leave three to the scalar loops
        // below, which go on from the same i, src and out.
        for (; i + per <= n; i += per, src += 16, out += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out), swapped(x, width));
        }
    }
#endif
    switch (width) {
    case 2:
        for (; i < n; ++i, src += 2, out += 2) {
            uint16_t v;
            std::memcpy(&v, src, 2);
            Store16(out, v);
        }
        break;
    case 4:
        for (; i < n; ++i, src += 4, out += 4) {
            uint32_t v;
            std::memcpy(&v, src, 4);
            Store32(out, v);
        }
        break;
    case 8:
        for (; i < n; ++i, src += 8, out += 8) {
            uint64_t v;
            std::memcpy(&v, src, 8);
            Store64(out, v);
        }
        break;
    default:
        std::memcpy(out, src, n * width);
    }
}

void WBuffer::Raw(const void *p, size_t n) {
    if (!fOk || n == 0) return;
    const size_t at = fInline.size();
    fInline.resize(at + n);
    std::memcpy(fInline.data() + at, p, n);
}

void WBuffer::String(const char *s, size_t n) {
    if (!fOk) return;
    // The long form stores the length as a signed 32-bit number, which sets this limit.
    if (n > 0x7FFFFFFF) {
        Fail();
        return;
    }
    const size_t at = fInline.size();
    // StringBytes must agree with what StoreString writes: 254 characters take 255 bytes, 255 take
    // 260.
    fInline.resize(at + StringBytes(n));
    StoreString(fInline.data() + at, s, n);
}

void WBuffer::Swapped(const void *p, size_t n, unsigned width) {
    if (!fOk || n == 0) return;
    const size_t bytes = n * width;
    // 8192 doubles are exactly 65536 bytes and are held by reference; 8191 are converted and
    // copied at once. The current inline size marks the array's place among the bytes written
    // before and after it.
    if (bytes >= kExternalThreshold) {
        fExternals.push_back({fInline.size(), p, n, width});
        fExternalBytes += bytes;
        return;
    }
    const size_t at = fInline.size();
    fInline.resize(at + bytes);
    StoreArray(fInline.data() + at, p, n, width);
}

void WBuffer::Reference(const void *p, size_t n) {
    if (!fOk || n == 0) return;
    // Width 1 marks bytes that need no conversion, so Emit passes them on as they are. No
    // threshold applies here, and short pieces are referenced too.
    fExternals.push_back({fInline.size(), p, n, 1});
    fExternalBytes += n;
}

namespace {

// Calls part(at, bytes, len) for each value of s whose bytes overlap bytes [off, off + n) of
// its array: the len big-endian bytes of the value that fall at offset at of the range.
template <class F> void sparseBytes(const WBuffer::SparseValues &s, uint64_t off, uint64_t n, F part) {
    const unsigned w = s.width;
    // Rounding off down to a value index keeps a value that starts before the range but reaches
    // into it. With width 8, off 12 and n 8, index 1 yields its last four bytes at 0 and index 2
    // its first four at 4. The search relies on the indices being in increasing order.
    auto it = std::lower_bound(s.index.begin(), s.index.end(), off / w);
    for (; it != s.index.end() && static_cast<uint64_t>(*it) * w < off + n; ++it) {
        const size_t k = static_cast<size_t>(it - s.index.begin());
        uint8_t be[8];
        StoreArray(be, s.values.data() + k * w, 1, w);
        const uint64_t pos = static_cast<uint64_t>(*it) * w;
        const uint64_t a = std::max(pos, off), b = std::min<uint64_t>(pos + w, off + n);
        part(static_cast<size_t>(a - off), be + (a - pos), static_cast<size_t>(b - a));
    }
}

// The bytes of sparse values within [off, off + n) of their array into out, which holds zeros.
void placeSparse(const WBuffer::SparseValues &s, uint64_t off, size_t n, uint8_t *out) {
    sparseBytes(s, off, n, [&](size_t at, const uint8_t *p, size_t len) { std::memcpy(out + at, p, len); });
}

} // namespace

void WBuffer::Sparse(std::shared_ptr<const SparseValues> v, size_t count) {
    if (!fOk || count == 0) return;
    const size_t bytes = count * v->width;
    if (bytes >= kExternalThreshold) {
        // The braces are evaluated left to right, so v->width is read before v is moved from.
        fExternals.push_back({fInline.size(), nullptr, count, v->width, std::move(v)});
        fExternalBytes += bytes;
        return;
    }
    const size_t at = fInline.size();
    fInline.resize(at + bytes, 0);
    placeSparse(*v, 0, bytes, fInline.data() + at);
}

WBuffer::Mark WBuffer::ReserveByteCount() {
    // The first number finds the placeholder in fInline for patching, the second is its place in
    // the whole image; they differ once an array has been held by reference.
    Mark m{fInline.size(), Length()};
    U32(0);
    return m;
}

void WBuffer::SetByteCount(const Mark &m) {
    // After a failure the placeholder may never have been written, so m.at could lie beyond the
    // end of fInline.
    if (!fOk) return;
    // The 4 leaves out the placeholder itself: pos 10 and a length of 110 give 96, stored as
    // 0x40000060.
    const uint64_t count = Length() - m.pos - 4;
    if (count > kMaxByteCount) {
        Fail();
        return;
    }
    Store32(fInline.data() + m.at, static_cast<uint32_t>(count) | kByteCountMask);
}

bool WBuffer::FindClassTag(const TClass *cl, uint32_t &tag) const {
    auto it = fClassTags.find(cl);
    if (it == fClassTags.end()) return false;
    tag = it->second;
    return true;
}

bool WBuffer::FindObjectTag(const void *obj, uint32_t &tag) const {
    auto it = fObjectTags.find(obj);
    if (it == fObjectTags.end()) return false;
    tag = it->second;
    return true;
}

void WBuffer::TagClass(const TClass *cl) {
    if (std::find(fTagged.begin(), fTagged.end(), cl) == fTagged.end()) fTagged.push_back(cl);
}

bool WBuffer::WroteNullSince(uint64_t length) const {
    if (Length() != length + 4 || fInline.size() < 4) return false;
    const size_t end = fInline.size();
    // The four bytes must be inline ones, not the tail of a referenced array.
    if (!fExternals.empty() && fExternals.back().at > end - 4) return false;
    return fInline[end - 4] == 0 && fInline[end - 3] == 0 && fInline[end - 2] == 0 &&
           fInline[end - 1] == 0;
}

bool WBuffer::Emit(const std::function<bool(const uint8_t *, size_t)> &sink) const {
    size_t from = 0;
    std::vector<uint8_t> scratch;
    for (const External &e : fExternals) {
        if (e.at > from && !sink(fInline.data() + from, e.at - from)) return false;
        from = e.at;
        if (e.sparse) {
            constexpr size_t kSlice = 1u << 20;
            const uint64_t bytes = static_cast<uint64_t>(e.count) * e.width;
            scratch.resize(static_cast<size_t>(std::min<uint64_t>(kSlice, bytes)));
            for (uint64_t done = 0; done < bytes;) {
                const size_t n = static_cast<size_t>(std::min<uint64_t>(kSlice, bytes - done));
                // The scratch space is reused and placeSparse writes only the listed values, so
                // old bytes would show through in the gaps.
                std::memset(scratch.data(), 0, n);
                placeSparse(*e.sparse, done, n, scratch.data());
                if (!sink(scratch.data(), n)) return false;
                done += n;
            }
            continue;
        }
        if (e.width == 1) {
            if (!sink(static_cast<const uint8_t *>(e.data), e.count)) return false;
            continue;
        }
        // Convert in slices so the scratch space stays small.
        const size_t perSlice = (1u << 20) / e.width;
        // A slice holds whole values: 131072 doubles fill 1 MiB, and 20 million of them go out in
        // 153 slices.
        scratch.resize(std::min(perSlice, e.count) * e.width);
        const uint8_t *src = static_cast<const uint8_t *>(e.data);
        for (size_t done = 0; done < e.count;) {
            const size_t n = std::min(perSlice, e.count - done);
            StoreArray(scratch.data(), src + done * e.width, n, e.width);
            if (!sink(scratch.data(), n * e.width)) return false;
            done += n;
        }
    }
    if (fInline.size() > from && !sink(fInline.data() + from, fInline.size() - from)) return false;
    return true;
}

std::vector<uint8_t> WBuffer::Flatten() const {
    std::vector<uint8_t> out;
    out.reserve(Length());
    Emit([&](const uint8_t *p, size_t n) {
        out.insert(out.end(), p, p + n);
        return true;
    });
    return out;
}

} // namespace rootlite

namespace rootlite {

namespace {

// The test for n == 0 comes first, since an empty range has no p[0] and n - 1 would wrap around.
bool allZero(const uint8_t *p, size_t n) {
    // Every byte equal to the first, which is zero: the library's vector compare, which stops
    // at the first non-zero byte (and is not slowed down by coverage instrumentation).
    return n == 0 || (p[0] == 0 && std::memcmp(p, p + 1, n - 1) == 0);
}

// The big-endian bytes [off, off + n) of an array of width-byte host values: whole values
// through StoreArray, values cut by the range's ends one at a time.
template <class Whole, class Cut>
void arrayBytes(const uint8_t *src, unsigned width, uint64_t off, size_t n, Whole whole, Cut cut) {
    // With width 4, off 6 and n 9, the loop cuts 2 bytes from the value at 4, passes the value at
    // 8 whole, and cuts 3 bytes from the value at 12.
    const uint64_t end = off + n;
    size_t done = 0;
    while (off < end) {
        const unsigned in = static_cast<unsigned>(off % width);
        if (in == 0 && end - off >= width) {
            const size_t k = static_cast<size_t>((end - off) / width);
            whole(src + off, k, done);
            off += k * width;
            done += k * width;
        } else {
            // A cut value is converted in full first, because the wanted bytes are counted in
            // big-endian order, not in host order.
            uint8_t value[8];
            StoreArray(value, src + (off - in), 1, width);
            const size_t take = static_cast<size_t>(std::min<uint64_t>(width - in, end - off));
            cut(value + in, take, done);
            off += take;
            done += take;
        }
    }
}

} // namespace

template <class F> void WBuffer::Parts(uint64_t from, size_t n, F piece) const {
    const uint64_t end = from + n;
    uint64_t pos = 0;
    size_t inlineFrom = 0;
    auto visit = [&](const uint8_t *in, const External *ext, uint64_t len) {
        // Clips the part [pos, pos + len) to the range. With 10 inline bytes before a large array,
        // from 5 and n 20 give 5 inline bytes at offset 0, then 15 bytes of the array at offset 5.
        // An empty part never reaches piece, so a null first argument there means an external.
        const uint64_t a = std::max(pos, from), b = std::min(pos + len, end);
        if (a < b) piece(in, ext, a - pos, static_cast<size_t>(b - a), static_cast<size_t>(a - from));
        pos += len;
    };
    for (const External &e : fExternals) {
        if (pos >= end) return;
        visit(fInline.data() + inlineFrom, nullptr, e.at - inlineFrom);
        inlineFrom = e.at;
        visit(nullptr, &e, static_cast<uint64_t>(e.count) * e.width);
    }
    if (pos < end) visit(fInline.data() + inlineFrom, nullptr, fInline.size() - inlineFrom);
}

void WBuffer::CopyRange(uint64_t from, size_t n, uint8_t *out) const {
    Parts(from, n, [&](const uint8_t *in, const External *e, uint64_t off, size_t len, size_t at) {
        if (!in && e->sparse) {
            std::memset(out + at, 0, len);
            placeSparse(*e->sparse, off, len, out + at);
            return;
        }
        if (in || e->width == 1) {
            const uint8_t *src = in ? in : static_cast<const uint8_t *>(e->data);
            std::memcpy(out + at, src + off, len);
            return;
        }
        arrayBytes(
            static_cast<const uint8_t *>(e->data), e->width, off, len,
            [&](const uint8_t *p, size_t k, size_t d) { StoreArray(out + at + d, p, k, e->width); },
            [&](const uint8_t *p, size_t k, size_t d) { std::memcpy(out + at + d, p, k); });
    });
}

bool WBuffer::ZeroRange(uint64_t from, size_t n) const {
    bool zero = true;
    Parts(from, n, [&](const uint8_t *in, const External *e, uint64_t off, size_t len, size_t) {
        // Parts cannot be stopped by its callback, so once a non-zero byte is found the remaining
        // pieces return here.
        if (!zero) return;
        if (!in && e->sparse) {
            // Gaps between listed values are zero by definition. A listed value can still pass
            // when only zero bytes of it fall in the range, as with the last six of the double
            // 1.0.
            sparseBytes(*e->sparse, off, len,
                        [&](size_t, const uint8_t *p, size_t k) { zero = zero && allZero(p, k); });
            return;
        }
        if (in || e->width == 1) {
            zero = allZero((in ? in : static_cast<const uint8_t *>(e->data)) + off, len);
            return;
        }
        // A whole value is zero in either byte order.
        arrayBytes(
            static_cast<const uint8_t *>(e->data), e->width, off, len,
            [&](const uint8_t *p, size_t k, size_t) { zero = zero && allZero(p, k * e->width); },
            [&](const uint8_t *p, size_t k, size_t) { zero = zero && allZero(p, k); });
    });
    return zero;
}

} // namespace rootlite
