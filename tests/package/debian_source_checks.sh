#!/bin/sh
# SPDX-License-Identifier: MIT
# The source package for Debian 13 (debian/) and what scripts/debian_source.sh
# made of it in a clean trixie tree:
#   debian_source_checks.sh lintian <results> <checkout>     trixie's lintian, source and binary
#   debian_source_checks.sh autopkgtest <results> <checkout> the autopkgtests' results
#   debian_source_checks.sh package <results> <checkout> <deb for Debian 12>
#                             Depends, files beside the other .deb's, dh_auto_test
#   debian_source_checks.sh control <sdl3 source> <checkout> debian/ itself
#   debian_source_checks.sh patches <sdl3 source> <checkout> our SDL3 patches: DEP-3, applying
set -eu
step=$1
results=$2
checkout=$3

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Where the build could not run (no root), it was skipped, and so are these.
need_results() {
    if [ ! -f "$results/.complete" ]; then
        [ "$(id -u)" -ne 0 ] && { echo "SKIP: no build of the source package" >&2; exit 77; }
        fail "no build of the source package in $results"
    fi
}

field() { # file name
    sed -n "s/^$2: *//p" "$1" | head -n 1
}

case $step in
lintian)
    need_results
    # What no one can mend here: the first upload closes the bug that says a
    # package is being made (an ITP), which is filed with Debian's bug
    # tracker by whoever uploads it.
    # Policy 4.7.4, as sid's lintian wants it, is newer than trixie's lintian
    # knows; so is policy 4.7.3's leaving Priority out (dpkg from 1.22.12 on,
    # trixie's included, gives the source and its binary "optional").
    allowed='^W: quarmel-dodge: initial-upload-closes-no-bugs '
    allowed="$allowed|^W: quarmel-dodge source: newer-standards-version 4.7.4 \\(current is 4.7.2\\)"
    allowed="$allowed|^W: quarmel-dodge source: recommended-field \\(in section for source\\) Priority "
    for part in source binary; do
        echo "trixie's lintian -I --pedantic, $part:"
        sed 's/^/    /' "$results/lintian-$part.txt"
    done
    # Tags, and anything else lintian says (it could not check a file...).
    said=$(cat "$results/lintian-source.txt" "$results/lintian-binary.txt" |
        grep -v -E -e '^N: ' -e "$allowed" || true)
    [ -z "$said" ] || fail "lintian: $said"
    ;;
autopkgtest)
    need_results
    cat "$results/autopkgtest-summary"
    [ "$(cat "$results/autopkgtest-status")" -eq 0 ] ||
        { tail -n 40 "$results/autopkgtest.log" >&2; fail "autopkgtest status $(cat "$results/autopkgtest-status")"; }
    for test in unit-tests smoke; do
        grep -q -E "^$test +PASS" "$results/autopkgtest-summary" || fail "autopkgtest $test did not pass"
    done
    echo "smoke:"
    sed 's/^/    /' "$results/autopkgtest/smoke-stdout"
    ;;
