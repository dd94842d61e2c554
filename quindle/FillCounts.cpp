#include "FillCounts.h"

#include "TH1.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace quindle {

bool apply_counts(TH1 &h, const uint64_t *counts, size_t n, uint64_t beyond) {
    if (h.GetEntries() != 0 || TH1::GetStatOverflows()) return false;
    // A float bin stops growing at 2^24: one more is rounded back to it.
    const bool floatBins = dynamic_cast<TH1F *>(&h) != nullptr;
    const double floatCeiling = 16777216.0;
    std::map<int, uint64_t> bins; // bin -> fills, in bin order
    uint64_t entries = beyond, sumw = 0, sumwx = 0, sumwx2 = 0;
    for (size_t x = 0; x < n; ++x) {
        const uint64_t c = counts[x];
        if (c == 0) continue;
        const int bin = h.GetXaxis()->FindBin(static_cast<double>(x));
        bins[bin] += c;
        entries += c;
        if (bin == 0 || bin > h.GetXaxis()->GetNbins()) continue;
        sumw += c;
        sumwx += c * x;
        sumwx2 += c * x * x;
    }
    if (beyond) bins[h.GetXaxis()->GetNbins() + 1] += beyond;
    TArrayD *sumw2 = h.GetSumw2();
    for (const auto &b : bins) {
        const double c = static_cast<double>(b.second);
        h.SetBinContent(b.first, floatBins ? std::fmin(c, floatCeiling) : c);
        if (sumw2->fN) sumw2->fArray[b.first] = c; // each fill added 1 * 1
    }
    h.SetEntries(static_cast<double>(entries));
    double stats[4] = {static_cast<double>(sumw), static_cast<double>(sumw),
                       static_cast<double>(sumwx), static_cast<double>(sumwx2)};
    h.PutStats(stats);
    return true;
}

uint32_t first_above(double ped, double threshold) {
    uint32_t lo = 0, hi = 65536; // the answer lies in [lo, hi]
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (static_cast<double>(mid) - ped > threshold)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// --- ChannelCounts ------------------------------------------------------------------------

#ifdef __SSE2__
void ChannelCounts::add_event256(const uint16_t *values, uint32_t *counts) {
    alignas(16) uint32_t at[256];
    const __m128i top = _mm_set1_epi16(static_cast<short>(kValues)), zero = _mm_setzero_si128();
    const __m128i four = _mm_set1_epi32(4);
    __m128i channel = _mm_set_epi32(3, 2, 1, 0);
    for (size_t c = 0; c < 256; c += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(values + c));
        // min(v, kValues) for unsigned 16-bit values
        const __m128i m = _mm_sub_epi16(v, _mm_subs_epu16(v, top));
        const __m128i lo = _mm_or_si128(_mm_slli_epi32(_mm_unpacklo_epi16(m, zero), 8), channel);
        channel = _mm_add_epi32(channel, four);
        const __m128i hi = _mm_or_si128(_mm_slli_epi32(_mm_unpackhi_epi16(m, zero), 8), channel);
        channel = _mm_add_epi32(channel, four);
        _mm_store_si128(reinterpret_cast<__m128i *>(at + c), lo);
        _mm_store_si128(reinterpret_cast<__m128i *>(at + c + 4), hi);
    }
    for (size_t c = 0; c < 256; ++c)
        ++counts[at[c]];
}
#endif

void ChannelCounts::fold() {
    if (_wide.empty()) _wide.assign(_narrow.size(), 0);
    for (size_t i = 0; i < _narrow.size(); ++i)
        _wide[i] += _narrow[i];
    std::fill(_narrow.begin(), _narrow.end(), 0u);
    _pending = 0;
}

bool ChannelCounts::apply(size_t channel, TH1 &h) const {
    uint64_t row[kValues + 1];
    for (size_t v = 0; v <= kValues; ++v) {
        const size_t at = v * _channels + channel;
        row[v] = _narrow[at] + (_wide.empty() ? 0 : _wide[at]);
    }
    return apply_counts(h, row, kValues, row[kValues]);
}

bool ChannelCounts::count_from(size_t channel, uint32_t first, uint64_t &count) const {
    count = 0;
    if (first > 65535) return true; // no 16-bit value
    if (first > kValues) return false;
    for (size_t v = first; v <= kValues; ++v) {
        const size_t at = v * _channels + channel;
        count += _narrow[at] + (_wide.empty() ? 0 : _wide[at]);
    }
    return true;
}

// --- LevelCounts --------------------------------------------------------------------------

