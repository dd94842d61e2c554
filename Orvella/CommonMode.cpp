// Common mode of a chip or a channel list, and the per-event signals and S/N.
#include "AsciiRoot.h"
#include "detail/Channels.h"
#include "detail/ChipLanes.h"

#include <algorithm>
#include <cmath>

using orvella::detail::is_channel;
using orvella::detail::ListChannels;

template <class Channels>
void AsciiRoot::estimate_common_mode(const Channels &chans, double &cm, double &noise) const {
    const int n = chans.size();
    cm = 0.0;
    noise = 0.0;
    // All strips of a chip share its baseline shift in an event; strips hit by a particle,
    // or unusually noisy, sit far off it. Each pass drops what lies 2.5 noise or more from
    // the previous estimate, so that the hits do not pull the common mode.
    for (int pass = 0; pass < 3; ++pass) {
        double sum = 0.0, sum2 = 0.0, count = 0.0;
        for (int p = 0; p < n; ++p) {
            const int c = chans[p];
            if (!is_channel(c) || _mask[c]) continue;
            const double v = static_cast<double>(_data[c]) - _ped[c];
            // The quotient itself, so that the boundary falls where the rule puts it; a
            // noise of 0 gives no finite quotient and rejects the channel.
            if (pass > 0 && !(std::fabs((v - cm) / noise) < 2.5)) continue;
            count += 1.0;
            sum += v;
            sum2 += v * v;
        }
        if (count > 0.0) {
            cm = sum / count;
            // Rounding can leave the variance of equal values a little below 0.
            noise = std::sqrt(std::max(0.0, sum2 / count - cm * cm));
        }
    }
}

void AsciiRoot::common_mode(ChanList &list, bool set_signal) {
    double cm, noise;
    estimate_common_mode(ListChannels{list}, cm, noise);
    list.CommonMode(cm).Noise(noise);
    if (!set_signal) return;
    for (int p = 0; p < list.Nch(); ++p) {
        const int c = list[p];
        if (!is_channel(c)) continue;
        _signal[c] = static_cast<double>(_data[c]) - _ped[c] - cm;
        set_sn(c);
    }
}

orvella::detail::ChipCalibration AsciiRoot::chip_calibration() const {
    return {_ped, _noise, _mask};
}

void AsciiRoot::common_mode() {
    orvella::detail::chip_common_modes(_data, chip_calibration(), _cmmd, _cnoise);
}

void AsciiRoot::process_event(bool do_cmmd) {
    if (do_cmmd) common_mode();
    if (_nchan == kNChan) {
        orvella::detail::chip_signals(_data, chip_calibration(), do_cmmd ? _cmmd : nullptr,
                                      _signal, _sn);
        return;
    }
    for (int c = 0; c < _nchan; ++c) {
        _signal[c] = static_cast<double>(_data[c]) - _ped[c];
        if (do_cmmd) _signal[c] = _signal[c] - _cmmd[c / kChipChan];
        set_sn(c);
    }
}
