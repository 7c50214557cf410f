#!/usr/bin/env bash
# A standard output that takes no byte (/dev/full): duocheck says so on the error stream and
# ends with status 1, never silently.
# Usage: full_output_test.sh DUOCHECK EXAMPLE_PEDFILE
set -uo pipefail
duocheck=$1
pedfile=$2

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
"$duocheck" --quiet "$pedfile" > /dev/full 2> stderr.txt
status=$?
[ "$status" = 1 ] || { echo "FAIL: status $status, not 1" >&2; exit 1; }
expected="duocheck: cannot write the standard output: No space left on device"
[ "$(grep -v '^duocheck: warning: ' stderr.txt)" = "$expected" ] || { echo "FAIL: stderr was: $(cat stderr.txt)" >&2; exit 1; }
echo "ok"
