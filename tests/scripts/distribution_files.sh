#!/usr/bin/env bash
# The files a distribution ships beside the program, checked by the tools
# the distributions check them with; any warning fails.
#   distribution_files.sh manpage FILE    tovra(1): groff and man-db warn of
#                                         nothing, lexgrog finds its NAME line
#   distribution_files.sh desktop FILE    the desktop entry template, filled as
#                                         the install fills it for /usr/lib/tovra:
#                                         desktop-file-validate passes, and it
#                                         asks for startup notification
#   distribution_files.sh metainfo FILE   the AppStream metainfo: valid down to
#                                         the pedantic hints, its id in its file
#                                         name, its launchable the desktop entry
#                                         the install writes
set -euo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }
file=$2
[ -f "$file" ] || fail "no $file"
work=$(mktemp -d /tmp/tovra-distfiles.XXXXXX)
trap 'rm -rf "$work"' EXIT

case $1 in
manpage)
    # man-db's formatter with its warnings on, and groff's own, all of them.
    MANWIDTH=80 man --warnings=w,all -E UTF-8 -l "$file" >"$work/out" 2>"$work/err" \
        || fail "man could not format $file: $(cat "$work/err")"
    [ ! -s "$work/err" ] || fail "man warns of $file: $(cat "$work/err")"
    groff -ww -z -man -t "$file" 2>"$work/err" || fail "groff refuses $file: $(cat "$work/err")"
    [ ! -s "$work/err" ] || fail "groff warns of $file: $(cat "$work/err")"
    grep -q '^SYNOPSIS' "$work/out" || fail "the formatted page has no SYNOPSIS"
    whatis=$(lexgrog "$file") || fail "lexgrog finds no NAME line in $file: $whatis"
    [[ $whatis == *': "tovra - '* ]] || fail "lexgrog reads another name: $whatis"
    ;;
desktop)
    sed -e 's|@TOVRA_EXEC@|/usr/lib/tovra/tovra|' -e 's|@TOVRA_PATH@|/usr/lib/tovra|' "$file" >"$work/tovra.desktop"
    ! grep -q @ "$work/tovra.desktop" || fail "a placeholder the install does not fill: $(grep @ "$work/tovra.desktop")"
    out=$(desktop-file-validate "$work/tovra.desktop" 2>&1) || fail "desktop-file-validate refuses it: $out"
    [ -z "$out" ] || fail "desktop-file-validate warns: $out"
    grep -qx 'StartupNotify=true' "$work/tovra.desktop" || fail "the entry asks for no startup notification"
    ;;
metainfo)
    out=$(appstreamcli validate --no-net --pedantic --no-color "$file" 2>&1) || fail "appstreamcli refuses it: $out"
    ! grep -q '^[EWIP]:' <<<"$out" || fail "appstreamcli finds fault: $out"
    id=$(sed -n 's|^ *<id>\(.*\)</id> *$|\1|p' "$file")
    [ "$(basename "$file")" = "$id.metainfo.xml" ] || fail "the id $id is not the file name $(basename "$file")"
    grep -qx ' *<launchable type="desktop-id">tovra.desktop</launchable> *' "$file" \
        || fail "the launchable is not the installed desktop entry tovra.desktop"
    ;;
*)
    fail "usage: distribution_files.sh manpage|desktop|metainfo FILE"
    ;;
esac
echo "PASS: $1 $file"