package)
    need_results
    other=$4
    deb=$(ls "$results"/quarmel-dodge_*.deb)
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "Depends: $depends"
    echo "Installed-Size: $(dpkg-deb -f "$deb" Installed-Size) KiB"
    # Debian's SDL3, never a copy of its own.
    echo "$depends" | grep -q -E '(^|, )libsdl3-0( |,|$)' || fail "Depends has no libsdl3-0"
    listing=$(dpkg-deb -c "$deb")
    if echo "$listing" | grep -i 'libSDL3'; then fail "the package carries an SDL3 of its own"; fi
    # Every file the .deb for Debian 12 installs, but for what the
    # distribution's own tools make instead (the copyright from debian/, the
    # changelogs, no overrides or LICENSE) and its private SDL3.
    files() { # deb
        dpkg-deb -c "$1" | awk '{print $6}' | grep -v -E -e '/$' \
            -e '^\./usr/share/doc/quarmel-dodge/(changelog|LICENSE)' \
            -e '^\./usr/share/lintian/overrides/' -e '^\./usr/lib/' | LC_ALL=C sort
    }
    files "$other" >"${TMPDIR:-/tmp}/debsrc-other.$$"
    files "$deb" | diff -u "${TMPDIR:-/tmp}/debsrc-other.$$" - ||
        { rm -f "${TMPDIR:-/tmp}/debsrc-other.$$"; fail "the two packages install different files"; }
    rm -f "${TMPDIR:-/tmp}/debsrc-other.$$"
    echo "$listing" | grep -q '\./usr/share/doc/quarmel-dodge/changelog\.Debian\.gz$' ||
        fail "no changelog.Debian.gz"
    # Its README speaks of no SDL3 of its own: SDL3's licences are those of
    # Debian's libsdl3-0, in that package's copyright file.
    readme=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/quarmel-dodge/README)
    if echo "$readme" | grep -i -E 'copy of SDL3|holds them all'; then
        fail "the README speaks of an SDL3 the package does not hold"
    fi
    echo "$readme" | grep -q '(/usr/share/doc/libsdl3-0/copyright)' ||
        fail "the README does not say where SDL3's licences are"
    # dh_auto_test ran the unit tests, all of them passing.
    summary=$(sed -n '/dh_auto_test/,$p' "$results/build.log" | grep -E 'tests passed, [0-9]+ tests failed out of' || true)
    echo "dh_auto_test: $summary"
    echo "$summary" | grep -q -E '^100% tests passed, 0 tests failed out of [1-9]' ||
        fail "dh_auto_test did not pass the unit tests"
    # The audio started and stopped beside the pump, through the game's own
    # guard, against Debian's SDL3 (the case without it needs our patch).
    for test in LongRun CueDecoder FrameLoopTest SdlBackendTest cue_decoder_fuzz_replay \
        SdlAudioBesideTheGuardedPump; do
        grep -q "Test .*$test" "$results/build.log" || fail "dh_auto_test did not run $test"
    done
    ;;
control)
    d="$checkout/debian"
    homepage=$(sed -n 's/.*HOMEPAGE_URL "\([^"]*\)".*/\1/p' "$checkout/CMakeLists.txt")
    [ -n "$homepage" ] || fail "CMakeLists.txt has no HOMEPAGE_URL"
    [ "$(field "$d/control" Homepage)" = "$homepage" ] ||
        fail "debian/control's Homepage is not $homepage, the project's HOMEPAGE_URL"
    [ "$(field "$d/copyright" Source)" = "$homepage" ] ||
        fail "debian/copyright's Source is not $homepage, the project's HOMEPAGE_URL"
    # dpkg's defaults, which policy 4.7.3 and sid's lintian want unwritten:
    # no root for the build (dpkg from 1.22.13 on), priority optional.
    for name in Rules-Requires-Root Priority; do
        [ -z "$(field "$d/control" "$name")" ] || fail "debian/control has $name, dpkg's default"
    done
    [ "$(field "$d/control" Standards-Version)" = 4.7.4 ] || fail "not Standards-Version 4.7.4"
    grep -q -E '^ debhelper-compat \(= 13\),$' "$d/control" || fail "not debhelper compat 13"
    [ ! -e "$d/compat" ] || fail "debian/compat beside debhelper-compat"
    grep -q -E '^ libsdl3-dev' "$d/control" || fail "no Build-Depends on libsdl3-dev"
    grep -q -E '^	dh \$@ --buildsystem=cmake' "$d/rules" || fail "debian/rules is not dh with cmake"
    grep -q -- '-DQUARMEL_PRIVATE_SDL3=OFF' "$d/rules" || fail "debian/rules may build in a private SDL3"
    # A Debian revision, on the version CMake builds.
    version=$(dpkg-parsechangelog -l "$d/changelog" -S Version)
    cmake_version=$(sed -n 's/^project(QuarmelDodge VERSION \([^ ]*\) .*/\1/p' "$checkout/CMakeLists.txt")
    case $version in
    "$cmake_version"-[0-9]*) ;;
    *) fail "debian/changelog's $version is not $cmake_version with a Debian revision" ;;
    esac
    # A watch file, or the reason why there is none.
    [ -f "$d/watch" ] || grep -q '^quarmel-dodge source: debian-watch-file-is-missing' \
        "$d/source/lintian-overrides" || fail "no watch file, and no word why"
    # Every Files: pattern of the copyright names files of this source.
    head -n 1 "$d/copyright" |
        grep -q -x 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
        fail "debian/copyright is not in the machine-readable format"
    all=$(cd "$checkout" && git ls-files --cached --others --exclude-standard)
    sed -n 's/^Files: *//p' "$d/copyright" | tr ' ' '\n' | while read -r pattern; do
        [ -n "$pattern" ] || continue
        found=0
        for path in $all; do
            # shellcheck disable=SC2254
            case $path in $pattern) found=1 && break ;; esac
        done
        [ "$found" -eq 1 ] || fail "debian/copyright names $pattern, which matches no file"
        echo "Files: $pattern matches"
    done
    ;;
