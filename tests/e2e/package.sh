#!/usr/bin/env bash
# The Debian package on this machine, as its users meet it: installed with
# apt-get, it puts the program folder in /usr/lib/tovra, the starter, the
# desktop entry, the manual page and the metainfo in their places. Two
# ordinary users start the installed bar at once on one X server, each saves
# a slot of their own, which lands in that user's ~/.config/tovra/ and never
# in /usr/lib/tovra; each user's second start brings that user's bar
# forward. Removing and purging the package leaves the users' settings and
# takes /usr/lib/tovra away. The package is removed at the end, on failure
# too. Runs as root (scripts/package_test.sh builds the package and calls it).
#   package.sh DEB
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: package.sh needs root, to install the package and run the bar as two users" >&2
    exit 77
fi
source "$(dirname "$0")/lib.sh"
e2e_init
deb=$(realpath "$1")
[ -f "$deb" ] || fail "no package $1"
folder=/usr/lib/tovra

if dpkg-query -W -f='${Status}' tovra 2>/dev/null | grep -q 'ok installed'; then
    fail "a tovra package is installed on this machine already; this test installs and removes its own"
fi
[ ! -e "$folder" ] || fail "$folder is there without the package"

USERS=(tovra-pkg-a tovra-pkg-b)
MADE_USERS=()
for u in "${USERS[@]}"; do
    if ! id "$u" >/dev/null 2>&1; then
        useradd --system --no-create-home --shell /usr/sbin/nologin "$u"
        MADE_USERS+=("$u")
    fi
done

remove_package() {
    if dpkg-query -W -f='${Status}' tovra 2>/dev/null | grep -q 'ok installed'; then
        DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq tovra >/dev/null 2>&1 \
            || echo "could not remove the package tovra" >&2
    fi
    dpkg --purge tovra >/dev/null 2>&1 || echo "could not purge the package tovra" >&2
}
drop_users() {
    local u
    for u in "${MADE_USERS[@]}"; do userdel "$u" 2>/dev/null; done
}
# The bars end first (they run from the package), then the package goes.
package_cleanup() {
    local rc=$?
    set +e
    (exit "$rc")
    (e2e_cleanup)
    remove_package
    drop_users
    exit "$rc"
}
trap package_cleanup EXIT

step "apt-get installs the package with its dependencies"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >"$E2E_WORK/apt.log" 2>&1 \
    || fail "apt-get could not install $deb: $(tail -n 20 "$E2E_WORK/apt.log")"
for f in tovra Show.bmp Hide.bmp nuvole.bmp Items.txt HELP.HLP; do
    [ -f "$folder/$f" ] || fail "no $folder/$f"
done
[ -x /usr/bin/tovra ] || fail "no starter /usr/bin/tovra"
[ "$(stat -c '%U %a' "$folder")" = "root 755" ] || fail "$folder is $(stat -c '%U %a' "$folder")"
entry=/usr/share/applications/tovra.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate refuses $entry"
grep -qxF "Exec=$folder/tovra" "$entry" && grep -qxF "Path=$folder" "$entry" \
    || fail "the desktop entry does not start $folder/tovra: $(cat "$entry")"
grep -qxF 'StartupNotify=true' "$entry" || fail "the desktop entry asks for no startup notification"
metainfo=/usr/share/metainfo/org.tovra.tovra.metainfo.xml
appstreamcli validate --no-net "$metainfo" >"$E2E_WORK/as.log" 2>&1 || fail "appstreamcli refuses $metainfo: $(cat "$E2E_WORK/as.log")"
[ -f /usr/share/doc/tovra/copyright ] || fail "no copyright file"
# The manual page where man finds it (the machine may leave manual pages
# out of what dpkg unpacks: then dpkg still lists it).
dpkg -L tovra | grep -qx /usr/share/man/man1/tovra.1.gz || fail "the package has no manual page tovra(1)"
if [ -e /usr/share/man/man1/tovra.1.gz ]; then
    [ "$(man -w tovra)" = /usr/share/man/man1/tovra.1.gz ] || fail "man -w tovra finds $(man -w tovra 2>&1)"
fi

start_x
chmod 755 "$E2E_WORK"
for u in "${USERS[@]}"; do
    mkdir -m 700 "$E2E_WORK/home-$u" "$E2E_WORK/run-$u"
    chown "$u:$(id -gn "$u")" "$E2E_WORK/home-$u" "$E2E_WORK/run-$u"
done

