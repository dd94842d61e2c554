#!/usr/bin/env python3
"""Analyses a converted run with numpy: pedestal and noise of every channel, and a hit map.

    python3 examples/analyse_run.py examples/RootFiles/sample_run.root

The ROOT file is read with uproot (pip install uproot); everything after reading is numpy,
so the functions below work on any events x 256 array of raw ADC counts however it was read.
"""
import sys

import numpy as np

CHIP = 128  # channels per readout chip; chip 0 holds channels 0-127, chip 1 128-255


def read_adc(path):
    """The raw ADC values of every event, as an events x 256 array of doubles."""
    import uproot  # not packaged by Debian: pip install uproot

    with uproot.open(path) as f:
        # ADC is a std::vector<unsigned short> per event: uproot gives one array per event,
        # which stack into one 2-D array.
        per_event = f["EventInfo"]["ADC"].array(library="np")
    return np.stack(per_event).astype(np.float64)


def common_mode(signal):
    """Each chip's common mode in each event (events x 2): the median of its 128 signals,
    which a few strips hit by a particle do not move."""
    return np.stack([np.median(signal[:, k * CHIP:(k + 1) * CHIP], axis=1) for k in (0, 1)],
                    axis=1)


def without_common_mode(adc, ped):
    """Signals: raw value minus pedestal minus the common mode of the strip's chip."""
    signal = adc - ped
    cm = common_mode(signal)
    return signal - np.repeat(cm, CHIP, axis=1)


def pedestals_and_noise(adc, cut=3.0, rounds=4):
    """Pedestal and noise per channel. Starts from the median of each channel, then leaves
    out the samples more than `cut` noise widths away (particle signals) and averages again;
    the common mode of each chip is removed in every round."""
    ped = np.median(adc, axis=0)
    noise = np.full(adc.shape[1], np.inf)
    for _ in range(rounds):
        signal = without_common_mode(adc, ped)
        quiet = np.abs(signal) < cut * noise
        quiet |= ~quiet.any(axis=0)  # first round: keep every sample
        n = quiet.sum(axis=0)
        shift = (signal * quiet).sum(axis=0) / n
        ped = ped + shift
        noise = np.sqrt((((signal - shift) ** 2) * quiet).sum(axis=0) / n)
    return ped, noise


def dead_strips(adc):
    """A dead strip's raw value barely moves (it does not even follow the common mode): a
    spread over the run of 1 ADC count or less."""
    return adc.std(axis=0) <= 1.0


def hits(adc, ped, noise, cut=5.0):
    """Events x 256 booleans: strips whose signal is above `cut` times their noise; dead
    strips are never hit."""
    signal = without_common_mode(adc, ped)
    return (signal > cut * noise) & ~dead_strips(adc)


def main(path):
    adc = read_adc(path)
    ped, noise = pedestals_and_noise(adc)
    hit = hits(adc, ped, noise)
    hit_map = hit.sum(axis=0)  # per strip: the events in which it was hit
    print("%d events x %d channels" % adc.shape)
    print("pedestals %.1f to %.1f ADC counts, noise %.2f to %.2f (median %.2f)"
          % (ped.min(), ped.max(), noise.min(), noise.max(), np.median(noise)))
    print("dead strips:", np.flatnonzero(dead_strips(adc)).tolist())
    print("%d hits, %.2f per event" % (hit_map.sum(), hit_map.sum() / adc.shape[0]))
    print("hit map, strips per group of 32:", hit_map.reshape(8, 32).sum(axis=1).tolist())


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: analyse_run.py FILE.root")
    main(sys.argv[1])
