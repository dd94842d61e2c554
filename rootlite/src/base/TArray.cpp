// The arrays' storage: plain (calloc) or, for a large array that stays mostly empty, the
// sparse cells of base/SparseCells.h.

#include "TArray.h"

#include "base/SparseCells.h"

namespace {

// Zero in every bit: -0.0 is a value like any other.
template <class T> bool isZero(T v) {
    T zero = 0;
    return std::memcmp(&v, &zero, sizeof(T)) == 0;
}

} // namespace

template <class T> void TArrayT<T>::DropCells::operator()(rootlite::SparseCells<T> *cells) const {
    delete cells;
}

template <class T> void TArrayT<T>::Set(Int_t n) {
    if (n < 0) n = 0;
    if (n == fN) return;
    MakePlain();
    T *p = nullptr;
    if (n > 0) {
        p = static_cast<T *>(std::calloc(static_cast<size_t>(n), sizeof(T)));
        if (!p) throw std::bad_alloc();
        if (fArray) std::memcpy(p, fArray, sizeof(T) * static_cast<size_t>(fN < n ? fN : n));
    }
    std::free(fArray);
    fArray = p;
    fN = n;
}

template <class T> void TArrayT<T>::Set(Int_t n, const T *array) {
    fSparse.reset();
    std::free(fArray);
    fArray = nullptr;
    fN = 0;
    Set(n);
    if (array && fN > 0) std::memcpy(fArray, array, sizeof(T) * static_cast<size_t>(fN));
}

template <class T> void TArrayT<T>::Reset(T val) {
    if (fSparse && isZero(val)) {
        fSparse->clear();
        return;
    }
    MakePlain();
    for (Int_t i = 0; i < fN; ++i)
        fArray[i] = val;
}

template <class T> void TArrayT<T>::Adopt(Int_t n, T *array) {
    fSparse.reset();
    std::free(fArray);
    fArray = array;
    fN = n;
}

template <class T> T TArrayT<T>::SparseAt(Int_t i) const {
    const T *p = fSparse->find(i);
    return p ? *p : T(0);
}

template <class T> void TArrayT<T>::SparseSet(Int_t i, T v) {
    if (isZero(v)) {
        fSparse->erase(i);
        return;
    }
    fSparse->set(i, v);
    // More than one value in kSparseMost: plain again.
    if (static_cast<Int_t>(fSparse->size()) > fN / kSparseMost) Unsparse();
}

template <class T> void TArrayT<T>::SparseAdd(Int_t i, T w) {
    T *p = fSparse->find(i);
    const T v = (p ? *p : T(0)) + w;
    if (isZero(v)) {
        if (p) fSparse->erase(i);
    } else if (p) {
        *p = v;
    } else {
        fSparse->set(i, v);
        if (static_cast<Int_t>(fSparse->size()) > fN / kSparseMost) Unsparse();
    }
}

template <class T> Double_t TArrayT<T>::GetSum() const {
    Double_t s = 0;
    if (fSparse) {
        for (const auto &v : SortedValues())
            s += v.second;
        return s;
    }
    for (Int_t i = 0; i < fN; ++i)
        s += fArray[i];
    return s;
}

template <class T> std::vector<std::pair<Int_t, T>> TArrayT<T>::SortedValues() const {
    std::vector<std::pair<Int_t, T>> v;
    if (!fSparse) return v;
    v.reserve(fSparse->size());
    fSparse->each([&](Int_t i, T x) { v.emplace_back(i, x); });
    std::sort(v.begin(), v.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    return v;
}

template <class T> void TArrayT<T>::KeepSparse() {
    if (fSparse || fN == 0) return;
    auto kept = std::make_unique<rootlite::SparseCells<T>>();
    // Pages never written are passed over unread: reading them would map each one.
    size_t page = 0;
    std::vector<bool> blank =
        rootlite::NeverWrittenPages(fArray, sizeof(T) * static_cast<size_t>(fN), page);
    if (reinterpret_cast<uintptr_t>(fArray) % sizeof(T) != 0) blank.clear(); // values cut by pages
    const uintptr_t base = reinterpret_cast<uintptr_t>(fArray) / (page ? page : 1);
    for (Int_t i = 0; i < fN; ++i) {
        if (!blank.empty()) {
            const uintptr_t at = reinterpret_cast<uintptr_t>(fArray + i);
            if (blank[at / page - base]) {
                // The next page's first value, less one.
                i += static_cast<Int_t>((page - at % page) / sizeof(T)) - 1;
                continue;
            }
        }
        if (!isZero(fArray[i])) {
            if (static_cast<Int_t>(kept->size()) >= fN / kSparseMost) return;
            kept->set(i, fArray[i]);
        }
    }
    std::free(fArray);
    fArray = nullptr;
    fSparse.reset(kept.release());
}

template <class T> void TArrayT<T>::CopyFrom(const TArrayT &other) {
    if (!other.fSparse) {
        Set(other.fN, other.fArray);
        return;
    }
    std::free(fArray);
    fArray = nullptr;
    fN = other.fN;
    fSparse.reset(new rootlite::SparseCells<T>(*other.fSparse));
}

template <class T> void TArrayT<T>::Unsparse() {
    T *p = static_cast<T *>(std::calloc(static_cast<size_t>(fN), sizeof(T)));
    if (!p && fN > 0) throw std::bad_alloc();
    if (fN > 0) fSparse->each([p](Int_t i, T v) { p[i] = v; });
    fArray = p;
    fSparse.reset();
}

template class TArrayT<Double_t>;
template class TArrayT<Float_t>;
template class TArrayT<Int_t>;
