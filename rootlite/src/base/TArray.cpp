#include "TArrayD.h"
#include "TArrayF.h"
#include "TArrayI.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

template <class T> T *resize(T *old, Int_t oldN, Int_t n) {
    if (n <= 0) {
        std::free(old);
        return nullptr;
    }
    T *p = static_cast<T *>(std::calloc(static_cast<size_t>(n), sizeof(T)));
    if (!p) throw std::bad_alloc();
    if (old) {
        std::memcpy(p, old, sizeof(T) * static_cast<size_t>(oldN < n ? oldN : n));
        std::free(old);
    }
    return p;
}

} // namespace

TArrayD::TArrayD(Int_t n, const Double_t *array) {
    Set(n, array);
}
TArrayD::TArrayD(const TArrayD &other) : TArray() {
    Set(other.fN, other.fArray);
}
TArrayD &TArrayD::operator=(const TArrayD &other) {
    if (this != &other) Set(other.fN, other.fArray);
    return *this;
}
TArrayD::~TArrayD() {
    std::free(fArray);
}

void TArrayD::Set(Int_t n) {
    if (n < 0) n = 0;
    if (n == fN) return;
    fArray = resize(fArray, fN, n);
    fN = n;
}

void TArrayD::Set(Int_t n, const Double_t *array) {
    if (n < 0) n = 0;
    std::free(fArray);
    fArray = nullptr;
    fN = 0;
    Set(n);
    if (array && n > 0) std::memcpy(fArray, array, sizeof(Double_t) * static_cast<size_t>(n));
}

void TArrayD::Reset(Double_t val) {
    if (val == 0) {
        if (fN > 0) std::memset(fArray, 0, sizeof(Double_t) * static_cast<size_t>(fN));
        return;
    }
    for (Int_t i = 0; i < fN; ++i)
        fArray[i] = val;
}

void TArrayD::Adopt(Int_t n, Double_t *array) {
    std::free(fArray);
    fArray = array;
    fN = n;
}

Double_t TArrayD::GetSum() const {
    Double_t s = 0;
    for (Int_t i = 0; i < fN; ++i)
        s += fArray[i];
    return s;
}

TArrayF::TArrayF(const TArrayF &other) : TArray() {
    *this = other;
}
TArrayF &TArrayF::operator=(const TArrayF &other) {
    if (this == &other) return *this;
    std::free(fArray);
    fArray = nullptr;
    fN = 0;
    Set(other.fN);
    if (fN > 0) std::memcpy(fArray, other.fArray, sizeof(Float_t) * static_cast<size_t>(fN));
    return *this;
}
TArrayF::~TArrayF() {
    std::free(fArray);
}

void TArrayF::Set(Int_t n) {
    if (n < 0) n = 0;
    if (n == fN) return;
    fArray = resize(fArray, fN, n);
    fN = n;
}

void TArrayF::Reset(Float_t val) {
    for (Int_t i = 0; i < fN; ++i)
        fArray[i] = val;
}

Double_t TArrayF::GetSum() const {
    Double_t s = 0;
    for (Int_t i = 0; i < fN; ++i)
        s += fArray[i];
    return s;
}

TArrayI::TArrayI(const TArrayI &other) : TArray() {
    *this = other;
}
TArrayI &TArrayI::operator=(const TArrayI &other) {
    if (this == &other) return *this;
    std::free(fArray);
    fArray = nullptr;
    fN = 0;
    Set(other.fN);
    if (fN > 0) std::memcpy(fArray, other.fArray, sizeof(Int_t) * static_cast<size_t>(fN));
    return *this;
}
TArrayI::~TArrayI() {
    std::free(fArray);
}

void TArrayI::Set(Int_t n) {
    if (n < 0) n = 0;
    if (n == fN) return;
    fArray = resize(fArray, fN, n);
    fN = n;
}
