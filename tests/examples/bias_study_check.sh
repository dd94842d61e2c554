#!/bin/sh
# bias_study_check.sh ORVGEN BIAS_STUDY ROOTINSPECT [NODE JSROOT_MAIN SCRIPT]: a bias scan of four generated detectors
# (pedestal and source run at 50, 100, 200 and 300 V), run through the worked example, and its
# results held against the generator's truth; with Node.js and JSROOT, JSROOT reads them back.
set -eu
orvgen=$1; study=$2; rootinspect=$3; node=${4:-}; jsroot=${5:-}; script=${6:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The same seed for a bias's two runs gives the same detector; the bias scales the noise.
runs=""
for v in 50 100 200 300; do
    "$orvgen" --events 2000 --seed 7 --bias $v --cluster-rate 0 --truth "$tmp/truth_$v.txt" \
        "$tmp/ped_$v.orv" > /dev/null
    "$orvgen" --events 6000 --seed 7 --bias $v "$tmp/src_$v.orv" > /dev/null
    runs="$runs $tmp/ped_$v.orv $tmp/src_$v.orv"
done
# shellcheck disable=SC2086
"$study" "$tmp" $runs > "$tmp/out.txt" 2> "$tmp/err.txt" || { cat "$tmp/err.txt"; exit 1; }
grep -a '^bias ' "$tmp/out.txt" > "$tmp/results.txt"
cat "$tmp/results.txt"
test "$(wc -l < "$tmp/results.txt")" -eq 4 || { echo "not four results"; exit 1; }

# Noise: the library fits each strip's values in bins of 4 counts, which widens a true noise
# n to sqrt(n^2 + 16/12) (the truth's normal strips, averaged); each run within 4 % of that.
# Against the bias the truth's noise grows by 0.5 + V / 300 (OrvGen.h): the slope of the
# measured noise from 50 to 300 V within 8 % of the truth's.
# MPV: the generator's charge is a Moyal distribution whose peak is its parameter, 80 ADC
# counts; the fitted Landau (x) Gauss peak within 6 % of it (clusters gain noise on the
# strips next to their seed that pass the neighbour cut, more at higher noise).
# S/N: MPV over the noise, falling as the noise grows.
for v in 50 100 200 300; do
    awk '$1 == "channel" && $5 == "normal" { s += sqrt($4 ^ 2 + 16 / 12); t += $4; n++ }
         END { printf "%.6f %.6f\n", s / n, t / n }' "$tmp/truth_$v.txt"
done > "$tmp/truth.txt"
paste -d ' ' "$tmp/results.txt" "$tmp/truth.txt" | awk '
    { bias[NR] = $2; noise[NR] = $4; mpv[NR] = $6; sn[NR] = $12; want[NR] = $13; raw[NR] = $14
      r = noise[NR] / want[NR]
      if (r < 0.96 || r > 1.04) { print "bias " $2 ": noise " $4 " against " want[NR]; bad++ }
      if (mpv[NR] < 80 * 0.94 || mpv[NR] > 80 * 1.06) { print "bias " $2 ": MPV " $6 " against 80"; bad++ }
      if (sn[NR] <= 0 || (sn[NR] - mpv[NR] / noise[NR]) ^ 2 > 1e-4) { print "bias " $2 ": S/N " $12; bad++ }
      if (NR > 1 && sn[NR] >= sn[NR - 1]) { print "bias " $2 ": S/N not falling"; bad++ } }
    END { slope = (noise[4] - noise[1]) / (bias[4] - bias[1])
          truth = (want[4] - want[1]) / (bias[4] - bias[1])
          printf "noise slope %.5f per V, truth %.5f\n", slope, truth
          if (slope < 0.92 * truth || slope > 1.08 * truth) bad++
          exit bad ? 1 : 0 }'

# The study's files: the runs' cluster trees and the results, sound; seven pages of pictures.
for f in run_50V run_100V run_200V run_300V bias_study; do
    "$rootinspect" "$tmp/$f.root" > /dev/null
done
keys=$("$rootinspect" --keys "$tmp/bias_study.root" | cut -f1,2 | sort | tr '\n' ' ')
for k in "charge_50V;1	TH1F" "langaus_300V;1	TF1" "noise_vs_bias;1	TGraphErrors" \
         "mpv_vs_bias;1	TGraphErrors" "sn_vs_bias;1	TGraphErrors"; do
    case "$keys" in *"$k"*) ;; *) echo "no $k in: $keys"; exit 1 ;; esac
done
head -c 5 "$tmp/bias_study.pdf" | grep -q '%PDF-'
if command -v pdfinfo > /dev/null 2>&1; then
    pdfinfo "$tmp/bias_study.pdf" | grep -Eq '^Pages: +7$' || { pdfinfo "$tmp/bias_study.pdf"; exit 1; }
fi
if [ -n "$node" ] && [ -x "$node" ] && [ -f "$jsroot" ]; then
    JSROOT_MAIN=$jsroot "$node" "$script" "$tmp/bias_study.root" "$tmp/results.txt"
elif [ -n "${QUINDLE_REQUIRE_JSROOT:-}" ]; then
    echo "Node.js or JSROOT missing"; exit 1
else
    echo "Node.js or JSROOT missing: JSROOT's reading not checked"
fi
echo "the bias study agrees with the generator's truth"
