#ifndef ROOTLITE_TArray
#define ROOTLITE_TArray

#include "Rtypes.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace rootlite {
// For each page that [p, p + bytes) touches (pageSize bytes each), whether it surely reads as
// zeros because nothing was ever written to it; empty when the system cannot tell.
std::vector<bool> NeverWrittenPages(const void *p, size_t bytes, size_t &pageSize);

// The cells of an array kept sparse, index -> value: one table of (index, value) slots with
// linear probing, so that finding a cell costs about one cache line rather than a chain of
// nodes (as std::unordered_map's would). At most half the slots are used.
template <class T> class SparseCells {
  public:
    size_t size() const { return fCount; }
    T *find(Int_t i) {
        if (fSlots.empty()) return nullptr;
        for (size_t k = Home(i);; k = (k + 1) & fMask) {
            if (fSlots[k].index == i) return &fSlots[k].value;
            if (fSlots[k].index == kEmpty) return nullptr;
        }
    }
    const T *find(Int_t i) const { return const_cast<SparseCells *>(this)->find(i); }
    // Sets the value of i (i >= 0), present or not.
    void set(Int_t i, T v) {
        if (T *p = find(i)) {
            *p = v;
            return;
        }
        if (2 * (fCount + 1) > fSlots.size()) Grow();
        size_t k = Home(i);
        while (fSlots[k].index != kEmpty)
            k = (k + 1) & fMask;
        fSlots[k] = {i, v};
        ++fCount;
    }
    void erase(Int_t i) {
        if (fSlots.empty()) return;
        size_t hole = Home(i);
        while (fSlots[hole].index != i) {
            if (fSlots[hole].index == kEmpty) return;
            hole = (hole + 1) & fMask;
        }
        // Later slots of the run move back into the hole unless that would put them before
        // their home slot: every cell stays reachable from its home without empty slots between.
        for (size_t k = (hole + 1) & fMask; fSlots[k].index != kEmpty; k = (k + 1) & fMask) {
            const size_t home = Home(fSlots[k].index);
            const bool stays = hole <= k ? (hole < home && home <= k) : (hole < home || home <= k);
            if (stays) continue;
            fSlots[hole] = fSlots[k];
            hole = k;
        }
        fSlots[hole].index = kEmpty;
        --fCount;
    }
    void clear() {
        fSlots.clear();
        fCount = 0;
        fMask = 0;
        fShift = 32;
    }
    // f(index, value) for every cell, in no particular order.
    template <class F> void each(F f) const {
        for (const Slot &s : fSlots)
            if (s.index != kEmpty) f(s.index, s.value);
    }

  private:
    static constexpr Int_t kEmpty = -1;
    struct Slot {
        Int_t index;
        T value;
    };
    // Fibonacci hashing: neighbouring cells, filled together, land far apart.
    size_t Home(Int_t i) const { return (static_cast<uint32_t>(i) * 0x9E3779B1u) >> fShift; }
    void Grow() {
        std::vector<Slot> old;
        old.swap(fSlots);
        const size_t n = old.empty() ? 1024 : 2 * old.size();
        fSlots.assign(n, Slot{kEmpty, T(0)});
        fMask = n - 1;
        fShift = 32;
        for (size_t m = n; m > 1; m >>= 1)
            --fShift;
        fCount = 0;
        for (const Slot &s : old)
            if (s.index != kEmpty) {
                size_t k = Home(s.index);
                while (fSlots[k].index != kEmpty)
                    k = (k + 1) & fMask;
                fSlots[k] = s;
                ++fCount;
            }
    }
    std::vector<Slot> fSlots;
    size_t fCount = 0, fMask = 0;
    int fShift = 32;
};
} // namespace rootlite

// Base of the fixed-size arrays of basic values that histograms and trees keep.
class TArray {
  public:
    TArray() = default;
    explicit TArray(Int_t n) : fN(n < 0 ? 0 : n) {}
    virtual ~TArray() = default;
    Int_t GetSize() const { return fN; }
    virtual void Set(Int_t n) = 0;
    virtual Double_t GetAt(Int_t i) const = 0;
    virtual void SetAt(Double_t v, Int_t i) = 0;

    Int_t fN = 0;
};

