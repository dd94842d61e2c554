#!/bin/sh
# lab_workflow_check.sh ORVGEN LAB_WORKFLOW ROOTINSPECT SAMPLE: runs the C++ example on a
# generated pedestal run of the sample's detector and on the bundled sample, and holds its
# pedestal file and cluster summary against the generator's truth of the sample.
set -eu
orvgen=$1; lab=$2; rootinspect=$3; sample=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The sample again, with its truth (examples/README.md gives the command; the run's first
# block names the file, hence the same relative path), and a pedestal run: the same seed
# gives the same detector, and no particles.
mkdir "$tmp/examples"
(cd "$tmp" && "$orvgen" --events 300 --seed 1 --checkpoint-every 100 --truth truth.txt \
    examples/sample_run.orv > /dev/null)
cmp "$tmp/examples/sample_run.orv" "$sample"
"$orvgen" --events 2000 --seed 1 --cluster-rate 0 "$tmp/pedestal_run.orv" > /dev/null
"$lab" "$tmp/pedestal_run.orv" "$sample" "$tmp" > "$tmp/out.txt"
summary=$(grep -a '^events ' "$tmp/out.txt")
echo "$summary"

# Pedestals within 1 ADC count of the truth (2000 events: a statistical error near 0.2);
# noise within 10% of the true width widened by the fit's bins of 4 counts. Dead and noisy
# strips are left out: their distributions are not the normal strips' Gaussians.
awk 'NR == FNR { if ($1 == "channel") { ped[$2] = $3; noise[$2] = $4; kind[$2] = $5 }; next }
     { c = FNR - 1; if (kind[c] != "normal") next; n++
       d = $1 - ped[c]; if (d < 0) d = -d
       w = sqrt(noise[c] ^ 2 + 16 / 12); r = $2 / w
       if (d > 1.0 || r < 0.9 || r > 1.1) { print "channel " c ": " $0 " against " ped[c] " " noise[c]; bad++ } }
     END { if (n != 252 || bad) { print n " normal channels, " bad + 0 " off"; exit 1 } }' \
    "$tmp/truth.txt" "$tmp/pedestals.txt"

# Clusters against the truth's: the seed cut (S/N above 10) loses clusters whose seed strip
# carries less than ten noise widths and the neighbour cut (above 5) leaves out strips with a
# small share, so the example finds 70% to 100% of the true clusters, with a mean charge
# within 15% of the true one and a mean size between 1 and the true mean width.
echo "$summary" | awk -v truth="$tmp/truth.txt" '
    BEGIN { while ((getline line < truth) > 0) { split(line, f, " ")
              if (f[1] != "event") continue; n = f[6]; events++; clusters += n
              for (i = 0; i < n; i++) { width += f[9 + 4 * i]; charge += f[10 + 4 * i] } } }
    { got_events = $2 + 0; got = $4 + 0; got_charge = $7 + 0; got_size = $12 + 0 }
    END { q = charge / clusters; w = width / clusters
          printf "truth: %d events, %d clusters, mean charge %.2f, mean width %.3f\n", events, clusters, q, w
          ok = got_events == events && got >= 0.7 * clusters && got <= clusters &&
               got_charge > 0.85 * q && got_charge < 1.15 * q && got_size >= 1 && got_size <= w
          exit ok ? 0 : 1 }'

# The cluster file: sound, with the tree and the three histograms.
"$rootinspect" "$tmp/clusters.root" > /dev/null
keys=$("$rootinspect" --keys "$tmp/clusters.root" | cut -f1,2 | sort | tr '\n' ' ')
test "$keys" = "Clusters;1	TTree charge;1	TH1D per_event;1	TH1D size;1	TH1D " ||
    { echo "keys: $keys"; exit 1; }
echo "the lab workflow example agrees with the generator's truth"
