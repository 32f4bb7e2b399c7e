#!/bin/sh
# SPDX-License-Identifier: MIT
# The web site's .zip packed again from the same site by the build's own
# packer, in the emscripten tree that built it, in two time zones east and
# west of UTC (POSIX rules, which need no time zone data), and compared byte
# for byte with the build's: a .zip's entry times are local ones.
#   zip_time_zones.sh <checkout> <site folder> <its .zip> <scratch folder>
set -eu
checkout=$1
site=$2
zip=$3
work=$4

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[ -f "$zip" ] || fail "no .zip: $zip"
rm -rf "$work"
mkdir -p "$work"
files=$(unzip -Z1 "$zip" | paste -s -d ,)
for tz in JST-9 PST8PDT,M3.2.0,M11.1.0; do
    [ "$(TZ=$tz date -d @1700000000 +%z)" != +0000 ] || fail "$tz is UTC here"
    again="$work/$(echo "$tz" | cut -c 1-3).zip"
    "$checkout/scripts/web_tree.sh" run env TZ="$tz" cmake -DZIP="$again" -DDIR="$site" \
        -DFILES="$files" -P "$checkout/tools/pack_zip.cmake"
    echo "$again"
    cmp "$zip" "$again" || fail "packed in $tz, the .zip differs"
done
