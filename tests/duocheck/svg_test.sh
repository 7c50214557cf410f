#!/usr/bin/env bash
# duocheck's drawing, of the example with and without --between and of two made-up files of
# persons typed twice or more (every pair of whose copies is flagged): one of a few thousand
# pairs, drawn as dots, and one of more, drawn as a density of cells. Each drawing is
# well-formed XML, bounded in size, with a dot (a circle with a title naming its pair) for
# every pair typed at a marker while the pairs are few, and else cells that count them all;
# the most significant flagged pairs labelled with their names, at most 40 of them, every
# label inside the viewBox; and rendered to PNG by rsvg-convert without a complaint. The
# README's picture, examples/duocheck.svg, is the drawing of the first run.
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

# One family of unrelated persons at 30 markers: the first COPIES typed alike, the others at
# random.
copies() {  # COPIES OTHERS
    python3 - "$1" "$2" <<'PY'
import random, sys
copies, others = int(sys.argv[1]), int(sys.argv[2])
rng = random.Random(21)
def genotypes():
    return [rng.randint(1, 6) for _ in range(60)]
first = genotypes()
for i in range(copies + others):
    print("dup", f"p{i}", 0, 0, 1 + i % 2, 1, *(first if i < copies else genotypes()))
PY
}
copies 60 10 >some.ped
copies 100 50 >many.ped

for run in within between some many; do
    options=("$pedfile")
    [ "$run" = between ] && options=(--between "$pedfile")
    [ "$run" = some ] && options=(some.ped)
    [ "$run" = many ] && options=(many.ped)
    "$duocheck" -o "$run" "${options[@]}" >/dev/null
    python3 - "$run" <<'PY'
import csv, os, re, sys
import xml.etree.ElementTree as ET

run = sys.argv[1]
svg = "{http://www.w3.org/2000/svg}"
root = ET.parse(run + ".svg").getroot()
assert root.tag == svg + "svg" and root.get("viewBox"), "not an SVG drawing with a viewBox"
_, _, width, height = map(float, root.get("viewBox").split())
with open(run + ".rel", newline="") as rel:
    rows = list(csv.DictReader(rel, delimiter="\t"))
between = "family1" in rows[0]

def name(row):
    if not between:
        return f"{row['family']}: {row['id1']} & {row['id2']}"
    if row["family1"] == row["family2"]:
        return f"{row['family1']}: {row['id1']} & {row['id2']}"
    return f"{row['family1']}: {row['id1']} & {row['family2']}: {row['id2']}"

elements = sum(1 for _ in root.iter())
size = os.path.getsize(run + ".svg")
assert elements < 10000 and size < 1_000_000, f"{elements} elements, {size} bytes"

typed = [r for r in rows if r["markers"] != "0"]
flagged = [r for r in rows if r["flag"] == "yes"]
circles = [c for c in root.iter(svg + "circle") if c.find(svg + "title") is not None]
dots = sorted(c.find(svg + "title").text.split(": stated")[0] for c in circles)
for c in circles:
    assert 0 <= float(c.get("cx")) <= width and 0 <= float(c.get("cy")) <= height, "dot outside"
cells = [r for r in root.iter(svg + "rect") if r.find(svg + "title") is not None]

# The labels, each inside the viewBox at about 6 units a character of their font's 11.
labels = [t for t in root.iter(svg + "text") if t.get("class") == "flagged"]
for t in labels:
    x, y = float(t.get("x")), float(t.get("y"))
    assert 0 <= x and x + 6 * len(t.text) <= width and 11 <= y <= height, \
        f"label {t.text} at ({x}, {y}) outside the viewBox"
labelled = {t.text for t in labels}
assert len(labelled) == min(40, len(flagged)), f"{len(labelled)} labels for {len(flagged)} flagged"
# The labelled pairs are the most significant flagged ones.
significance = [float(r["log10_lr"]) for r in flagged if name(r) in labelled]
others = [float(r["log10_lr"]) for r in flagged if name(r) not in labelled]
assert len(significance) == len(labelled), "a label names no flagged pair"
assert not others or min(significance) >= max(others), "a less significant pair is labelled"

if len(typed) <= 3000:
    assert dots == sorted(name(r) for r in typed), f"{len(dots)} dots for {len(typed)} typed pairs"
    assert not cells, "cells among few pairs"
else:
    assert sorted(labelled) == dots, "among many pairs the labelled ones are the dots"
    counts = [re.match(r"(\d+) pairs at .*, (\d+) flagged", c.find(svg + "title").text).groups()
              for c in cells]
    assert sum(int(n) for n, _ in counts) == len(typed), "the cells do not count every pair"
    assert sum(int(f) for _, f in counts) == len(flagged), "the cells miscount the flagged"
print(f"{run}: {len(dots)} dots, {len(cells)} cells, {len(labels)} labels, {elements} elements")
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
