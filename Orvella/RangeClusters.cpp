// Clusters of a chip or of the whole detector: the tests that decide which strips can seed or
// join a cluster are made once for all strips, as bits, so that the search and the growth
// look only at the few strips that pass. The rules (detail/Rules.h) and the order of the sums
// are those of the list clustering.
#include "AsciiRoot.h"
#include "detail/Rules.h"

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using orvella::detail::grow_cluster;
using orvella::detail::passes_neighbour_cut;
using orvella::detail::passes_seed_cut;
using orvella::detail::right_sign;
using orvella::detail::SeedChoice;

namespace {

constexpr int kWords = AsciiRoot::kNChan / 64;

struct Bits {
    std::uint64_t w[kWords]; // strip_tests sets every word
    bool test(int p) const { return w[p >> 6] >> (p & 63) & 1; }
    void set(int p) { w[p >> 6] |= std::uint64_t(1) << (p & 63); }
};

// Per position p of the channels first, first + 1, ...: whether it may seed (seed cut and
// right sign), whether its signal has the right sign, and whether |S/N| passes the
// neighbour cut; and whether it is masked.
struct StripTests {
    Bits seed, sign, neighbour, masked;
};

#if defined(__SSE2__)
// The rules on two strips in vector registers. With a polarity of +1 or -1 the product by it is
// the value or its negation, both exact, so the compares are made on the value itself:
// -x > cut is x < -cut, and !(-x < 0) is !(x > 0), NaNs and zeros included; any other
// polarity is multiplied as the rule says.
template <int Pol> struct PairTests {
    __m128d vpol, vseed, vneigh, zero, magnitude;
    PairTests(double pol, double seedcut, double neighcut)
        : vpol(_mm_set1_pd(pol)), vseed(_mm_set1_pd(Pol < 0 ? -seedcut : seedcut)),
          vneigh(_mm_set1_pd(neighcut)), zero(_mm_setzero_pd()),
          magnitude(_mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL))) {}
    __m128d sign(__m128d s) const {
        if (Pol > 0) return _mm_cmpnlt_pd(s, zero);
        if (Pol < 0) return _mm_cmpngt_pd(s, zero);
        return _mm_cmpnlt_pd(_mm_mul_pd(s, vpol), zero);
    }
    __m128d seed(__m128d r) const {
        if (Pol > 0) return _mm_cmpgt_pd(r, vseed);
        if (Pol < 0) return _mm_cmplt_pd(r, vseed);
        return _mm_cmpgt_pd(_mm_mul_pd(vpol, r), vseed);
    }
    __m128d neighbour(__m128d r) const { return _mm_cmpgt_pd(_mm_and_pd(magnitude, r), vneigh); }
};

// Four results as four bits: the sign bits of each lane's low half.
inline std::uint64_t four(__m128d a, __m128d b) {
    const __m128 low = _mm_shuffle_ps(_mm_castpd_ps(a), _mm_castpd_ps(b), _MM_SHUFFLE(2, 0, 2, 0));
    return std::uint64_t(_mm_movemask_ps(low));
}

// The tests of 64 strips from signal, sn and mask, into word k of each set.
template <int Pol>
void word_tests(const PairTests<Pol> &tests, const double *signal, const double *sn,
                const bool *mask, StripTests &t, int k) {
    std::uint64_t seed = 0, sign = 0, neighbour = 0, masked = 0;
    for (int i = 0; i < 64; i += 4) {
        const __m128d s0 = _mm_loadu_pd(signal + i), s1 = _mm_loadu_pd(signal + i + 2);
        const __m128d r0 = _mm_loadu_pd(sn + i), r1 = _mm_loadu_pd(sn + i + 2);
        const __m128d ok0 = tests.sign(s0), ok1 = tests.sign(s1);
        sign |= four(ok0, ok1) << i;
        seed |= four(_mm_and_pd(ok0, tests.seed(r0)), _mm_and_pd(ok1, tests.seed(r1))) << i;
        neighbour |= four(tests.neighbour(r0), tests.neighbour(r1)) << i;
    }
    for (int i = 0; i < 64; i += 16) {
        __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i *>(mask + i));
        m = _mm_cmpeq_epi8(m, _mm_setzero_si128());
        masked |= std::uint64_t(~_mm_movemask_epi8(m) & 0xFFFF) << i;
    }
    t.seed.w[k] = seed;
    t.sign.w[k] = sign;
    t.neighbour.w[k] = neighbour;
    t.masked.w[k] = masked;
}

template <int Pol>
int word_tests(const double *signal, const double *sn, const bool *mask, int first, int n,
               double pol, double seedcut, double neighcut, StripTests &t) {
    const PairTests<Pol> tests(pol, seedcut, neighcut);
    int from = 0;
    for (; from + 64 <= n; from += 64)
        word_tests(tests, signal + first + from, sn + first + from, mask + first + from, t,
                   from >> 6);
    return from;
}
#endif

// Positions are taken 64 at a time while whole words remain (the rules as vector compares),
// the rest one by one. Only the words not written whole start from zero.
void strip_tests(const double *signal, const double *sn, const bool *mask, int first, int n,
                 double pol, double seedcut, double neighcut, StripTests &t) {
    int from = 0;
#if defined(__SSE2__)
    if (pol == 1.0)
        from = word_tests<1>(signal, sn, mask, first, n, pol, seedcut, neighcut, t);
    else if (pol == -1.0)
        from = word_tests<-1>(signal, sn, mask, first, n, pol, seedcut, neighcut, t);
    else
        from = word_tests<0>(signal, sn, mask, first, n, pol, seedcut, neighcut, t);
#endif
    for (int k = from >> 6; k < kWords; ++k)
        t.seed.w[k] = t.sign.w[k] = t.neighbour.w[k] = t.masked.w[k] = 0;
    for (int p = from; p < n; ++p) {
        const int c = first + p;
        if (right_sign(signal[c], pol)) {
            t.sign.set(p);
            if (passes_seed_cut(sn[c], pol, seedcut)) t.seed.set(p);
        }
        if (passes_neighbour_cut(sn[c], neighcut)) t.neighbour.set(p);
        if (mask[c]) t.masked.set(p);
    }
}

} // namespace

void AsciiRoot::cluster_range(int first, int n) {
    StripTests t;
    strip_tests(_signal, _sn, _mask, first, n, _polarity, _seedcut, _neighcut, t);
    Bits used = t.masked; // and then what is already in a cluster

    for (;;) {
        // The candidates are offered from position 0 up.
        SeedChoice choice;
        for (int k = 0; k < kWords; ++k) {
            std::uint64_t open = t.seed.w[k] & ~used.w[k];
            while (open) {
                const int p = 64 * k + __builtin_ctzll(open);
                open &= open - 1;
                choice.offer(p, std::fabs(signal(first + p)));
            }
        }
        const int seed = choice.seed;
        if (seed < 0) break;

        double sum = signal(first + seed);
        used.set(seed);
        int left, right;
        grow_cluster(
            seed, n, [&](int p) { return !used.test(p) && t.sign.test(p); },
            [&](int p) { return t.neighbour.test(p); },
            [&](int p) {
                used.set(p);
                sum += signal(first + p);
            },
            left, right);
        _hits.push_back(Hit(seed, left, right, sum));
    }
}
