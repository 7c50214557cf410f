#!/usr/bin/env bash
# The Debian package: built by CPack from the build tree, its control data checked, lintian run
# on it, then unpacked into a scratch root, where the installed duokin runs on the installed
# example with FASTLINK's real unknown and mlink and must report what the built duokin reports.
# Usage: package_test.sh BUILD_DIR VERSION BUILT_DUOKIN
set -euo pipefail
build=$1
version=$2
built_duokin=$3

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package" >"$scratch/cpack.log" 2>&1 || {
    cat "$scratch/cpack.log" >&2
    fail "cpack could not build the package"
}
debs=("$scratch"/package/corvane_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single corvane_*.deb"
deb=${debs[0]}

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = corvane ] || fail "package name is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "version is '$(field Version)', not $version"
[ "$(field Section)" = science ] || fail "section is '$(field Section)'"
grep -Eq '(^|, )fastlink( |,|$)' <<<"$(field Depends)" ||
    fail "Depends '$(field Depends)' lacks fastlink"

lintian --fail-on error "$deb" >"$scratch/lintian.log" 2>&1 || {
    cat "$scratch/lintian.log" >&2
    fail "lintian reports errors"
}

root=$scratch/root
dpkg-deb -x "$deb" "$root"
for program in duokin prevantor predulan duoscan duocheck; do
    [ -x "$root/usr/bin/$program" ] || fail "the package lacks /usr/bin/$program"
done
for binary in "$root"/usr/bin/*; do
    [ -f "$root/usr/share/man/man1/${binary##*/}.1.gz" ] || fail "${binary##*/} has no man page"
done

# The installed example, run by the installed duokin and by the built one on FASTLINK.
[ -x /usr/bin/unknown ] && [ -x /usr/bin/mlink ] || fail "FASTLINK's unknown and mlink are missing"
for run in installed built; do
    mkdir "$scratch/$run"
    cp "$root"/usr/share/doc/corvane/examples/* "$scratch/$run"
done
(cd "$scratch/installed" && PATH=/usr/bin:/bin "$root/usr/bin/duokin" >console) ||
    fail "the installed duokin failed on the installed example"
(cd "$scratch/built" && PATH=/usr/bin:/bin "$built_duokin" >console) ||
    fail "the built duokin failed on the installed example"
grep -q '^PED#:' "$scratch/installed/duokin.out" || fail "the installed duokin wrote no report"
for file in duokin.out console; do
    cmp "$scratch/built/$file" "$scratch/installed/$file" ||
        fail "$file of the installed duokin differs from the built one's"
done
echo "package $(basename "$deb") is sound"