namespace {

// One level's 16-bit tests of n channels: value >= first is (first - value, saturated at 0)
// == 0 while first fits in 16 bits; usable is 0 where no value reaches the level.
void level_bounds(const uint32_t *first, size_t n, uint16_t *bound, uint16_t *usable) {
    for (size_t c = 0; c < n; ++c) {
        bound[c] = static_cast<uint16_t>(std::min<uint32_t>(first[c], 65535));
        usable[c] = first[c] <= 65535 ? 0xFFFF : 0;
    }
}

#ifdef __SSE2__
// 0xFFFF in each of the 8 lanes whose value reaches its bound.
inline __m128i reaching(__m128i v, const uint16_t *bound, const uint16_t *usable) {
    const __m128i t = _mm_load_si128(reinterpret_cast<const __m128i *>(bound));
    const __m128i u = _mm_load_si128(reinterpret_cast<const __m128i *>(usable));
    return _mm_and_si128(_mm_cmpeq_epi16(_mm_subs_epu16(t, v), _mm_setzero_si128()), u);
}
#endif

} // namespace

LevelCounts::LevelCounts(const uint32_t first[kLevels][kChannels], uint16_t fold_every)
    : _fold_every(fold_every ? fold_every : 1) {
    for (int l = 0; l < kLevels; ++l)
        level_bounds(first[l], kChannels, _bound[l], _usable[l]);
}

unsigned LevelCounts::add_event(const uint16_t *values) {
    unsigned reached = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    __m128i any[kLevels] = {zero, zero, zero};
    for (size_t c = 0; c < kChannels; c += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(values + c));
        for (int l = 0; l < kLevels; ++l) {
            const __m128i hit = reaching(v, &_bound[l][c], &_usable[l][c]);
            __m128i *acc = reinterpret_cast<__m128i *>(&_acc[l][c]);
            _mm_store_si128(acc, _mm_sub_epi16(_mm_load_si128(acc), hit)); // a hit is -1
            any[l] = _mm_or_si128(any[l], hit);
        }
    }
    for (int l = 0; l < kLevels; ++l)
        if (_mm_movemask_epi8(any[l])) reached |= 1u << l;
#else
    for (int l = 0; l < kLevels; ++l)
        for (size_t c = 0; c < kChannels; ++c) {
            const bool hit = _usable[l][c] && values[c] >= _bound[l][c];
            _acc[l][c] = static_cast<uint16_t>(_acc[l][c] + hit);
            reached |= static_cast<unsigned>(hit) << l;
        }
#endif
    if (++_pending == _fold_every) fold();
    return reached;
}

void LevelCounts::fold() {
    for (int l = 0; l < kLevels; ++l)
        for (size_t c = 0; c < kChannels; ++c) {
            _total[l][c] += _acc[l][c];
            _acc[l][c] = 0;
        }
    _pending = 0;
}

const uint64_t *LevelCounts::totals(int level) {
    fold();
    return _total[level];
}

// --- SignalLevels -------------------------------------------------------------------------

SignalLevels::SignalLevels(const uint32_t first[kLevels][kChannels], int watched)
    : _watched(watched) {
    bool counted = true;
    for (int l = 0; l < kLevels; ++l)
        for (size_t c = 0; c < kChannels; ++c) {
            _first[l][c] = first[l][c];
            if (first[l][c] > ChannelCounts::kValues && first[l][c] <= 65535) counted = false;
        }
    level_bounds(first[watched], kChannels, _bound, _usable);
    if (!counted) _levels.reset(new LevelCounts(first));
}

bool SignalLevels::reached(const uint16_t *values) const {
#ifdef __SSE2__
    __m128i any = _mm_setzero_si128();
    for (size_t c = 0; c < kChannels; c += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(values + c));
        any = _mm_or_si128(any, reaching(v, &_bound[c], &_usable[c]));
    }
    return _mm_movemask_epi8(any) != 0;
#else
    bool any = false;
    for (size_t c = 0; c < kChannels; ++c)
        any |= _usable[c] && values[c] >= _bound[c];
    return any;
#endif
}

std::vector<uint64_t> SignalLevels::totals(int level, const ChannelCounts &channels) {
    if (_levels) {
        const uint64_t *t = _levels->totals(level);
        return std::vector<uint64_t>(t, t + kChannels);
    }
    std::vector<uint64_t> totals(kChannels, 0);
    for (size_t c = 0; c < kChannels; ++c)
        channels.count_from(c, _first[level][c], totals[c]);
    return totals;
}

} // namespace quindle
