#!/usr/bin/env bash
# duocheck's drawing of the example, with and without --between: well-formed XML with a dot
# (a circle with a title) for every pair typed at a marker and a label for every flagged pair,
# naming it; and rendered to PNG by rsvg-convert without a complaint. The README's picture,
# examples/duocheck.svg, is the drawing of the first run.
# Usage: svg_test.sh DUOCHECK EXAMPLE_PEDFILE
set -euo pipefail
duocheck=$1
pedfile=$2

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
for program in python3 rsvg-convert; do
    command -v "$program" >/dev/null || { echo "FAIL: $program is missing (tools/setup)" >&2; exit 1; }
done

for run in within between; do
    options=()
    [ "$run" = between ] && options=(--between)
    "$duocheck" "${options[@]}" -o "$run" "$pedfile" >/dev/null
    python3 - "$run" <<'PY'
import csv, sys
import xml.etree.ElementTree as ET

run = sys.argv[1]
svg = "{http://www.w3.org/2000/svg}"
root = ET.parse(run + ".svg").getroot()
assert root.tag == svg + "svg" and root.get("viewBox"), "not an SVG drawing with a viewBox"
with open(run + ".rel", newline="") as rel:
    rows = list(csv.DictReader(rel, delimiter="\t"))
between = "family1" in rows[0]

def name(row):
    if not between:
        return f"{row['family']}: {row['id1']} & {row['id2']}"
    if row["family1"] == row["family2"]:
        return f"{row['family1']}: {row['id1']} & {row['id2']}"
    return f"{row['family1']}: {row['id1']} & {row['family2']}: {row['id2']}"

dots = [c.find(svg + "title").text.split(": stated")[0]
        for c in root.iter(svg + "circle") if c.find(svg + "title") is not None]
typed = sorted(name(r) for r in rows if r["markers"] != "0")
assert sorted(dots) == typed, f"{len(dots)} dots for {len(typed)} typed pairs"
labels = sorted(t.text for t in root.iter(svg + "text") if t.get("class") == "flagged")
flagged = sorted(name(r) for r in rows if r["flag"] == "yes")
assert flagged and labels == flagged, f"labels {labels[:3]} for flagged pairs {flagged[:3]}"
print(f"{run}: {len(dots)} dots, {len(labels)} labels")
PY
    rsvg-convert -o "$run.png" "$run.svg" 2>"$run.err"
    if [ -s "$run.err" ]; then
        cat "$run.err" >&2
        echo "FAIL: rsvg-convert complains about $run.svg" >&2
        exit 1
    fi
    [ "$(head -c 8 "$run.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
        { echo "FAIL: $run.png is not a PNG" >&2; exit 1; }
done
cmp -s within.svg "$(dirname "$pedfile")/duocheck.svg" ||
    { echo "FAIL: examples/duocheck.svg is not the drawing duocheck makes of the example" >&2; exit 1; }
