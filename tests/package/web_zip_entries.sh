#!/bin/sh
# SPDX-License-Identifier: MIT
# The web site's .zip as a host or a player meets it: every entry deflated,
# the whole well under half its files' size (stored, it is over three times
# its deflated size), and every entry dated the release's day and time from
# the changelog, in UTC, never the format's first day (1 January 1980).
#   web_zip_entries.sh <checkout> <its .zip>
set -eu
checkout=$1
zip=$2

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[ -f "$zip" ] || fail "no .zip: $zip"
released=$(sed -n 's/^ -- .*>  //p' "$checkout/release/debian/changelog" | head -n 1)
[ -n "$released" ] || fail "no release date in the changelog"
# A .zip keeps even seconds only.
seconds=$(date -u -d "$released" +%s)
want=$(date -u -d "@$((seconds / 2 * 2))" +%Y%m%d.%H%M%S)
# One line an entry: mode, version, system, size, type, method, time, name.
entries=$(zipinfo -T "$zip" | grep '^-')
[ -n "$entries" ] || fail "no entries in $zip"
echo "$entries"
echo "$entries" | while read -r _ _ _ _ _ method time name; do
    [ "$method" = defN ] || fail "$name is packed as $method, not deflated (defN)"
    [ "$time" = "$want" ] || fail "$name is dated $time, not the release's $want"
done
total=$(zipinfo -t "$zip")
echo "$total"
raw=$(echo "$total" | sed -n 's/.* \([0-9]*\) bytes uncompressed.*/\1/p')
packed=$(echo "$total" | sed -n 's/.* \([0-9]*\) bytes compressed.*/\1/p')
[ -n "$raw" ] && [ -n "$packed" ] || fail "no sizes in: $total"
[ $((packed * 2)) -lt "$raw" ] || fail "$packed bytes packed of $raw: not compressed"
