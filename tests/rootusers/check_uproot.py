#!/usr/bin/env python3
"""check_uproot.py FILE.root OBJECTS.json TREES.json: what uproot reads from the file against the
expectations check_objects.mjs and check_tree.mjs use (keys, histogram cells and sums, graph
points, metadata, every tree entry). Exits 77 (skipped) when uproot is not installed."""
import json
import sys

try:
    import numpy as np
    import uproot
except ImportError as e:
    print(f"uproot not installed ({e}): uproot check skipped (pip install uproot)")
    sys.exit(77)

path, objects_json, trees_json = sys.argv[1:4]
objects = json.load(open(objects_json))
trees = json.load(open(trees_json))
problems = []
f = uproot.open(path)

def keys_of(directory):
    return [(k.fName, k.fCycle, k.fClassName, k.fTitle) for k in directory._keys
            if not (k.fName == "StreamerInfo" and k.fClassName == "TList")]


got_keys = keys_of(f)
want_keys = [tuple(k) for k in objects["keys"]]
if got_keys != want_keys:
    problems.append(f"keys {got_keys} expected {want_keys}")
for d, keys in objects.get("dirs", {}).items():
    got = keys_of(f[d])
    if got != [tuple(k) for k in keys]:
        problems.append(f"{d}: keys {got}")


def field(obj, dotted):
    for part in dotted.split("."):
        obj = obj.member(part)
    return obj


for o in objects["objects"]:
    obj = f[o["read"]]
    for name, want in o["fields"].items():
        if name == "fString":
            got = str(obj)
        elif name == "fArray" and o["typename"].startswith("TH2"):
            # uproot gives the cells as [x][y]; ROOT keeps them with x running fastest.
            got = np.asarray(obj.values(flow=True)).T.ravel()
        elif name == "fArray":
            got = np.asarray(obj.values(flow=True))
        else:
            got = field(obj, name)
        if isinstance(want, list):
            ok = len(np.asarray(got)) == len(want) and np.array_equal(np.asarray(got, dtype=float), want)
        else:
            ok = got == want
        if not ok:
            problems.append(f"{o['read']}: {name} = {str(got)[:200]}, expected {str(want)[:200]}")

for t in trees["trees"]:
    tree = f[t["name"]]
    if tree.num_entries != t["entries"]:
        problems.append(f"{t['name']}: {tree.num_entries} entries")
    for branch, want in t["values"].items():
        got = tree[branch].array(library="np")
        for e, w in enumerate(want):
            if not np.array_equal(np.asarray(got[e], dtype=float), np.asarray(w, dtype=float)):
                problems.append(f"{t['name']}.{branch}: entry {e} = {got[e]}, expected {w}")
                break

for p in problems:
    print("FAIL: " + p)
if problems:
    sys.exit(1)
print(f"ok: {path}: uproot reads {len(objects['objects'])} objects and {len(trees['trees'])} tree(s)")