# as USER COMMAND...: runs COMMAND as USER, with the user's own home and
# runtime folder, from the user's home (the starter enters the program
# folder itself); exec keeps the pid.
as() {
    local u=$1
    shift
    cd "$E2E_WORK/home-$u" && exec setpriv --reuid="$u" --regid="$(id -g "$u")" --clear-groups \
        env -u XDG_CONFIG_HOME HOME="$E2E_WORK/home-$u" XDG_RUNTIME_DIR="$E2E_WORK/run-$u" "$@"
}
# window_of PID NAME: the visible window of process PID titled NAME, in WIN
# (for the bar, the one 120 wide: the error box carries its title too).
window_of() {
    WIN=""
    local w
    for w in $(xdotool search --all --onlyvisible --pid "$1" --name "^$2\$" 2>/dev/null); do
        geometry "$w"
        if [ "$2" != Tovra ] || [ "$W" -eq 120 ]; then WIN=$w; return 0; fi
    done
    return 1
}
no_window_of() { ! window_of "$@"; }
iconic() { xprop -id "$1" WM_STATE | grep -q "window state: Iconic"; }
not_iconic() { ! iconic "$1"; }
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
settings_of() { tr -d '\r' <"$E2E_WORK/home-$1/.config/tovra/tovra.ini" 2>/dev/null; }
# saved USER LINE: the user's settings file holds LINE.
saved() { settings_of "$1" | grep -qxF "$2"; }

# start_as USER: starts /usr/bin/tovra as USER, waits for the bar; the pid
# in PIDS[USER], the bar in BARS[USER].
declare -A PIDS BARS
start_as() {
    (as "$1" /usr/bin/tovra) >>"$E2E_WORK/tovra-$1.log" 2>&1 &
    PIDS[$1]=$!
    E2E_PIDS+=("${PIDS[$1]}")
    wait_until 20 window_of "${PIDS[$1]}" Tovra || fail "no bar of $1: $(cat "$E2E_WORK/tovra-$1.log")"
    BARS[$1]=$WIN
}

# save_slot USER: with no settings of the user's yet, the configuration
# window comes up by itself on its "Main" page: the user types the program
# folder and saves; then, through the bar's configuration button, types
# slot 2's caption and program on page "Section 1" and saves.
save_slot() {
    local u=$1 pid=${PIDS[$1]} cfg
    wait_until 10 window_of "$pid" Configura || fail "no configuration window for $u"
    cfg=$WIN
    xdotool windowactivate --sync "$cfg"
    sleep 0.5
    # EditDir: 8,24 in its group at 8,280 of the page, 60 pixels down.
    click "$cfg" 77 376
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 5 "$folder"
    click "$cfg" 279 444 # Save
    wait_until 10 saved "$u" "EditDir=$folder" || fail "$u's program folder was not saved: $(cat "$E2E_WORK/tovra-$u.log")"
    click "$cfg" 80 444 # Close
    wait_until 10 no_window_of "$pid" Configura || fail "Close left $u's configuration window open"
    xdotool windowactivate --sync "${BARS[$u]}"
    click "${BARS[$u]}" 36 15
    wait_until 10 window_of "$pid" Configura || fail "the bar's button opened no configuration window for $u"
    cfg=$WIN
    xdotool windowactivate --sync "$cfg"
    sleep 0.5
    # Page "Section 1": slot 2's caption at 52,175, its program at 136,175.
    click "$cfg" 52 175
    xdotool type --delay 5 "Slot of $u"
    click "$cfg" 136 175
    xdotool type --delay 5 "/usr/bin/$u-program"
    click "$cfg" 279 444 # Save
    wait_until 10 saved "$u" "2=Slot of $u" || fail "$u's caption was not saved: $(settings_of "$u")"
    saved "$u" "2=/usr/bin/$u-program" || fail "$u's program was not saved: $(settings_of "$u")"
    click "$cfg" 80 444 # Close
    wait_until 10 no_window_of "$pid" Configura || fail "Close left $u's configuration window open"
    [ -z "$(xdotool search --onlyvisible --pid "$pid" --name '^Tovra$' 2>/dev/null | while read -r w; do
        geometry "$w"; [ "$W" -eq 120 ] || echo "$w"; done)" ] || fail "an error box for $u: $(cat "$E2E_WORK/tovra-$u.log")"
}

