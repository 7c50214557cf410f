#!/usr/bin/env bash
# `cmake --install` of a built tree into a scratch root, with a prefix and DESTDIR apart: every
# program lands in bin/ with its man page, the documents and the example in share/doc/corvane/,
# and every installed page passes mandoc's lint and renders with man.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

prefix=/opt/corvane
DESTDIR=$scratch cmake --install "$build" --prefix "$prefix" >/dev/null
root=$scratch$prefix
[ -d "$scratch/opt" ] && [ "$(ls -A "$scratch")" = opt ] || fail "files installed outside DESTDIR"

for program in duokin prevantor predulan preduokin duoscan duocheck; do
    [ -x "$root/bin/$program" ] || fail "bin/$program is not installed"
done
for doc in README.md guide.md method.md LICENSE copyright changelog.gz examples/duokin.ped examples/exp.dat \
    examples/obs.dat examples/duocheck.ped; do
    [ -f "$root/share/doc/corvane/$doc" ] || fail "share/doc/corvane/$doc is not installed"
done

for binary in "$root"/bin/*; do
    program=${binary##*/}
    page=$root/share/man/man1/$program.1.gz
    [ -f "$page" ] || fail "$program has no man page"
    # Nothing above a style note: -W warning makes any warning or error the exit status.
    mandoc -T lint -W warning "$page" >"$scratch/lint" 2>&1 || {
        cat "$scratch/lint" >&2
        fail "mandoc -T lint finds fault with the page of $program"
    }
    MANWIDTH=80 MANPAGER=cat man -l "$page" >"$scratch/page" 2>"$scratch/page.err" ||
        fail "man -l cannot render the page of $program"
    if [ -s "$scratch/page.err" ]; then
        cat "$scratch/page.err" >&2
        fail "man -l complains about the page of $program"
    fi
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES "EXIT STATUS" EXAMPLES "SEE ALSO"; do
        grep -q "^$section\$" "$scratch/page" || fail "the page of $program has no $section"
    done
done
# Each installed program answers --version with its name and the suite's one version number.
versions=$(for binary in "$root"/bin/*; do "$binary" --version; done | sed 's/.*) //' | sort -u)
[ "$(echo "$versions" | wc -l)" -eq 1 ] || fail "the programs give different versions: $versions"
for binary in "$root"/bin/*; do
    program=${binary##*/}
    "$binary" --version | grep -qx "$program (corvane) $versions" ||
        fail "$program --version prints $("$binary" --version)"
    "$binary" --help | grep -q "^usage: $program" || fail "$program --help shows no usage"
done
for page in "$root"/share/man/man1/*; do
    name=${page##*/}
    [ -x "$root/bin/${name%.1.gz}" ] || fail "man page $name belongs to no installed program"
done
echo "installed tree under $prefix is complete"
