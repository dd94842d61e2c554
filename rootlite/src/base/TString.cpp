/*
 * Supplies searching, replacing and printf-style formatting for strings. Format and Form share
 * vformat, which measures the result and grows its buffer as needed; Format returns its own
 * string, while Form lends a pointer into a ring kept per thread.
 */
#include "TString.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

std::string vformat(const char *fmt, va_list ap) {
    if (!fmt) return std::string();
    char small[256];
    va_list copy;
    // The first pass uses up its argument list, and a long result needs a second one.
    va_copy(copy, ap);
    int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0) return std::string();
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, n);
    // One extra byte for the terminator: 300 characters need 301, then the string shrinks to 300.
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(&out[0], out.size(), fmt, ap);
    out.resize(n);
    return out;
}

} // namespace

TString &TString::ReplaceAll(const char *s1, const char *s2) {
    // An empty pattern would match everywhere without advancing the loop.
    if (!s1 || !*s1) return *this;
    const std::string from(s1), to(s2 ? s2 : "");
    std::string out;
    size_t pos = 0;
    for (size_t hit; (hit = fData.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
        out.append(fData, pos, hit - pos);
        out += to;
    }
    // The pattern is not empty, so pos is still 0 only when nothing matched.
    if (pos == 0) return *this;
    out.append(fData, pos, std::string::npos);
    fData.swap(out);
    return *this;
}

Bool_t TString::BeginsWith(const char *s) const {
    const size_t n = s ? std::strlen(s) : 0;
    return fData.compare(0, n, s ? s : "") == 0 && fData.size() >= n;
}

Bool_t TString::EndsWith(const char *s) const {
    const size_t n = s ? std::strlen(s) : 0;
    return fData.size() >= n && fData.compare(fData.size() - n, n, s ? s : "") == 0;
}

Ssiz_t TString::Index(const char *s, Ssiz_t start) const {
    size_t p = fData.find(s ? s : "", start < 0 ? 0 : start);
    return p == std::string::npos ? -1 : static_cast<Ssiz_t>(p);
}

Ssiz_t TString::Last(char c) const {
    size_t p = fData.rfind(c);
    return p == std::string::npos ? -1 : static_cast<Ssiz_t>(p);
}

TString TString::Format(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    TString r(vformat(fmt, ap));
    va_end(ap);
    return r;
}

const char *Form(const char *fmt, ...) {
    static thread_local std::string ring[64];
    static thread_local unsigned next = 0;
    // A returned pointer stays valid until the 64th later call on the same thread reuses its slot.
    std::string &slot = ring[next++ % 64];
    va_list ap;
    va_start(ap, fmt);
    slot = vformat(fmt, ap);
    va_end(ap);
    return slot.c_str();
}
