#ifndef ROOTLITE_BASE_SPARSECELLS_H
#define ROOTLITE_BASE_SPARSECELLS_H

#include "RtypesCore.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rootlite {
// For each page that [p, p + bytes) touches (pageSize bytes each), whether it surely reads as
// zeros because nothing was ever written to it; empty when the system cannot tell (Pages.cpp).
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

#endif