# second_start USER OTHER: with both bars minimised, a second start of USER
# ends at once with code 0 and brings USER's bar forward, not OTHER's.
second_start() {
    local u=$1 bar=${BARS[$1]} other=${BARS[$2]} rc=0 t0
    xdotool windowminimize "$bar"
    xdotool windowminimize "$other"
    wait_until 10 iconic "$bar" && wait_until 10 iconic "$other" || fail "the bars could not be minimised"
    t0=$SECONDS
    (as "$u" /usr/bin/tovra) >"$E2E_WORK/second.log" 2>&1 || rc=$?
    [ "$rc" -eq 0 ] || fail "the second start of $u ended with code $rc: $(cat "$E2E_WORK/second.log")"
    [ $((SECONDS - t0)) -lt 5 ] || fail "the second start of $u took $((SECONDS - t0)) s"
    wait_until 10 not_iconic "$bar" || fail "the second start of $u did not bring $u's bar forward"
    wait_until 10 active_is "$bar" || fail "the second start of $u did not make $u's bar active"
    iconic "$other" || fail "the second start of $u brought $2's bar forward"
}

step "two users start the installed bar at once, each saves a slot"
start_as "${USERS[0]}"
save_slot "${USERS[0]}"
start_as "${USERS[1]}"
[ "${BARS[${USERS[0]}]}" != "${BARS[${USERS[1]}]}" ] || fail "one bar for two users"
save_slot "${USERS[1]}"
for u in "${USERS[@]}"; do
    kill -0 "${PIDS[$u]}" || fail "the bar of $u ended"
    [ "$(readlink /proc/"${PIDS[$u]}"/cwd)" = "$folder" ] || fail "the bar of $u runs in $(readlink /proc/"${PIDS[$u]}"/cwd)"
done

step "each user's second start brings that user's bar forward"
second_start "${USERS[1]}" "${USERS[0]}"
second_start "${USERS[0]}" "${USERS[1]}"

step "the bars end; each user's settings are in that user's folder, none in $folder"
for u in "${USERS[@]}"; do
    kill -TERM "${PIDS[$u]}"
    TOVRA_PID=${PIDS[$u]}
    wait_exit 20 || fail "the bar of $u still runs after SIGTERM"
    [ "$TOVRA_RC" -eq 0 ] || fail "SIGTERM ended the bar of $u with code $TOVRA_RC"
done
for u in "${USERS[@]}"; do
    own="$E2E_WORK/home-$u/.config/tovra"
    [ "$(stat -c '%U %a' "$own")" = "$u 700" ] || fail "$own is $(stat -c '%U %a' "$own")"
    [ "$(stat -c %U "$own/tovra.ini")" = "$u" ] || fail "$own/tovra.ini is not $u's"
    saved "$u" "2=Slot of $u" || fail "$u's caption is not in $own/tovra.ini: $(settings_of "$u")"
    for other in "${USERS[@]}"; do
        [ "$other" = "$u" ] || ! settings_of "$u" | grep -qF "$other" || fail "$u's settings hold $other's slot"
    done
    cp "$own/tovra.ini" "$E2E_WORK/kept-$u.ini"
done
# Nothing in the program folder changed or was added: dpkg's checksums
# agree, and it holds only what the package put there.
dpkg --verify tovra || fail "files of the package changed"
extra=$(comm -23 <(find "$folder" | sort) <(dpkg -L tovra | sort))
[ -z "$extra" ] || fail "files written in $folder: $extra"

step "removing and purging the package keeps the users' settings, takes $folder away"
DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq tovra >"$E2E_WORK/apt.log" 2>&1 \
    || fail "apt-get remove failed: $(tail -n 20 "$E2E_WORK/apt.log")"
[ ! -e "$folder" ] || fail "$folder is still there after the removal: $(ls -A "$folder")"
[ ! -e /usr/bin/tovra ] || fail "/usr/bin/tovra is still there after the removal"
# A package installed from a file is no longer known to apt once removed:
# dpkg purges what is left of it.
dpkg --purge tovra >"$E2E_WORK/apt.log" 2>&1 || fail "dpkg --purge failed: $(cat "$E2E_WORK/apt.log")"
! dpkg-query -W -f='${Status}' tovra 2>/dev/null | grep -q 'installed' || fail "the package is still known to dpkg"
for u in "${USERS[@]}"; do
    cmp -s "$E2E_WORK/kept-$u.ini" "$E2E_WORK/home-$u/.config/tovra/tovra.ini" \
        || fail "$u's settings changed or went with the package"
done
echo "PASS"
