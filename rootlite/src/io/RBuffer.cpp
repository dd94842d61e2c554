#include "io/RBuffer.h"

namespace rootlite {

bool RBuffer::Need(size_t n) {
    if (!fOk) return false;
    if (n > fSize || fPos > fSize - n) {
        Fail("read past the end of the record");
        return false;
    }
    return true;
}

void RBuffer::Fail(const std::string &why) {
    if (fOk) fError = why;
    fOk = false;
    fPos = fSize;
}

std::string RBuffer::String() {
    uint32_t n = U8();
    if (n == 255) n = U32();
    std::string s;
    if (!Need(n)) return s;
    s.assign(reinterpret_cast<const char *>(fData + fPos), n);
    fPos += n;
    return s;
}

std::string RBuffer::CString() {
    std::string s;
    if (!fOk) return s;
    const void *z = std::memchr(fData + fPos, 0, fSize - fPos);
    if (!z) {
        Fail("unterminated class name");
        return s;
    }
    const size_t n = static_cast<const uint8_t *>(z) - (fData + fPos);
    s.assign(reinterpret_cast<const char *>(fData + fPos), n);
    fPos += n + 1;
    return s;
}

void RBuffer::Bytes(void *dst, size_t n) {
    if (!Need(n)) {
        if (n) std::memset(dst, 0, n);
        return;
    }
    std::memcpy(dst, fData + fPos, n);
    fPos += n;
}

void RBuffer::Skip(size_t n) {
    if (Need(n)) fPos += n;
}

void RBuffer::Array(void *dst, size_t n, unsigned width) {
    if (n && (n > fSize / width || !Need(n * width))) {
        Fail("array longer than the record");
        return;
    }
    uint8_t *out = static_cast<uint8_t *>(dst);
    const uint8_t *in = fData + fPos;
    for (size_t i = 0; i < n; ++i, in += width, out += width)
        for (unsigned k = 0; k < width; ++k) out[k] = in[width - 1 - k];
    fPos += n * width;
}

RBuffer::Object RBuffer::ReadVersion() {
    Object o;
    const size_t start = fPos;
    const uint32_t first = U32();
    if (first & kByteCountMask) {
        const uint64_t count = first & ~kByteCountMask;
        if (count < 2 || count > fSize - fPos) {
            Fail("byte count outside the record");
            return o;
        }
        o.end = fPos + count;
        o.version = I16();
    } else {
        // No byte count: the first two bytes were the version (TObject-like headers).
        Seek(start);
        o.version = I16();
    }
    return o;
}

void RBuffer::Finish(const Object &o) {
    if (o.end && fOk) Seek(o.end);
}

void RBuffer::Seek(size_t pos) {
    if (!fOk) return;
    if (pos > fSize) {
        Fail("position outside the record");
        return;
    }
    fPos = pos;
}

RBuffer::Pointer RBuffer::ReadPointer() {
    Pointer p;
    const size_t start = fPos;
    const uint32_t first = U32();
    if (!fOk || first == 0) return p;
    if (!(first & kByteCountMask)) {
        p.kind = Pointer::kReference;
        p.tag = first;
        return p;
    }
    const uint64_t count = first & ~kByteCountMask;
    if (count < 4 || count > fSize - fPos) {
        Fail("byte count outside the record");
        return p;
    }
    p.end = fPos + count;
    const size_t tagAt = fPos;
    const uint32_t tag = U32();
    if (tag == kNewClassTag) {
        p.className = CString();
        AddClassTag(TagOf(tagAt), p.className);
    } else if (tag & kClassMask) {
        const std::string *name = FindClassTag(tag & ~kClassMask);
        if (!name) {
            Fail("reference to an unknown class");
            return p;
        }
        p.className = *name;
    } else {
        Fail("object without a class");
        return p;
    }
    if (!fOk) return p;
    p.kind = Pointer::kObject;
    p.tag = TagOf(start);
    return p;
}

const std::string *RBuffer::FindClassTag(uint32_t tag) const {
    auto it = fClasses.find(tag);
    return it == fClasses.end() ? nullptr : &it->second;
}

void *RBuffer::FindObjectTag(uint32_t tag) const {
    auto it = fObjects.find(tag);
    return it == fObjects.end() ? nullptr : it->second;
}

} // namespace rootlite
