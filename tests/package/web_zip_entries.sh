#!/bin/sh
# SPDX-License-Identifier: MIT
# The web site's .zip as a host or a player meets it: every entry deflated,
# the site's own files well under half their size (stored, they are over
# three times their deflated size; the .br and .gz copies beside them are
# packed already, and deflate cannot shrink them), and every entry dated the
# release's day and time from the changelog, in UTC, never the format's first
# day (1 January 1980).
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
# With -l, the packed size follows the type: size, type, packed, method.
sizes=$(zipinfo -l -T "$zip" | awk '/^-/ && $NF !~ /\.(br|gz)$/ { raw += $4; packed += $6 }
    END { print raw + 0, packed + 0 }')
echo "the site's own files, bytes and packed: $sizes"
set -- $sizes
raw=$1
packed=$2
[ "$raw" -gt 0 ] || fail "no sizes in $zip"
[ $((packed * 2)) -lt "$raw" ] || fail "$packed bytes packed of $raw: not compressed"
