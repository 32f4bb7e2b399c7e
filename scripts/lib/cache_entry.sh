# SPDX-License-Identifier: MIT
# Sourced by the scripts (sh or bash) that fill the project's cache
# (QUARMEL_CACHE, default ~/.cache/quarmel-dodge), which two test runs or
# builds on one machine share. An entry is made at most once at a time and
# appears whole or not at all: its maker works on a folder beside it, under
# a lock (flock) of the entry's own, and the folder is moved into place with
# its stamp. One that waited for the lock finds the entry made and uses it.
#
#   cache_entry ENTRY STAMP MAKER [ARGS...]
#
# ENTRY is the entry's folder; STAMP the file that says it is complete,
# inside ENTRY (ENTRY/.complete) or beside it (ENTRY.complete). MAKER is
# called as MAKER FOLDER ARGS... and must fill FOLDER (which it may create)
# and fail if it cannot; it runs in a subshell, so its standard output is
# the caller's, and a failing command in it stops it, as in a script with
# set -e; so call cache_entry as a command of its own, never in a condition
# (`if`, `||`), where the shell ignores set -e. An entry that only root may
# change (a tree made through sudo) is removed, stamped and moved by
# $cache_entry_as (say "as_root"; empty by default).

quarmel_cache="${QUARMEL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quarmel-dodge}"
cache_entry_as=""

cache_entry() {
    [ -e "$2" ] && return 0
    mkdir -p "$(dirname "$1")"
    (
        entry=$1 stamp=$2 maker=$3
        shift 3
        flock 9
        # Made by the run that held the lock before us.
        [ -e "$stamp" ] && exit 0
        echo "cache: making $entry" >&2
        # A folder of an earlier run cut off where it stood.
        $cache_entry_as rm -rf "$entry.new" "$entry"
        # In a shell of its own, where a failing command stops the maker as
        # in a script (not so in a condition); the lock is this shell's
        # alone, so that nothing the maker leaves running holds it.
        set +e
        (set -e; "$maker" "$entry.new" "$@") 9>&-
        made=$?
        set -e
        if [ "$made" -ne 0 ]; then
            $cache_entry_as rm -rf "$entry.new"
            exit "$made"
        fi
        case $stamp in
        "$entry"/*)
            $cache_entry_as touch "$entry.new/${stamp#"$entry"/}"
            $cache_entry_as mv -T "$entry.new" "$entry"
            ;;
        *)
            $cache_entry_as mv -T "$entry.new" "$entry"
            $cache_entry_as touch "$stamp"
            ;;
        esac
    ) 9>"$1.lock"
}

# cache_locked ENTRY CMD [ARGS...]: CMD under ENTRY's lock, for a shared
# folder that is used in place (the kept downloads of a tree's apt).
cache_locked() {
    mkdir -p "$(dirname "$1")"
    (
        lock=$1
        shift
        flock 9
        "$@" 9>&-
    ) 9>"$1.lock"
}
