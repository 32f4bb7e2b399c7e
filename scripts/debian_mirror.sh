#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prints the Debian mirror this machine's apt already uses (not the security
# archive), so that what is fetched from Debian's next release comes the same
# way as everything else.
set -euo pipefail
mirror=$(grep -hs -E '^URIs:' /etc/apt/sources.list.d/*.sources | awk '{print $2}' |
    grep -v -e security -e '^$' | head -n 1 || true)
if [ -z "$mirror" ]; then
    mirror=$(grep -hs -E '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list |
        grep -v security | awk '{for (i = 2; i <= NF; i++) if ($i !~ /^\[/) {print $i; exit}}' |
        head -n 1 || true)
fi
[ -n "$mirror" ] || { echo "no Debian mirror found in the apt sources" >&2; exit 1; }
echo "$mirror"
