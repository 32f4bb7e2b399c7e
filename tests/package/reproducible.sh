#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds a package twice, as two builders would: from two copies of the
# checkout at different paths (one with spaces), with different file times,
# started from different folders, with different SDL3 caches (copies of the
# cached SDL3 builds, so that nothing is compiled twice but the game), and
# compares the two byte for byte.
#   reproducible.sh deb|zip <checkout> <scratch folder>
set -eu
kind=$1
checkout=$2
work=$3

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

rm -rf "$work"
mkdir -p "$work"
if [ "$kind" = zip ]; then
    found=$("$checkout/scripts/bootstrap.sh" --windows)
else
    found=$("$checkout/scripts/bootstrap.sh")
fi
prefixes=$(echo "$found" | sed -n 's/^SDL3_\(WINDOWS_\)\{0,1\}PREFIX=//p')

one="$work/one"
two="$work/second builder/quarmel dodge"
for tree in "$one" "$two"; do
    mkdir -p "$tree" "$tree.cache"
    # The checkout as it is, changes not yet committed included.
    (cd "$checkout" && git ls-files -z --cached --others --exclude-standard |
        tar --null -T - -cf -) | tar -xf - -C "$tree"
    for prefix in $prefixes; do
        cp -a --reflink=auto "$prefix" "$tree.cache/"
    done
done
find "$two" -exec touch -d '2001-02-03 04:05:06' {} +

# Niced: the builds run beside the tests that time the game's frames.
(cd "$one" && QUARMEL_CACHE="$one.cache" nice -n 19 scripts/package.sh "$kind" \
    >"$work/one.out" 2>"$work/one.log") ||
    { cat "$work/one.log" >&2; fail "the first build failed"; }
(cd / && umask 027 && QUARMEL_CACHE="$two.cache" nice -n 19 "$two/scripts/package.sh" "$kind" \
    >"$work/two.out" 2>"$work/two.log") || { cat "$work/two.log" >&2; fail "the second build failed"; }
first=$(tail -n 1 "$work/one.out")
second=$(tail -n 1 "$work/two.out")
[ -f "$first" ] && [ -f "$second" ] || fail "no packages: '$first', '$second'"
case $first in "$one"/*) ;; *) fail "$first is not from the first tree" ;; esac
[ "${first#"$one"}" = "${second#"$two"}" ] || fail "different names: $first, $second"
echo "$first"
echo "$second"
if ! cmp "$first" "$second"; then
    if command -v diffoscope >/dev/null; then
        diffoscope "$first" "$second" | head -n 200 >&2 || true
    fi
    fail "the two packages differ"
fi
