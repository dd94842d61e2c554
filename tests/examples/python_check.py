"""python_check.py EXAMPLE ROOT_FILE ADC_DUMP TRUTH: the Python example's analysis of the
converted sample, held against the generator's truth. The ADC array comes from uproot through
the example's own read_adc when uproot is installed, and is then also compared with the
array JSROOT read (ADC_DUMP); without uproot the example's analysis runs on JSROOT's array."""
import os
import sys

import numpy as np

example_path, root_file, dump, truth_path = sys.argv[1:5]
sys.path.insert(0, os.path.dirname(os.path.abspath(example_path)))
import analyse_run as example  # noqa: E402

failures = []

jsroot_adc = np.fromfile(dump, dtype="<u2").reshape(-1, 256).astype(np.float64)
try:
    import uproot  # noqa: F401
except ImportError:
    print("uproot is not installed: its reading step is skipped, the analysis runs on the "
          "ADC values JSROOT read from the same file")
    adc = jsroot_adc
    example.read_adc = lambda path: jsroot_adc
else:
    adc = example.read_adc(root_file)
    if not np.array_equal(adc, jsroot_adc):
        failures.append("uproot and JSROOT read different ADC values")

ped_true, noise_true, kind, clusters = {}, {}, {}, []
for line in open(truth_path):
    f = line.split()
    if f[0] == "channel":
        c = int(f[1])
        ped_true[c], noise_true[c], kind[c] = float(f[2]), float(f[3]), f[4]
    elif f[0] == "event":
        n = int(f[5])
        clusters.append([(int(f[6 + 4 * i]), int(f[7 + 4 * i]), int(f[8 + 4 * i]))
                         for i in range(n)])
normal = np.array([kind[c] == "normal" for c in range(256)])
ped_true = np.array([ped_true[c] for c in range(256)])
noise_true = np.array([noise_true[c] for c in range(256)])

if adc.shape != (len(clusters), 256):
    failures.append("ADC array of shape %s for %d events" % (adc.shape, len(clusters)))
ped, noise = example.pedestals_and_noise(adc)
example.main(root_file)  # the example's own report, as a user sees it

# Pedestals and common mode share one constant per chip that no estimate separates (the
# mean common mode of the run); without it the pedestals agree within 1.5 ADC counts
# (300 events of noise up to 8 counts, particle samples left out), the noise within 15%.
for chip in (0, 1):
    part = slice(chip * 128, chip * 128 + 128)
    good = normal[part]
    diff = ped[part][good] - ped_true[part][good]
    offset = np.median(diff)
    worst = np.abs(diff - offset).max()
    ratio = noise[part][good] / noise_true[part][good]
    print("chip %d: pedestal offset %.2f, largest deviation %.2f; noise ratio %.3f to %.3f"
          % (chip, offset, worst, ratio.min(), ratio.max()))
    if worst > 1.5 or abs(offset) > 3:
        failures.append("chip %d pedestals off the truth by up to %.2f" % (chip, worst))
    if ratio.min() < 0.85 or ratio.max() > 1.15:
        failures.append("chip %d noise off the truth (%.3f to %.3f)" % (chip, ratio.min(), ratio.max()))
dead = [c for c in range(256) if kind[c] == "dead"]
found_dead = np.flatnonzero(example.dead_strips(adc)).tolist()
if found_dead != dead:
    failures.append("dead strips %s, truth %s" % (found_dead, dead))

# Hits: a strip above 5 noise widths is inside a true cluster (or next to it) in nearly every
# case, and nearly every true cluster has a hit strip (its seed carries at least half of a
# charge of some 80 ADC counts, at most 8 counts of noise).
hit = example.hits(adc, ped, noise)
inside = total = found = 0
for e, cl in enumerate(clusters):
    strips = set()
    for _center, first, width in cl:
        strips.update(range(first - 1, first + width + 1))
        found += hit[e, first:first + width].any()
    for c in np.flatnonzero(hit[e]):
        total += 1
        inside += c in strips
n_clusters = sum(len(cl) for cl in clusters)
print("%d hits, %d inside true clusters; %d of %d true clusters hit"
      % (total, inside, found, n_clusters))
if total == 0 or inside < 0.95 * total:
    failures.append("hits outside the true clusters: %d of %d" % (total - inside, total))
if found < 0.9 * n_clusters:
    failures.append("only %d of %d true clusters have a hit" % (found, n_clusters))
for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
