#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds a package as a second builder would and compares it byte for byte
# with the one this checkout built (scripts/package.sh, as the test command
# runs it): from a copy of the checkout at another path, with spaces in it,
# other file times and umask, started from another folder, with an SDL3
# cache of its own (a copy of the cached SDL3 builds, so that nothing is
# compiled twice but the game).
#   reproducible.sh deb|zip <checkout> <its package> <scratch folder>
set -eu
kind=$1
checkout=$2
first=$3
work=$4

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[ -f "$first" ] || fail "no package of this checkout: $first"
rm -rf "$work"
mkdir -p "$work"
if [ "$kind" = zip ]; then
    found=$("$checkout/scripts/bootstrap.sh" --windows)
else
    found=$("$checkout/scripts/bootstrap.sh")
fi
prefixes=$(echo "$found" | sed -n 's/^SDL3_\(WINDOWS_\)\{0,1\}PREFIX=//p')

two="$work/second builder/quarmel dodge"
mkdir -p "$two" "$two.cache"
# The checkout as it is, changes not yet committed included.
(cd "$checkout" && git ls-files -z --cached --others --exclude-standard |
    tar --null -T - -cf -) | tar -xf - -C "$two"
for prefix in $prefixes; do
    cp -a --reflink=auto "$prefix" "$two.cache/"
done
find "$two" -exec touch -d '2001-02-03 04:05:06' {} +

# Niced: the build runs beside the tests that time the game's frames.
(cd / && umask 027 && QUARMEL_CACHE="$two.cache" nice -n 19 \
    "$two/scripts/package.sh" "$kind" >"$work/two.out" 2>"$work/two.log") ||
    { cat "$work/two.log" >&2; fail "the second build failed"; }
second=$(tail -n 1 "$work/two.out")
[ -f "$second" ] || fail "no package from the second build: '$second'"
case $first in "$checkout"/*) ;; *) fail "$first is not from the checkout" ;; esac
[ "${first#"$checkout"}" = "${second#"$two"}" ] || fail "different names: $first, $second"
echo "$first"
echo "$second"
if ! cmp "$first" "$second"; then
    if command -v diffoscope >/dev/null; then
        diffoscope "$first" "$second" | head -n 200 >&2 || true
    fi
    fail "the two packages differ"
fi
