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

# The second builder is in another time zone than this one, and packs once
# more in a third (a .zip's times are local ones). POSIX rules, which need no
# time zone data: 9 hours east of UTC, or 8 west with summer time.
east=JST-9
west=PST8PDT,M3.2.0,M11.1.0
offset() { TZ=$1 date -d @1700000000 +%z; }
[ "$(offset "$east")" = +0900 ] && [ "$(offset "$west")" = -0800 ] ||
    fail "the time zones are not what they say"
if [ "$(date -d @1700000000 +%z)" = +0900 ]; then
    east=$west west=UTC0
fi

# Niced: the build runs beside the tests that time the game's frames.
(cd / && umask 027 && TZ=$east QUARMEL_CACHE="$two.cache" nice -n 19 \
    "$two/scripts/package.sh" "$kind" >"$work/two.out" 2>"$work/two.log") ||
    { cat "$work/two.log" >&2; fail "the second build failed"; }
second=$(tail -n 1 "$work/two.out")
[ -f "$second" ] || fail "no package from the second build: '$second'"
set -- "$second"
if [ "$kind" = zip ]; then
    # Packed again in the third zone from the same build, which has nothing
    # left to compile.
    cp "$second" "$work/east.zip"
    set -- "$work/east.zip" "$second"
    (cd / && umask 027 && TZ=$west QUARMEL_CACHE="$two.cache" nice -n 19 \
        "$two/scripts/package.sh" "$kind" >"$work/three.out" 2>"$work/three.log") ||
        { cat "$work/three.log" >&2; fail "the third packing failed"; }
fi
case $first in "$checkout"/*) ;; *) fail "$first is not from the checkout" ;; esac
[ "${first#"$checkout"}" = "${second#"$two"}" ] || fail "different names: $first, $second"
echo "$first"
for package in "$@"; do
    echo "$package"
    if ! cmp "$first" "$package"; then
        if command -v diffoscope >/dev/null; then
            diffoscope "$first" "$package" | head -n 200 >&2 || true
        fi
        fail "the packages differ"
    fi
done
