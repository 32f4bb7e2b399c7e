#!/bin/sh
# SPDX-License-Identifier: MIT
# The native and another build of the core tests (Windows under Wine,
# WebAssembly under node) must print the same "bits" lines (the first balls,
# the long random run's final state).
#   same_bits.sh NATIVE_CORE_TESTS RUNNER OTHER_CORE_TESTS
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
filter='--gtest_filter=FirstBalls.*:LongRun.*'
"$1" "$filter" >"$work/native.txt"
"$2" "$3" "$filter" >"$work/other.txt" 2>/dev/null
for build in native other; do
    tr -d '\r' <"$work/$build.txt" | grep '^bits ' | sort >"$work/$build.bits"
done
lines=$(wc -l <"$work/native.bits")
if [ "$lines" -lt 6 ]; then
    echo "only $lines bits lines from the native build:"
    cat "$work/native.txt"
    exit 1
fi
if ! diff -u "$work/native.bits" "$work/other.bits"; then
    echo "the build run by $2 differs from the native one"
    exit 1
fi
echo "$lines lines, the same in both builds:"
cat "$work/native.bits"