// The arrays themselves (TArrayD, TArrayF, TArrayI name them). Zero-initialised storage from
// calloc: a large histogram whose cells are never touched does not cost resident memory.
template <class T> class TArrayT : public TArray {
  public:
    TArrayT() = default;
    explicit TArrayT(Int_t n) { Set(n); }
    TArrayT(Int_t n, const T *array) { Set(n, array); }
    TArrayT(const TArrayT &other) : TArray() { CopyFrom(other); }
    TArrayT &operator=(const TArrayT &other) {
        if (this != &other) CopyFrom(other);
        return *this;
    }
    ~TArrayT() override { std::free(fArray); }

    // Keeps existing values, zeroes new ones.
    void Set(Int_t n) override {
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
    void Set(Int_t n, const T *array) {
        fSparse.reset();
        std::free(fArray);
        fArray = nullptr;
        fN = 0;
        Set(n);
        if (array && fN > 0) std::memcpy(fArray, array, sizeof(T) * static_cast<size_t>(fN));
    }
    void Reset(T val = 0) {
        if (fSparse && IsZero(val)) {
            fSparse->clear();
            return;
        }
        MakePlain();
        for (Int_t i = 0; i < fN; ++i)
            fArray[i] = val;
    }
    // Takes over memory from malloc.
    void Adopt(Int_t n, T *array) {
        fSparse.reset();
        std::free(fArray);
        fArray = array;
        fN = n;
    }
    T At(Int_t i) const {
        if (i < 0 || i >= fN) return 0;
        if (!fSparse) return fArray[i];
        const T *p = fSparse->find(i);
        return p ? *p : T(0);
    }
    Double_t GetAt(Int_t i) const override { return At(i); }
    void SetAt(Double_t v, Int_t i) override { AddAt(static_cast<T>(v), i); }
    // As ROOT's: sets the value.
    void AddAt(T v, Int_t i) {
        if (i < 0 || i >= fN) return;
        if (!fSparse) {
            fArray[i] = v;
        } else if (IsZero(v)) {
            fSparse->erase(i);
        } else {
            fSparse->set(i, v);
            Grown();
        }
    }
    T &operator[](Int_t i) {
        MakePlain();
        return fArray[i];
    }
    T operator[](Int_t i) const { return fSparse ? At(i) : fArray[i]; }
    const T *GetArray() const {
        MakePlain();
        return fArray;
    }
    T *GetArray() {
        MakePlain();
        return fArray;
    }
    Double_t GetSum() const {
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

    bool IsSparse() const { return fSparse != nullptr; }
    // The values not zero, by index (only while sparse).
    std::vector<std::pair<Int_t, T>> SortedValues() const {
        std::vector<std::pair<Int_t, T>> v;
        if (!fSparse) return v;
        v.reserve(fSparse->size());
        fSparse->each([&](Int_t i, T x) { v.emplace_back(i, x); });
        std::sort(v.begin(), v.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        return v;
    }
    // fArray[i] += w, in either form (i within the array).
    void AddTo(Int_t i, T w) {
        if (!fSparse) {
            fArray[i] += w;
            return;
        }
        T *p = fSparse->find(i);
        const T v = (p ? *p : T(0)) + w;
        if (IsZero(v)) {
            if (p) fSparse->erase(i);
        } else if (p) {
            *p = v;
        } else {
            fSparse->set(i, v);
            Grown();
        }
    }

    static constexpr Int_t kSparseMost = 16;

    T *fArray = nullptr;

  protected:
    // rootlite: keeps the values as (index, value) pairs, with fArray null meanwhile, for a
    // large array that stays mostly empty (a histogram of many cells and few fills). The array
    // turns plain again once more than one value in kSparseMost is set, and when GetArray()
    // or the non-const operator[] is used; everything else, writing included, uses the pairs.
    // Protected: only a class whose own code goes through At, AddAt and AddTo may offer it
    // (TH2D does).
    void KeepSparse() {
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
            if (!IsZero(fArray[i])) {
                if (static_cast<Int_t>(kept->size()) >= fN / kSparseMost) return;
                kept->set(i, fArray[i]);
            }
        }
        std::free(fArray);
        fArray = nullptr;
        fSparse = std::move(kept);
    }

  private:
    // Zero in every bit: -0.0 is a value like any other.
    static bool IsZero(T v) {
        T zero = 0;
        return std::memcmp(&v, &zero, sizeof(T)) == 0;
    }
    void CopyFrom(const TArrayT &other) {
        if (!other.fSparse) {
            Set(other.fN, other.fArray);
            return;
        }
        std::free(fArray);
        fArray = nullptr;
        fN = other.fN;
        fSparse = std::make_unique<rootlite::SparseCells<T>>(*other.fSparse);
    }
    void Grown() {
        if (static_cast<Int_t>(fSparse->size()) > fN / kSparseMost) MakePlain();
    }
    // Logically const: the values stay what they are.
    void MakePlain() const {
        if (!fSparse) return;
        auto *self = const_cast<TArrayT *>(this);
        T *p = static_cast<T *>(std::calloc(static_cast<size_t>(fN), sizeof(T)));
        if (!p && fN > 0) throw std::bad_alloc();
        if (fN > 0) fSparse->each([p](Int_t i, T v) { p[i] = v; });
        self->fArray = p;
        self->fSparse.reset();
    }

    std::unique_ptr<rootlite::SparseCells<T>> fSparse;
};

#endif
