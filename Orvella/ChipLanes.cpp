// The event arithmetic of both chips at once: common mode, signals and S/N.
#include "detail/ChipLanes.h"
#include "detail/Rules.h"

#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvella {
namespace detail {

namespace {

constexpr int kChip = 128;
} // namespace

#if defined(__SSE2__)

namespace {

// Without dividing: with d = |v - cm| and noise normal, d < noise * kBelow (rounded) means
// d / noise < cut (1 - 1e-9 + 1e-15), so the rounded quotient is below the cut; d > noise *
// kAbove means d / noise > cut, so the rounded quotient is at least the cut. Only what falls
// between the two (about 1e-9 of the noise around the cut) or meets a NaN is divided as the
// rule says.
constexpr double kBelow = kCommonModeCut * (1 - 1e-9);
constexpr double kAbove = kCommonModeCut * (1 + 1e-9);

struct Bounds {
    double lo, hi;
};

Bounds cut_bounds(double noise) {
    if (noise == 0.0) return {-1.0, -1.0}; // every quotient infinite or not a number: rejected
    if (noise >= 1e-290 && noise <= 1e290) return {noise * kBelow, noise * kAbove};
    return {-1.0, std::numeric_limits<double>::infinity()}; // products could lose precision
}

// Two adjacent raw values as doubles.
inline __m128d adc_pair(const std::uint16_t *data) {
    std::int32_t two;
    std::memcpy(&two, data, sizeof two);
    return _mm_cvtepi32_pd(_mm_unpacklo_epi16(_mm_cvtsi32_si128(two), _mm_setzero_si128()));
}

// All ones for an unmasked channel, zero for a masked one: channel i beside 128 + i for the
// common mode's lanes, and the channels in order for the S/N. Made per event they cost as much
// as the sums; the mask seldom changes, so they are kept beside a copy of the mask they came
// from and made again when the mask differs from it.
struct Keep {
    bool mask[2 * kChip];
    alignas(16) std::uint64_t lanes[2 * kChip];
    alignas(16) std::uint64_t ordered[2 * kChip];
    alignas(16) std::uint64_t nan[2 * kChip]; // in lanes: a quiet NaN's bits where masked
    bool made = false;
};

const Keep &keep_of(const bool *mask) {
    thread_local Keep k;
    if (!k.made || std::memcmp(k.mask, mask, sizeof k.mask) != 0) {
        std::memcpy(k.mask, mask, sizeof k.mask);
        for (int c = 0; c < 2 * kChip; ++c)
            k.ordered[c] = mask[c] ? 0 : ~std::uint64_t(0);
        for (int i = 0; i < kChip; ++i) {
            k.lanes[2 * i] = k.ordered[i];
            k.lanes[2 * i + 1] = k.ordered[kChip + i];
        }
        for (int p = 0; p < 2 * kChip; ++p)
            k.nan[p] = k.lanes[p] ? 0 : 0x7ff8000000000000ULL;
        k.made = true;
    }
    return k;
}

inline __m128d keep_at(const std::uint64_t *keep, int at) {
    return _mm_load_pd(reinterpret_cast<const double *>(keep + at));
}

// A masked channel's v is a NaN: no cut accepts it, so the passes after the first need not
// look at the mask.
struct Lanes {
    alignas(16) double v[2 * kChip];    // v = data - ped: channel i in lane 0, 128 + i in lane 1
    alignas(16) double v2[2 * kChip];   // v * v
    const std::uint64_t *keep;          // Keep::lanes
    const std::uint64_t *nan;           // Keep::nan
};

// Lane l of the acceptance decided by the plain rule.
__m128d settle(__m128d accept, int lanes, __m128d v, const double *cm, const double *noise) {
    alignas(16) double a[2], x[2];
    _mm_store_pd(a, accept);
    _mm_store_pd(x, v);
    for (int l = 0; l < 2; ++l) {
        if (!(lanes >> l & 1)) continue;
        const bool in = within_common_mode_cut(x[l], cm[l], noise[l]);
        const std::uint64_t bits = in ? ~std::uint64_t(0) : 0;
        std::memcpy(&a[l], &bits, sizeof bits);
    }
    return _mm_load_pd(a);
}

// Running sums of one pass, both chips. Adding 0.0 for a channel not taken changes nothing (a
// sum that starts at +0.0 is never -0.0); the count is an integer.
struct Sums {
    __m128d s = _mm_setzero_pd(), q = _mm_setzero_pd();
    __m128i n = _mm_setzero_si128();
    void add(__m128d v, __m128d v2, __m128d keep) {
        s = _mm_add_pd(s, _mm_and_pd(keep, v));
        q = _mm_add_pd(q, _mm_and_pd(keep, v2));
        count(keep);
    }
    // v and v2 already +0.0 where keep is not set.
    void add_kept(__m128d v, __m128d v2, __m128d keep) {
        s = _mm_add_pd(s, v);
        q = _mm_add_pd(q, v2);
        count(keep);
    }
    void count(__m128d keep) { n = _mm_sub_epi64(n, _mm_castpd_si128(keep)); } // all ones is -1
    void add(const Lanes &l, int i, __m128d keep) {
        add(_mm_load_pd(l.v + 2 * i), _mm_load_pd(l.v2 + 2 * i), keep);
    }
    void end(double cm[2], double noise[2]) const {
        alignas(16) double ss[2], qq[2];
        alignas(16) std::int64_t nn[2];
        _mm_store_pd(ss, s);
        _mm_store_pd(qq, q);
        _mm_store_si128(reinterpret_cast<__m128i *>(nn), n);
        for (int chip = 0; chip < 2; ++chip)
            end_common_mode_pass(ss[chip], qq[chip], static_cast<double>(nn[chip]), cm[chip],
                                 noise[chip]);
    }
};

// The lanes of the event, and pass 0's sums over every unmasked channel on the way.
void fill_lanes(const std::uint16_t *data, const ChipCalibration &cal, Lanes &l, Sums &first) {
    for (int i = 0; i < kChip; i += 2) {
        __m128d a = _mm_sub_pd(adc_pair(data + i), _mm_loadu_pd(cal.ped + i));
        __m128d b = _mm_sub_pd(adc_pair(data + kChip + i), _mm_loadu_pd(cal.ped + kChip + i));
        // A masked channel's v is +0.0 in pass 0's sums (adding it changes nothing), its v * v
        // too, and a NaN in the lanes.
        const __m128d klo = keep_at(l.keep, 2 * i), khi = keep_at(l.keep, 2 * i + 2);
        const __m128d lo = _mm_and_pd(klo, _mm_unpacklo_pd(a, b));
        const __m128d hi = _mm_and_pd(khi, _mm_unpackhi_pd(a, b));
        _mm_store_pd(l.v + 2 * i, _mm_or_pd(lo, keep_at(l.nan, 2 * i)));
        _mm_store_pd(l.v + 2 * i + 2, _mm_or_pd(hi, keep_at(l.nan, 2 * i + 2)));
        const __m128d lo2 = _mm_mul_pd(lo, lo), hi2 = _mm_mul_pd(hi, hi);
        _mm_store_pd(l.v2 + 2 * i, lo2);
        _mm_store_pd(l.v2 + 2 * i + 2, hi2);
        first.add_kept(lo, lo2, klo);
        first.add_kept(hi, hi2, khi);
    }
}

struct Cut {
    __m128d magnitude, lo, hi, mean;
    Cut(const double cm[2], const double noise[2]) {
        const Bounds b0 = cut_bounds(noise[0]), b1 = cut_bounds(noise[1]);
        magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
        lo = _mm_set_pd(b1.lo, b0.lo);
        hi = _mm_set_pd(b1.hi, b0.hi);
        mean = _mm_set_pd(cm[1], cm[0]);
    }
    __m128d distance(__m128d v) const { return _mm_and_pd(magnitude, _mm_sub_pd(v, mean)); }
};

// A pass after the first. d < lo accepts and d >= hi rejects (a NaN d, as the quotient's NaN,
// rejects too); where some channel lies between (fewer below lo than below hi), the pass is
// made again, settling every such channel by the division; that is rare enough to leave it
// out of the common path.
void cut_pass(const Lanes &l, double cm[2], double noise[2]) {
    const Cut cut(cm, noise);
    Sums sums;
    __m128i belowHi = _mm_setzero_si128();
    for (int i = 0; i < kChip; ++i) {
        const __m128d v = _mm_load_pd(l.v + 2 * i);
        const __m128d d = cut.distance(v);
        const __m128d accept = _mm_cmplt_pd(d, cut.lo);
        belowHi = _mm_sub_epi64(belowHi, _mm_castpd_si128(_mm_cmplt_pd(d, cut.hi)));
        sums.add(v, _mm_load_pd(l.v2 + 2 * i), accept);
    }
    const __m128i same = _mm_cmpeq_epi32(belowHi, sums.n);
    if (_mm_movemask_epi8(same) != 0xFFFF) {
        sums = Sums();
        for (int i = 0; i < kChip; ++i) {
            const __m128d v = _mm_load_pd(l.v + 2 * i);
            const __m128d keep = keep_at(l.keep, 2 * i);
            const __m128d d = cut.distance(v);
            __m128d accept = _mm_cmplt_pd(d, cut.lo);
            const __m128d decided = _mm_or_pd(accept, _mm_cmpgt_pd(d, cut.hi));
            const int lanes = _mm_movemask_pd(_mm_andnot_pd(decided, keep));
            if (lanes) accept = settle(accept, lanes, v, cm, noise);
            sums.add(l, i, _mm_and_pd(keep, accept));
        }
    }
    sums.end(cm, noise);
}

} // namespace

void chip_common_modes(const std::uint16_t *data, const ChipCalibration &cal, double cm[2],
                       double noise[2]) {
    Lanes l;
    const Keep &keep = keep_of(cal.mask);
    l.keep = keep.lanes;
    l.nan = keep.nan;
    Sums first;
    fill_lanes(data, cal, l, first);
    cm[0] = cm[1] = noise[0] = noise[1] = 0.0;
    first.end(cm, noise);
    for (int pass = 1; pass < kCommonModePasses; ++pass)
        cut_pass(l, cm, noise);
}

void chip_signals(const std::uint16_t *data, const ChipCalibration &cal, const double *cm,
                  double *signal, double *sn) {
    const __m128d one = _mm_set1_pd(1.0);
    const std::uint64_t *keep = keep_of(cal.mask).ordered;
    for (int c = 0; c < 2 * kChip; c += 2) {
        __m128d v = _mm_sub_pd(adc_pair(data + c), _mm_loadu_pd(cal.ped + c));
        if (cm) v = _mm_sub_pd(v, _mm_set1_pd(cm[c / kChip]));
        _mm_storeu_pd(signal + c, v);
        const __m128d noise = _mm_loadu_pd(cal.noise + c);
        const __m128d rule = _mm_and_pd(_mm_cmpgt_pd(noise, one), keep_at(keep, c));
        _mm_storeu_pd(sn + c, _mm_and_pd(rule, _mm_div_pd(v, noise)));
    }
}

#else // without SSE2: the plain rules, one channel after the other

void chip_common_modes(const std::uint16_t *data, const ChipCalibration &cal, double cm[2],
                       double noise[2]) {
    for (int chip = 0; chip < 2; ++chip) {
        const int first = kChip * chip;
        common_mode_of(
            kChip,
            [&](int p, double &v) {
                const int c = first + p;
                if (cal.mask[c]) return false;
                v = static_cast<double>(data[c]) - cal.ped[c];
                return true;
            },
            cm[chip], noise[chip]);
    }
}

void chip_signals(const std::uint16_t *data, const ChipCalibration &cal, const double *cm,
                  double *signal, double *sn) {
    for (int c = 0; c < 2 * kChip; ++c) {
        double v = static_cast<double>(data[c]) - cal.ped[c];
        if (cm) v = v - cm[c / kChip];
        signal[c] = v;
        sn[c] = sn_of(v, cal.noise[c], cal.mask[c]);
    }
}

#endif

} // namespace detail
} // namespace orvella
