#ifndef QUINDLE_BENCH_MinimalLoop
#define QUINDLE_BENCH_MinimalLoop

// The floor of the analysis loop: the same arithmetic as process_event(true) and
// find_clusters(-1) (iterated common mode per chip, signals, S/N, seeds and the gap rule),
// written as plainly as it goes, on events already in memory and without any channel list or
// cluster object. Its results must be the reader's bit for bit.

#include <cmath>
#include <cstdint>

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

} // namespace bench

#endif
