#!/bin/sh
# SPDX-License-Identifier: MIT
# What the packages ship, one check per call:
#   shipped_checks.sh hardening <unpacked .deb folder> <SDL3 cache folder>
#   shipped_checks.sh notices <unpacked .deb folder> [<Windows .zip>]
#   shipped_checks.sh windows-hardening <Windows package build folder>
set -eu
check=$1
root=$2

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

private=usr/lib/$(dpkg-architecture -q DEB_HOST_MULTIARCH)/quarmel-dodge
binaries="$root/usr/games/quarmel-dodge $root/$private/libSDL3.so.0"

case $check in
hardening)
    cache=$3
    # Debian 12's C start files carry no CET marking, so no program of it can
    # have control flow protection: that one check is left out.
    hardening-check --nocfprotection $binaries || fail "hardening-check"
    for f in $binaries; do
        if readelf -S "$f" | grep -q ' \.comment '; then fail "$f keeps .comment"; fi
        # No path of the build machine: not the SDL3 cache's, not the run
        # path's padding.
        if grep -a -q -F "$cache" "$f"; then fail "$f names the SDL3 cache $cache"; fi
    done
    ;;
notices)
    zip=${3:-}
    copyright="$root/usr/share/doc/quarmel-dodge/copyright"
    # The licences of SDL3's bundled code as well as its own, and every
    # licence a stanza names is there in full.
    for text in 'License: Zlib' 'Files: sdl3/src/video/yuv2rgb/*' 'Adrien Descamps' \
        'Files: sdl3/src/video/x11/edid.h' 'Files: sdl3/wayland-protocols/*.xml' \
        'Files: sdl3/src/libm/*' 'Sun Microsystems' 'Files: sdl3/src/hidapi/*' 'Erik Corry'; do
        grep -q -F "$text" "$copyright" || fail "copyright lacks $text"
    done
    used=$(sed -n 's/^License: //p' "$copyright" | sed 's/,//g; s/ and /\n/g; s/ or /\n/g' | sort -u)
    # The first lines of the stand-alone licence paragraphs.
    given=$(awk 'BEGIN {RS = ""} /^License: / {print $2}' "$copyright" | sort)
    for name in $used; do
        [ "$(echo "$given" | grep -c -x -F "$name")" -eq 1 ] ||
            fail "licence $name is not given in full exactly once"
    done
    if [ -n "$zip" ]; then
        dir=$(mktemp -d)
        trap 'rm -rf "$dir"' EXIT
        unzip -q "$zip" -d "$dir"
        sdl=$(find "$dir" -name SDL3-LICENSE.txt)
        for text in 'This notice may not be removed or altered' 'Adrien Descamps' 'Sun Microsystems' \
            'Erik Corry' 'Apache License'; do
            grep -q -F "$text" "$sdl" || fail "SDL3-LICENSE.txt lacks $text"
        done
        grep -q -F 'mingw-w64-libraries/winpthreads' "$(find "$dir" -name MINGW-W64-LICENSE.txt)" ||
            fail "no winpthreads notice"
        gcc=$(find "$dir" -name GCC-RUNTIME-LICENSE.txt)
        grep -q -F 'GCC RUNTIME LIBRARY EXCEPTION' "$gcc" || fail "no GCC runtime exception"
        grep -q -F 'GNU GENERAL PUBLIC LICENSE' "$gcc" || fail "no GPL text beside the exception"
    fi
    ;;
windows-hardening)
    # The exe as built, before stripping, and the SDL3.dll it was linked with:
    # the stack protector's checks are in, with its runtime linked in.
    exe="$root/src/quarmel-dodge.exe"
    dll=$(sed -n 's/^SDL3_DIR:PATH=\(.*\)\/lib\/cmake\/SDL3$/\1/p' "$root/CMakeCache.txt")/bin/SDL3.dll
    for f in "$exe" "$dll"; do
        x86_64-w64-mingw32-nm "$f" | grep -q ' T __stack_chk_fail$' || fail "$f has no stack protector"
        [ "$(x86_64-w64-mingw32-objdump -d "$f" | grep -c 'call.*<__stack_chk_fail>')" -gt 0 ] ||
            fail "nothing in $f is protected"
        if x86_64-w64-mingw32-objdump -p "$f" | grep -q 'DLL Name: libssp'; then fail "$f needs libssp's DLL"; fi
    done
    ;;
*)
    fail "unknown check $check"
    ;;
esac
