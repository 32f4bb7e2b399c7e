#!/bin/sh
# SPDX-License-Identifier: MIT
# The web site built from a copy of the checkout at a path with spaces and
# letters beyond ASCII, started from another folder, as scripts/web.sh builds
# it: emcc's file arguments (its JavaScript library, the packed cues) reach
# it whole.
#   from_a_path_with_spaces.sh <checkout> <scratch folder>
set -eu
checkout=$1
work=$2

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

rm -rf "$work"
copy="$work/Spiele für Jürgen/quarmel dodge"
mkdir -p "$copy"
# The checkout as it is, changes not yet committed included.
(cd "$checkout" && git ls-files -z --cached --others --exclude-standard |
    tar --null -T - -cf -) | tar -xf - -C "$copy"
# Niced: the build runs beside the tests that time the game's frames.
built=$(cd / && nice -n 19 "$copy/scripts/web.sh" build 2>"$work/build.log" | tail -n 1) ||
    { tail -n 30 "$work/build.log" >&2; fail "the web build failed from $copy"; }
[ "$built" = "$copy/build-web" ] || fail "built into '$built', not $copy/build-web"
for file in index.html quarmel-dodge.js quarmel-dodge.wasm quarmel-dodge.data; do
    [ -s "$built/web/site/$file" ] || fail "no $file in the site"
    echo "$file: $(wc -c <"$built/web/site/$file") bytes"
done
# The cues are packed in, under their names.
for cue in bounce.wav Hit_01.wav; do
    grep -q "/sounds/$cue" "$built/web/site/quarmel-dodge.js" || fail "$cue is not packed"
done
ls "$built"/packages/quarmel-dodge-*-web.zip
rm -rf "$work"
