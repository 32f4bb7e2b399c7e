#!/bin/sh
# SPDX-License-Identifier: MIT
# The Debian package's checks, one per call:
#   package_checks.sh unpack|lintian|layout|metadata|libraries <deb> <unpacked folder>
# metadata also takes the build's project address and source folder from
# QUARMEL_HOMEPAGE and QUARMEL_SOURCE.
set -eu
check=$1
deb=$2
root=$3
id=io.github.quarmeldodge.QuarmelDodge
private=usr/lib/$(dpkg-architecture -q DEB_HOST_MULTIARCH)/quarmel-dodge

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

case $check in
unpack)
    [ -f "$deb" ] || fail "no package at $deb (scripts/package.sh makes it)"
    rm -rf "$root"
    mkdir -p "$root"
    dpkg-deb -x "$deb" "$root"
    ;;
lintian)
    # Errors and warnings fail; every one we accept has a reason in the
    # package's override file, and an override that no longer matches fails.
    out=$(lintian --fail-on error,warning --pedantic --info "$deb" 2>&1) || { echo "$out"; fail lintian; }
    echo "$out"
    if echo "$out" | grep -E -q 'unused-override|mismatched-override'; then
        fail "an override matches nothing"
    fi
    ;;
layout)
    # What an installed game consists of, and nothing built for the build tree.
    for f in usr/games/quarmel-dodge $private/libSDL3.so.0 \
        usr/share/quarmel-dodge/sounds/bounce.wav usr/share/quarmel-dodge/sounds/Hit_01.wav \
        usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml \
        usr/share/man/man6/quarmel-dodge.6.gz usr/share/doc/quarmel-dodge/copyright \
        usr/share/doc/quarmel-dodge/changelog.gz usr/share/doc/quarmel-dodge/LICENSE \
        usr/share/doc/quarmel-dodge/README; do
        [ -f "$root/$f" ] || fail "missing $f"
    done
    for n in 16 24 32 48 64 128 256 512; do
        icon=$root/usr/share/icons/hicolor/${n}x$n/apps/$id.png
        [ "$(identify -format '%wx%h' "$icon")" = "${n}x$n" ] || fail "no ${n}x$n icon"
    done
    runpath=$(readelf -d "$root/usr/games/quarmel-dodge" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
    [ "$runpath" = "\$ORIGIN/../${private#usr/}" ] || fail "run path is '$runpath'"
    for f in usr/games/quarmel-dodge $private/libSDL3.so.0; do
        file -b "$root/$f" | grep -q ', stripped' || fail "$f is not stripped"
    done
    # Nothing to do at install time: the private library is off the loader's path.
    scripts=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E 'inst$|rm$' || true)
    [ -z "$scripts" ] || fail "maintainer scripts: $scripts"
    # The players' README is short, as Debian leaves such files uncompressed.
    [ "$(wc -c <"$root/usr/share/doc/quarmel-dodge/README")" -lt 4096 ] || fail "README over 4 KiB"
    grep -q 'License: Zlib' "$root/usr/share/doc/quarmel-dodge/copyright" || fail "no SDL3 licence"
    # Its README names the copy of SDL3 it holds, and where its licences are.
    grep -q "/$private/  its own copy of SDL3" "$root/usr/share/doc/quarmel-dodge/README" ||
        fail "the README does not name the package's copy of SDL3"
    grep -q '^copyright in this folder holds them all' "$root/usr/share/doc/quarmel-dodge/README" ||
        fail "the README does not say where SDL3's licences are"
    grep -q 'License: Expat' "$root/usr/share/doc/quarmel-dodge/copyright" || fail "no licence of ours"
    ;;
metadata)
    desktop-file-validate "$root/usr/share/applications/$id.desktop"
    appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml"
    appstream-util validate --nonet "$root/usr/share/metainfo/$id.metainfo.xml"
    # The project's address, one value of the build (QUARMEL_HOMEPAGE, from
    # its project()), wherever the package names it.
    homepage=${QUARMEL_HOMEPAGE:?no project address}
    metainfo=$root/usr/share/metainfo/$id.metainfo.xml
    for named in "Homepage: $(dpkg-deb -f "$deb" Homepage)" \
        "metainfo url: $(sed -n 's|.*<url type="homepage">\(.*\)</url>.*|\1|p' "$metainfo")" \
        "copyright Source: $(sed -n 's/^Source: //p' "$root/usr/share/doc/quarmel-dodge/copyright")" \
        "manual page: $(zcat "$root/usr/share/man/man6/quarmel-dodge.6.gz" | sed -n 's/^\.UR //p')"; do
        [ "${named#*: }" = "$homepage" ] || fail "$named, not $homepage"
    done
    # The README's screenshot, under that address.
    readme_shot=$(sed -n 's|^!\[.*\](release/\(.*\.png\))$|\1|p' "$QUARMEL_SOURCE/README.md")
    [ -n "$readme_shot" ] && [ -f "$QUARMEL_SOURCE/release/$readme_shot" ] || fail "no screenshot in the README"
    shot=$(sed -n 's|.*<image>\(.*\)</image>.*|\1|p' "$metainfo")
    [ "$shot" = "${homepage%/}/$readme_shot" ] || fail "the screenshot is at '$shot'"
    # The software centre finds it by the same words as the menu does.
    desktop_words=$(sed -n 's/^Keywords=//p' "$root/usr/share/applications/$id.desktop" |
        tr ';' '\n' | sed '/^$/d' | sort)
    metainfo_words=$(sed -n 's|.*<keyword>\(.*\)</keyword>.*|\1|p' \
        "$root/usr/share/metainfo/$id.metainfo.xml" | sort)
    [ -n "$desktop_words" ] && [ "$desktop_words" = "$metainfo_words" ] ||
        fail "keywords differ: desktop entry '$desktop_words', metainfo '$metainfo_words'"
    # The metadata, the desktop entry and the icons as one installed whole.
    appstreamcli validate-tree --no-net "$root"
    ;;
