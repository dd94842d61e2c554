#include "io/Buffer.h"

#include <algorithm>

namespace rootlite {

void StoreArray(uint8_t *out, const void *in, size_t n, unsigned width) {
    const uint8_t *src = static_cast<const uint8_t *>(in);
    switch (width) {
    case 2:
        for (size_t i = 0; i < n; ++i, src += 2, out += 2) {
            uint16_t v;
            std::memcpy(&v, src, 2);
            Store16(out, v);
        }
        break;
    case 4:
        for (size_t i = 0; i < n; ++i, src += 4, out += 4) {
            uint32_t v;
            std::memcpy(&v, src, 4);
            Store32(out, v);
        }
        break;
    case 8:
        for (size_t i = 0; i < n; ++i, src += 8, out += 8) {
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
    if (n > 0x7FFFFFFF) {
        Fail();
        return;
    }
    const size_t at = fInline.size();
    fInline.resize(at + StringBytes(n));
    StoreString(fInline.data() + at, s, n);
}

void WBuffer::Swapped(const void *p, size_t n, unsigned width) {
    if (!fOk || n == 0) return;
    const size_t bytes = n * width;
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
    fExternals.push_back({fInline.size(), p, n, 1});
    fExternalBytes += n;
}

WBuffer::Mark WBuffer::ReserveByteCount() {
    Mark m{fInline.size(), Length()};
    U32(0);
    return m;
}

void WBuffer::SetByteCount(const Mark &m) {
    if (!fOk) return;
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

bool WBuffer::Emit(const std::function<bool(const uint8_t *, size_t)> &sink) const {
    size_t from = 0;
    std::vector<uint8_t> scratch;
    for (const External &e : fExternals) {
        if (e.at > from && !sink(fInline.data() + from, e.at - from)) return false;
        from = e.at;
        if (e.width == 1) {
            if (!sink(static_cast<const uint8_t *>(e.data), e.count)) return false;
            continue;
        }
        // Convert in slices so the scratch space stays small.
        const size_t perSlice = (1u << 20) / e.width;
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
