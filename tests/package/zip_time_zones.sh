#!/bin/sh
# SPDX-License-Identifier: MIT
# The web site's .zip packed again by the build's own packer from a copy of
# the site whose files are new (as another build's would be), in the
# emscripten tree that built it, in two time zones east and west of UTC
# (POSIX rules, which need no time zone data), and compared byte for byte
# with the build's: a .zip's entry times are local ones. The big files'
# .br and .gz are made again first, as another build makes them.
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
files=$(unzip -Z1 "$zip")
# A copy made now, a few seconds after the build at the least.
sleep 2
cp -R "$site" "$work/site"
# The big files packed again, as another build packs them (.br, .gz).
"$checkout/scripts/web_tree.sh" run node "$checkout/tools/precompress.mjs" "$work/site" \
    quarmel-dodge.js quarmel-dodge.wasm quarmel-dodge.data
for tz in JST-9 PST8PDT,M3.2.0,M11.1.0; do
    [ "$(TZ=$tz date -d @1700000000 +%z)" != +0000 ] || fail "$tz is UTC here"
    again="$work/$(echo "$tz" | cut -c 1-3).zip"
    # shellcheck disable=SC2086 # one name a line, none with a space
    "$checkout/scripts/web_tree.sh" run env TZ="$tz" python3 "$checkout/tools/pack_zip.py" \
        "$again" "$work/site" $files
    echo "$again"
    cmp "$zip" "$again" || fail "packed in $tz, the .zip differs"
done
