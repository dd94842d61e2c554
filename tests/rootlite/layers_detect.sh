#!/bin/sh
# layers_detect.sh CHECKER ROOTLITE_DIR: the layering check must refuse each of these arrows
# when it is added to a copy of rootlite (floor, file, the include that breaks the order).
set -eu
checker=$1; dir=$2
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
status=0
while read -r label file inc; do
    rm -rf "$tmp/r"; cp -r "$dir" "$tmp/r"
    target=$(ls "$tmp/r/$file" 2>/dev/null | head -1)
    [ -n "$target" ] || { echo "$label: no file $file"; status=1; continue; }
    printf '#include "%s"\n' "$inc" >> "$target"
    if sh "$checker" "$tmp/r" > /dev/null; then
        echo "$label: not refused ($file includes $inc)"; status=1
    else
        echo "$label: refused"
    fi
done <<'CASES'
io-includes-base     src/io/Buffer.cpp        TObject.h
io-includes-file     src/io/ClassDesc.cpp     file/FileReader.h
io-includes-store    src/io/ClassDesc.cpp     store/Record.h
base-includes-store  src/base/TROOT.cpp       store/FileWriter.h
store-includes-file  src/store/FileWriter.cpp TFile.h
store-includes-tree  src/store/Record.cpp     tree/Basket.h
io-includes-hist     src/io/TClass.cpp        TH1.h
io-includes-record   src/io/Buffer.cpp        record/Key.h
record-includes-base src/record/Key.cpp       TObject.h
record-includes-file src/record/FileHeader.cpp file/Record.h
base-includes-file   src/base/TROOT.cpp       TFile.h
base-includes-gpad   src/base/TVirtualPad.cpp TCanvas.h
file-includes-tree   src/file/TFile.cpp       tree/Basket.h
hist-includes-tree   src/hist/TH1.cpp         TTree.h
tree-includes-gpad   src/tree/TTree.cpp       TPad.h
hist-includes-gpad   src/hist/TH1.cpp         TCanvas.h
header-io-to-base    include/TClass.h         TObject.h
CASES
# A new public header must be placed on a floor.
rm -rf "$tmp/r"; cp -r "$dir" "$tmp/r"; : > "$tmp/r/include/TNewClass.h"
if sh "$checker" "$tmp/r" > /dev/null; then echo "unplaced-header: not refused"; status=1
else echo "unplaced-header: refused"; fi
exit $status