libraries)
    # Every library the game needs resolves, and each is either our SDL3
    # from the package or a file of a Debian package offered by the archive.
    arch=$(dpkg --print-architecture)
    out=$(env -u LD_LIBRARY_PATH ldd "$root/usr/games/quarmel-dodge")
    echo "$out"
    if echo "$out" | grep -q 'not found'; then fail "a library is missing"; fi
    echo "$out" | grep -q "libSDL3.so.0 => $root/usr/games/../${private#usr/}/libSDL3.so.0" ||
        fail "SDL3 is not the package's own"
    have_lists=0
    ls /var/lib/apt/lists/*_Packages >/dev/null 2>&1 && have_lists=1
    for lib in $(echo "$out" | awk '$2 == "=>" && $3 ~ /^\// {print $3}'); do
        case $lib in "$root"/*) continue ;; esac
        owner=$(dpkg -S "$lib" 2>/dev/null || dpkg -S "/usr$lib" 2>/dev/null ||
            dpkg -S "${lib#/usr}" 2>/dev/null || true)
        owner=$(echo "$owner" | grep -v '^diversion' | head -n 1)
        [ -n "$owner" ] || fail "$lib belongs to no Debian package"
        pkg=${owner%%: *}
        version=$(dpkg-query -W -f='${Version}' "$pkg")
        echo "$lib: $pkg $version"
        if [ "$have_lists" -eq 1 ]; then
            apt-cache madison "${pkg%%:*}" | awk -F' [|] ' '{print $2}' | grep -qxF "$version" ||
                fail "$pkg $version is not a version from the Debian archive"
        fi
    done
    # Each library SDL loads at run time, where dpkg-shlibdeps cannot see it,
    # is named in Depends or Recommends, back-end by back-end.
    relations=$( (dpkg-deb -f "$deb" Depends; echo ,; dpkg-deb -f "$deb" Recommends) |
        tr ',|' '\n\n' | sed 's/(.*)//; s/ //g')
    multiarch=$(dpkg-architecture -q DEB_HOST_MULTIARCH)
    loaded=$(strings "$root/$private/libSDL3.so.0" | grep -E '^lib[A-Za-z0-9_.+-]+\.so\.[0-9]+$' | sort -u)
    echo "$loaded" | grep -qx 'libpulse.so.0' || fail "no library names found in libSDL3.so.0"
    for so in $loaded; do
        case $so in
        # The C library, and SDL itself.
        libc.so.* | libm.so.* | libSDL3.so.*) continue ;;
        # The game asks for desktop OpenGL: libGL, or on Wayland libEGL.
        libGLES* | libOpenGL.so.*) continue ;;
        # A tray icon, which the game has none of.
        libgtk-3.so.* | libgdk-3.so.* | lib*appindicator3.so.*) continue ;;
        esac
        owner=$(dpkg -S "/usr/lib/$multiarch/$so" 2>/dev/null || dpkg -S "/lib/$multiarch/$so" 2>/dev/null || true)
        pkg=$(echo "$owner" | grep -v '^diversion' | head -n 1 | sed 's/:.*//')
        [ -n "$pkg" ] || fail "SDL loads $so, which no installed package holds"
        echo "$relations" | grep -qxF "$pkg" ||
            fail "SDL loads $so ($pkg), which is in neither Depends nor Recommends"
        echo "SDL loads $so: $pkg"
    done
    # And the packages it depends on exist there.
    if [ "$have_lists" -eq 1 ]; then
        for pkg in $( (dpkg-deb -f "$deb" Depends; echo ,; dpkg-deb -f "$deb" Recommends) | tr ',|' '\n\n' | sed 's/(.*)//; s/ //g'); do
            [ -n "$(apt-cache madison "$pkg")" ] || fail "depends on $pkg, which the archive lacks"
        done
    fi
    ;;
*)
    fail "unknown check $check"
    ;;
esac
