#ifndef QUINDLE_BENCH_MinimalLoop
#define QUINDLE_BENCH_MinimalLoop

// The plain floor of the analysis loop: the same arithmetic as process_event(true) and
// find_clusters(-1) (iterated common mode per chip, signals, S/N, seeds and the gap rule),
// written as plainly as it goes, on events already in memory and without any channel list or
// cluster object. Its results must be the reader's bit for bit.

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace bench {

struct Calibration {
    const double *ped, *noise, *gain;
    const bool *mask;
    double seedcut, neighcut;
    int polarity;
};

// Clusters of one event over channels 0-255; returns their number and adds their signals.
inline int minimal_event(const uint16_t *adc, const Calibration &k, double &signalSum) {
    double signal[256], sn[256];
    for (int chip = 0; chip < 2; ++chip) {
        const int first = 128 * chip;
        double cm = 0.0, noise = 0.0;
        for (int pass = 0; pass < 3; ++pass) {
            double sum = 0.0, sum2 = 0.0, n = 0.0;
            for (int c = first; c < first + 128; ++c) {
                if (k.mask[c]) continue;
                const double v = static_cast<double>(adc[c]) - k.ped[c];
                if (pass > 0 && !(std::fabs((v - cm) / noise) < 2.5)) continue;
                n += 1.0;
                sum += v;
                sum2 += v * v;
            }
            if (n > 0.0) {
                cm = sum / n;
                const double var = sum2 / n - cm * cm;
                noise = std::sqrt(var > 0.0 ? var : 0.0);
            }
        }
        for (int c = first; c < first + 128; ++c) {
            signal[c] = static_cast<double>(adc[c]) - k.ped[c] - cm;
            sn[c] = k.noise[c] > 1.0 && !k.mask[c] ? signal[c] / k.noise[c] : 0.0;
        }
    }
    unsigned char used[256];
    for (int c = 0; c < 256; ++c)
        used[c] = k.mask[c];
    const double pol = k.polarity;
    int found = 0;
    for (;;) {
        double best = -1e20;
        int seed = -1;
        for (int c = 0; c < 256; ++c) {
            if (used[c] || !(pol * sn[c] > k.seedcut) || signal[c] * pol < 0.0) continue;
            const double g = std::fabs(signal[c] / k.gain[c]);
            if (g > best) {
                best = g;
                seed = c;
            }
        }
        if (seed < 0) return found;
        double sum = signal[seed] / k.gain[seed];
        used[seed] = 1;
        for (int step : {-1, 1})
            for (int c = seed + step; c >= 0 && c < 256;) {
                if (used[c] || signal[c] * pol < 0.0) break;
                if (std::fabs(sn[c]) > k.neighcut) {
                    used[c] = 1;
                    sum += signal[c] / k.gain[c];
                    c += step;
                    continue;
                }
                const int beyond = c + step;
                if (beyond < 0 || beyond >= 256 || !(std::fabs(sn[beyond]) > k.neighcut)) break;
                c = beyond;
            }
        signalSum += sum;
        ++found;
    }
}

#if defined(__SSE2__)
// What no exact version can avoid: each chip's three sums of v and of v * v in channel order
// (one dependent chain of additions a pass and a sum, chip 0 and chip 1 side by side in the
// two lanes of a vector), then the 256 divisions of the S/N. No decision, no cluster: a lower
// bound, not a way to analyse. Returns a value that depends on every operation.
inline double serial_floor(const uint16_t *adc, const double *ped, const double *noise) {
    alignas(16) double v[256], v2[256];
    for (int i = 0; i < 128; ++i) {
        v[2 * i] = static_cast<double>(adc[i]) - ped[i];
        v[2 * i + 1] = static_cast<double>(adc[128 + i]) - ped[128 + i];
    }
    for (int k = 0; k < 256; ++k)
        v2[k] = v[k] * v[k];
    __m128d cm = _mm_setzero_pd();
    for (int pass = 0; pass < 3; ++pass) {
        __m128d s = _mm_setzero_pd(), q = _mm_setzero_pd();
        for (int i = 0; i < 128; ++i) {
            s = _mm_add_pd(s, _mm_load_pd(v + 2 * i));
            q = _mm_add_pd(q, _mm_load_pd(v2 + 2 * i));
        }
        cm = _mm_add_pd(_mm_mul_pd(s, _mm_set1_pd(1.0 / 128)), _mm_mul_pd(q, _mm_set1_pd(1e-300)));
    }
    alignas(16) double m[2];
    _mm_store_pd(m, cm);
    __m128i above = _mm_setzero_si128();
    for (int c = 0; c < 256; c += 2) {
        __m128d x = _mm_sub_pd(_mm_set_pd(static_cast<double>(adc[c + 1]), static_cast<double>(adc[c])),
                               _mm_loadu_pd(ped + c));
        x = _mm_div_pd(_mm_sub_pd(x, _mm_set1_pd(m[c / 128])), _mm_loadu_pd(noise + c));
        above = _mm_sub_epi64(above, _mm_castpd_si128(_mm_cmpgt_pd(x, _mm_set1_pd(10.0))));
    }
    alignas(16) long long n[2];
    _mm_store_si128(reinterpret_cast<__m128i *>(n), above);
    return static_cast<double>(n[0] + n[1]) + m[0] + m[1];
}
#endif

} // namespace bench

#endif
