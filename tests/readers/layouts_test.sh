#!/usr/bin/env bash
# One study in every layout PLINK and bcftools write gives duoscan and duocheck the same
# output files, byte for byte: PLINK's text and binary sets, VCF, bgzipped VCF and BCF (and
# PLINK's own text, but for the order of a heterozygote's alleles); so does each with a map
# and a frequency file; the subsets cut what PLINK cuts; and where
# plink1.9 and bcftools are installed, the files they write afresh read the same.
# Usage: layouts_test.sh DUOSCAN DUOCHECK DATA_DIR
set -euo pipefail
duoscan=$1 duocheck=$2 data=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run NAME DIR ARGS...: both programs on the files of DIR, their outputs under $work/NAME.
run() {
  local name=$1 dir=$2
  shift 2
  mkdir -p "$work/$name"
  (cd "$dir" && "$duoscan" --quiet "$@" -o "$work/$name/s" 2>"$work/$name.scan-err" &&
     "$duocheck" --quiet "$@" -o "$work/$name/c" >"$work/$name.check-out" 2>&1) ||
    { echo "FAIL: $name: $* exits with $?"; cat "$work/$name".*; exit 1; }
}
# same NAME OTHER: the two runs wrote the same files, but the logs, which name the inputs.
same() {
  diff -r -x "*.log" "$work/$1" "$work/$2" || { echo "FAIL: $2 differs from $1"; exit 1; }
}
layouts() {
  local tag=$1 dir=$2
  shift 2
  run "$tag-text" "$data" --plink study "$@"
  run "$tag-bed" "$dir" --bfile study "$@"
  run "$tag-vcf" "$dir" --vcf study.vcf --fam study.fam "$@"
  run "$tag-vcf.gz" "$dir" --vcf study.vcf.gz --fam study.fam "$@"
  run "$tag-bcf" "$dir" --vcf study.bcf --fam study.fam "$@"
  for layout in bed vcf vcf.gz bcf; do same "$tag-text" "$tag-$layout"; done
}

layouts plain "$data"
# duoscan's multipoint walk takes each layout's positions in one unit: base pairs at 1 cM a
# megabase, from the text map, the .bim and the VCF alike.
for input in "--plink study" "--bfile study" "--vcf study.vcf.gz --fam study.fam"; do
  # shellcheck disable=SC2086
  (cd "$data" && "$duoscan" --quiet $input --multipoint -o "$work/multipoint-${input%% *}" \
     2>"$work/multipoint.err") || { echo "FAIL: --multipoint $input"; cat "$work/multipoint.err"; exit 1; }
done
for layout in bfile vcf; do
  cmp "$work/multipoint---plink.ibd" "$work/multipoint---$layout.ibd" ||
    { echo "FAIL: --multipoint --$layout differs from --plink"; exit 1; }
done
# PLINK's own text writes a heterozygote's alleles in its order, which .err and .mendel show;
# every other file is the same.
run plink-text "$data" --plink plink-text
for file in s.ibd s.kin s.tsv c.rel c.svg; do
  cmp "$work/plain-text/$file" "$work/plink-text/$file" || { echo "FAIL: plink-text $file"; exit 1; }
done
layouts given "$data" --map study-cm.map -f study.freq
# The map and the frequencies change what is written.
! diff -rq "$work/plain-text" "$work/given-text" >/dev/null || { echo "FAIL: --map ignored"; exit 1; }

# The subsets: as PLINK cuts the markers, and as untyping the persons left out.
run cut "$data" --bfile cut
run chosen "$data" --bfile study --chr 1,X --exclude exclude.txt
same cut chosen
run extracted "$data" --vcf study.bcf --fam study.fam --chr 1-2,23 --extract extract.txt --exclude exclude.txt
same cut extracted
run untyped "$data" --plink removed
run removed "$data" --bfile study --remove remove.txt
same untyped removed
run kept "$data" --vcf study.vcf.gz --fam study.fam --keep keep.txt
same untyped kept

# refused MESSAGE ARGS...: duoscan, run in $work, refuses the input with MESSAGE alone.
refused() {
  local message=$1
  shift
  if (cd "$work" && "$duoscan" --quiet "$@" -o refused >/dev/null 2>"$work/refused.err"); then
    echo "FAIL: $* is read"; exit 1
  fi
  [ "$(cat "$work/refused.err")" = "duoscan: $message" ] ||
    { echo "FAIL: $*: $(cat "$work/refused.err")"; exit 1; }
}
head -c 400 "$data/study.vcf.gz" >"$work/cut.vcf.gz"
refused "cut.vcf.gz: cut short: its last block, which ends every bgzipped file, is missing" \
  --vcf cut.vcf.gz --fam "$data/study.fam"
cp "$data/study.bed" "$work/binary.bed"
refused "binary.map: cannot open: No such file or directory; binary.bed is PLINK's binary set: read it with --bfile binary" \
  --plink binary
cp "$data/study.vcf.gz" "$work/study.vcf.gz"
refused "study.vcf.gz: a gzip-compressed file (a bgzipped VCF?), where text is expected: read it with --vcf FILE --fam FAMFILE" \
  study.vcf.gz

if command -v plink1.9 >/dev/null && command -v bcftools >/dev/null; then
  mkdir "$work/fresh"
  cp "$data"/study.ped "$data"/study.map "$data"/exclude.txt "$work/fresh"
  (cd "$work/fresh" && "$data/make-data.sh")
  layouts fresh "$work/fresh"
  same plain-text fresh-text
  run fresh-cut "$work/fresh" --bfile cut
  same cut fresh-cut
fi
echo "every layout reads the same"