patches)
    sdl3=$results
    patches="$checkout/scripts/sdl3/patches"
    series=$(grep -v -e '^#' -e '^$' "$patches/series")
    for patch in $series; do
        # DEP-3: the header before the first file, its four fields.
        header=$(sed '/^--- /,$d' "$patches/$patch")
        for name in Description Author Forwarded Last-Update; do
            echo "$header" | grep -q "^$name: ." || fail "$patch has no DEP-3 $name"
        done
        echo "$header" | grep -q -E '^Last-Update: [0-9]{4}-[0-9]{2}-[0-9]{2}$' ||
            fail "$patch: Last-Update is not a date"
        # Which of our behaviours need it, in the developers' guide.
        grep -q -F "$patch" "$checkout/docs/DEVELOPING.md" ||
            fail "docs/DEVELOPING.md does not say what needs $patch"
        # Taken in upstream, or ready for SDL in upstream/: its subject and
        # message in SDL's style, DEP-3's not-yet with a Bug: field for the
        # address once sent, its reproducer, and the same change as ours.
        up="$checkout/scripts/sdl3/upstream/$patch"
        case $(echo "$header" | sed -n 's/^Forwarded: *//p') in
        not-needed)
            echo "$header" | grep -q '^Applied-Upstream: .' || fail "$patch: not needed, but not applied upstream"
            [ ! -e "$up" ] || fail "$up: upstream has it already"
            continue
            ;;
        not-yet) echo "$header" | grep -q '^Bug:' || fail "$patch has no Bug: field" ;;
        *) fail "$patch: Forwarded is neither not-yet nor not-needed" ;;
        esac
        [ -f "$up" ] || fail "no $up for SDL"
        mail=$(sed '/^---$/,$d' "$up")
        echo "$mail" | grep -q -E '^Subject: [a-z0-9]+: [A-Z]' || fail "$up: no subject in SDL's style"
        echo "$mail" | grep -q -x 'Forwarded: not-yet' || fail "$up is not Forwarded: not-yet"
        echo "$mail" | grep -q '^Bug:' || fail "$up has no Bug: field"
        repro=$(echo "$mail" | sed -n 's/^Reproducer: //p')
        [ -n "$repro" ] && [ -f "$checkout/scripts/sdl3/upstream/$repro" ] || fail "$up: no reproducer '$repro'"
        [ "$(sed -n '/^--- a\//,$p' "$up")" = "$(sed -n '/^--- a\//,$p' "$patches/$patch")" ] ||
            fail "$up is not the change $patch makes"
        grep -q -F "$patch" "$checkout/scripts/sdl3/upstream/README.md" ||
            fail "scripts/sdl3/upstream/README.md does not list $patch"
        echo "$patch: ready for SDL, with $repro"
    done
    # They still apply without fuzz (as quilt wants them for Debian's
    # libsdl3), in order, to Debian's libsdl3 with its own series:
    # the files they touch taken from the cached source (all of ours
    # applied), ours taken back out in reverse, then applied again as they
    # are now.
    [ -d "$sdl3" ] || fail "no SDL3 source at '$sdl3'"
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    for patch in $series; do
        sed -n 's|^+++ b/\([^	]*\).*|\1|p' "$patches/$patch"
    done | sort -u | while read -r file; do
        mkdir -p "$tmp/$(dirname "$file")"
        cp "$sdl3/$file" "$tmp/$file"
    done
    for patch in $(echo "$series" | tac); do
        patch -d "$tmp" -p1 -R -F 0 -s --no-backup-if-mismatch <"$patches/$patch" ||
            fail "$patch is not what the cached SDL3 source has"
    done
    for patch in $series; do
        patch -d "$tmp" -p1 -N -F 0 -s --no-backup-if-mismatch <"$patches/$patch" ||
            fail "$patch does not apply"
        echo "$patch applies"
    done
    ;;
*)
    fail "unknown step $step"
    ;;
esac
