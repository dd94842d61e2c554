"""check_file_table.py DOC QUINDLE ROOTINSPECT SAMPLE: converts the sample run and checks
that its keys, classes and cycles are those of the document's object table, and that its two
trees have the branches, in order and with the types, of the document's branch tables."""
import os
import re
import subprocess
import sys
import tempfile

doc, quindle, rootinspect, sample = sys.argv[1:5]
text = open(doc, encoding="utf-8").read()
failures = []


def table_rows(heading):
    """The rows of the first table after the heading, as lists of cells."""
    part = text.split(heading, 1)[1]
    rows = []
    for line in part.splitlines():
        if line.startswith("|"):
            cells = [c.strip() for c in line.strip("|").split("|")]
            if not set(cells[0]) <= set("-") and cells[0] not in ("Name", "Branch"):
                rows.append(cells)
        elif rows:
            break
    return rows


# Names as the table writes them: `X`, or `X_0` to `X_255` for a numbered series.
documented = {}
for name_cell, cls, cycles, *_ in table_rows("## Objects"):
    names = re.findall(r"`([^`]+)`", name_cell)
    series = re.fullmatch(r"`(\w+?)(\d+)` to `\1(\d+)`", name_cell)
    if series:
        names = ["%s%d" % (series.group(1), i)
                 for i in range(int(series.group(2)), int(series.group(3)) + 1)]
    for n in names:
        documented[n] = (cls, sorted(int(c) for c in cycles.split(",")))

with tempfile.TemporaryDirectory() as out:
    conv = subprocess.run([quindle, sample, out], stdout=subprocess.PIPE, text=True,
                          errors="replace")
    if conv.returncode != 0:
        failures.append("conversion failed with status %d" % conv.returncode)
    root = os.path.join(out, "RootFiles", os.path.basename(sample).replace(".orv", ".root"))
    keys = subprocess.run([rootinspect, "--keys", root], stdout=subprocess.PIPE, text=True,
                          check=True).stdout

found = {}
for line in keys.splitlines():
    namecycle, cls, _title = line.split("\t")
    name, cycle = namecycle.rsplit(";", 1)
    found.setdefault(name, (cls, []))[1].append(int(cycle))
found = {n: (c, sorted(cy)) for n, (c, cy) in found.items()}

for n in sorted(set(found) | set(documented)):
    if n not in documented:
        failures.append("%s (%s, cycles %s) is in the file but not in the table" % (n, *found[n]))
    elif n not in found:
        failures.append("%s is in the table but not in the file" % n)
    elif found[n] != documented[n]:
        failures.append("%s: the file holds %s, the table says %s" % (n, found[n], documented[n]))

# The trees' summaries printed by the conversion name each branch and its type.
leaf_types = {"I": "int", "D": "double"}
printed, tree = {}, None
for line in conv.stdout.splitlines():
    m = re.match(r"\*Tree\s+:(\S+)", line)
    if m:
        tree = m.group(1)
        printed[tree] = []
    m = re.match(r"\*Br\s+\d+ :(\S+)\s*: (.+?)\s*\*$", line)
    if m and tree:
        kind = m.group(2)
        if "/" in kind:  # a leaf list such as n/I
            kind = leaf_types.get(kind.split("/")[1], kind)
        printed[tree].append((m.group(1), kind))
for tree in ("Header", "EventInfo"):
    want = [(r[0].strip("`"), r[1].replace("std::", "")) for r in table_rows("## Tree `%s`" % tree)]
    got = printed.get(tree, [])
    if got != want:
        failures.append("tree %s has branches %s, the table says %s" % (tree, got, want))

print("%d keys of the file, %d names in the table" % (len(keys.splitlines()), len(documented)))
for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
