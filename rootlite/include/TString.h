/*
 * Puts ROOT's TString interface on top of a single std::string, which does the storage and
 * copying. The inline members that take a C string treat a null pointer as an empty string. Data()
 * and the implicit conversion hand out the internal buffer, while Format and the + operators
 * return new strings and leave their operands alone.
 */
#ifndef ROOTLITE_TString
#define ROOTLITE_TString

#include "RtypesCore.h"

#include <string>

class TString {
  public:
    TString() = default;
    TString(const char *s) : fData(s ? s : "") {}
    TString(const std::string &s) : fData(s) {}
    // Copies exactly n characters, zero bytes included, so s must have at least n of them; for a
    // null s, n is ignored.
    TString(const char *s, Ssiz_t n) : fData(s ? std::string(s, n) : std::string()) {}

    const char *Data() const { return fData.c_str(); }
    Ssiz_t Length() const { return static_cast<Ssiz_t>(fData.size()); }
    Bool_t IsNull() const { return fData.empty(); }
    // Points into this string's own buffer, so the result is good only until the string is changed
    // or destroyed.
    operator const char *() const { return fData.c_str(); }
    const std::string &str() const { return fData; }

    TString &ReplaceAll(const char *s1, const char *s2);
    // Passes through Data(), so a zero byte inside either argument ends it there.
    TString &ReplaceAll(const TString &s1, const TString &s2) {
        return ReplaceAll(s1.Data(), s2.Data());
    }
    // An empty or null s is found at position 0, so the answer is true even when this string is
    // empty.
    Bool_t Contains(const char *s) const { return fData.find(s ? s : "") != std::string::npos; }
    Bool_t BeginsWith(const char *s) const;
    Bool_t EndsWith(const char *s) const;
    Ssiz_t Index(const char *s, Ssiz_t start = 0) const;
    Ssiz_t Last(char c) const;

    TString &Append(const char *s) {
        fData += (s ? s : "");
        return *this;
    }
    TString &operator=(const char *s) {
        fData = s ? s : "";
        return *this;
    }
    TString &operator+=(const char *s) { return Append(s); }
    TString &operator+=(const TString &s) {
        fData += s.fData;
        return *this;
    }
    TString &operator+=(char c) {
        fData += c;
        return *this;
    }

    static TString Format(const char *fmt, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 1, 2)))
#endif
        ;

    friend bool operator==(const TString &a, const TString &b) {
        return a.fData == b.fData;
    }
    friend bool operator==(const TString &a, const char *b) {
        return a.fData == (b ? b : "");
    }
    friend bool operator!=(const TString &a, const TString &b) {
        return !(a == b);
    }
    friend bool operator!=(const TString &a, const char *b) {
        return !(a == b);
    }
    friend TString operator+(const TString &a, const char *b) {
        TString r(a);
        r += b;
        return r;
    }
    friend TString operator+(const TString &a, const TString &b) {
        TString r(a);
        r += b;
        return r;
    }
    friend TString operator+(const char *a, const TString &b) {
        TString r(a);
        r += b;
        return r;
    }

  private:
    std::string fData;
};

// printf-like formatting into a rotating set of buffers, so that several results can be
// used in one expression; each result stays valid until 64 further calls.
const char *Form(const char *fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

#endif
