// Clusters: seed cut, neighbour cut and the one-strip gap rule.
#include "AsciiRoot.h"
#include "detail/Channels.h"

#include <cmath>
#include <cstdint>
#include <vector>

using orvella::detail::ChannelRange;
using orvella::detail::is_channel;
using orvella::detail::ListChannels;

void AsciiRoot::find_clusters(int chip) {
    ChannelRange chans{0, kNChan};
    if (chip == 0 || chip == 1) chans = ChannelRange{kChipChan * chip, kChipChan};
    clear();
    cluster_range(chans.first, chans.n);
}

void AsciiRoot::find_clusters(ChanList &list) {
    cluster(ListChannels{list}, [&list](const Hit &hit) { list.add_hit(hit); });
}

template <class Channels, class Sink> void AsciiRoot::cluster(const Channels &chans, Sink add) {
    const int n = chans.size();
    if (n <= 0) return;
    // One flag per position: masked, out of the detector, or already in a cluster.
    unsigned char local[2 * kNChan];
    std::vector<unsigned char> large;
    unsigned char *used = local;
    if (n > static_cast<int>(sizeof local)) {
        large.resize(static_cast<std::size_t>(n));
        used = large.data();
    }
    for (int p = 0; p < n; ++p) {
        const int c = chans[p];
        used[p] = !is_channel(c) || _mask[c];
    }
    const double pol = _polarity;
    auto right_sign = [&](int c) { return !(_signal[c] * pol < 0.0); };
    auto neighbour = [&](int p) {
        const int c = chans[p];
        return is_channel(c) && std::fabs(_sn[c]) > _neighcut;
    };

    for (;;) {
        double best = -1e20;
        int seed = -1;
        for (int p = 0; p < n; ++p) {
            if (used[p]) continue;
            const int c = chans[p];
            // The cut first: it rarely passes, so the test is cheap to predict.
            if (!(pol * _sn[c] > _seedcut) || !right_sign(c)) continue;
            const double g = std::fabs(signal(c));
            if (g > best) {
                best = g;
                seed = p;
            }
        }
        if (seed < 0) break;

        double sum = signal(chans[seed]);
        used[seed] = 1;
        int left = seed, right = seed;
        // Gap rule: one strip below the neighbour cut inside a cluster is mostly a noise
        // dip, so it is stepped over when the strip beyond passes; two in a row end the
        // cluster. The stepped-over strip adds nothing to the charge.
        for (int p = seed - 1; p >= 0;) {
            if (used[p]) break;
            const int c = chans[p];
            if (!right_sign(c)) break;
            if (std::fabs(_sn[c]) > _neighcut) {
                used[p] = 1;
                sum += signal(c);
                left = p--;
                continue;
            }
            if (p - 1 < 0 || !neighbour(p - 1)) break;
            --p;
        }
        for (int p = seed + 1; p < n;) {
            if (used[p]) break;
            const int c = chans[p];
            if (!right_sign(c)) break;
            if (std::fabs(_sn[c]) > _neighcut) {
                used[p] = 1;
                sum += signal(c);
                right = p++;
                continue;
            }
            if (p + 1 >= n || !neighbour(p + 1)) break;
            ++p;
        }
        add(Hit(seed, left, right, sum));
    }
}
