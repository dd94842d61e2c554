"""Analysing a converted campaign with uproot, every run at once.

    python3 uproot_campaign.py TOP [TOP...]

TOP is a folder that quindle-campaign converted (with -r, any folder above the runs): every
RootFiles/*.root below it is read. The script needs uproot 5 and numpy
(python3 -m pip install uproot numpy). It prints one line per run from the Header trees
(uproot.concatenate), then goes through the EventInfo trees of all runs in steps of about
100 MB (uproot.iterate): the mean and spread of every channel's raw ADC over the whole
campaign, the TDC time distribution, and the events of each run as counted while reading,
which must agree with the Header's NEvents.
"""
import glob
import os
import sys

import numpy as np
import uproot


def campaign_files(tops):
    files = []
    for top in tops:
        files += glob.glob(os.path.join(top, "**", "RootFiles", "*.root"), recursive=True)
        files += glob.glob(os.path.join(top, "RootFiles", "*.root"))
    return sorted(set(files))


def main(tops):
    files = campaign_files(tops)
    if not files:
        sys.exit("no RootFiles/*.root below " + " ".join(tops))

    # One entry per run; the trees of many files read as one array per branch.
    header = uproot.concatenate({f: "Header" for f in files}, ["NEvents", "RunType", "Date"],
                                library="np")
    for f, n, t, d in zip(files, header["NEvents"], header["RunType"], header["Date"]):
        print("%-50s %8d events  run type %d  %s" % (os.path.basename(f), n, t, str(d).strip()))

    # The events of every run, a step at a time, whatever the campaign's size.
    nchan = 256
    s1 = np.zeros(nchan)
    s2 = np.zeros(nchan)
    total = 0
    tdc = np.zeros(50)
    seen = {}
    for arrays, report in uproot.iterate({f: "EventInfo" for f in files}, ["ADC", "TDCTime"],
                                         step_size="100 MB", library="np", report=True):
        adc = np.stack(arrays["ADC"]).astype(np.float64)  # entries x 256
        s1 += adc.sum(axis=0)
        s2 += (adc * adc).sum(axis=0)
        total += len(adc)
        tdc += np.histogram(arrays["TDCTime"], bins=50, range=(0, 50))[0]
        seen[report.file_path] = seen.get(report.file_path, 0) + len(adc)

    for f, n in zip(files, header["NEvents"]):
        if seen.get(f, 0) != n:
            print("%s: %d events read, the Header says %d" % (f, seen.get(f, 0), n))
    if total:
        mean = s1 / total
        rms = np.sqrt(np.maximum(s2 / total - mean * mean, 0))
        print("%d events in %d runs" % (total, len(files)))
        print("raw ADC, chip 0: mean %.1f, spread %.1f; chip 1: mean %.1f, spread %.1f"
              % (mean[:128].mean(), rms[:128].mean(), mean[128:].mean(), rms[128:].mean()))
        print("TDC time: peak in bin %d of 50" % int(np.argmax(tdc)))


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    main(sys.argv[1:])
