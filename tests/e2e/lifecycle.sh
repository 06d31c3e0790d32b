#!/usr/bin/env bash
# Starting and ending the real program on a real desktop. Every way of
# ending it runs the designed shut-down whatever is open: the exit button
# and Alt+F4 with the configuration window and the help viewer open;
# SIGTERM, SIGINT and SIGHUP with the About box or an error box showing;
# the X server going away. Each time the process ends with code 0 and the
# settings file was saved (the save rewrites "Config" and drops
# "Config.File"); shutdown.sh has the bursts of signals and the save that
# fails.
# One bar per program folder: a second start brings the running bar to the
# front and ends at once, touching no file; another folder runs beside it;
# a lock left by a killed bar does not stop the next start. Without a
# display the program says so in one line and ends with code 1. The help
# viewer is owned by the bar, and Esc closes it.
#   lifecycle.sh PROGRAM_FOLDER [SCREENSHOT_FOLDER]
source "$(dirname "$0")/lib.sh"
e2e_init
shots=${2:-$E2E_WORK}
mkdir -p "$shots"
[ -n "${2:-}" ] && E2E_KEEP=1

start_x
copy_program "$1"
# The user's runtime folder, where the lock and the socket go.
mkdir -m 700 "$E2E_WORK/run"
export XDG_RUNTIME_DIR="$E2E_WORK/run"

# Settings with the folder set (no first-run prompt), slot 1 in a folder
# that does not exist (its click shows an error box), and a section that
# only the save at the end removes.
seed() {
    printf '%s\r\n' "[Config]" "EditDir=$APP" "Resize=0" "" "[Config.Prog]" "1=$E2E_WORK/missing/prog" "" \
        "[Config.Caption]" "1=Missing" "" "[Config.File]" "x=gone" "" >"$APP/tovra.ini"
}
saved() {
    [ -f "$APP/tovra.ini" ] && tr -d '\r' <"$APP/tovra.ini" | grep -q "^Resize=" &&
        ! grep -q "Config.File" "$APP/tovra.ini"
}
start_bar() {
    start_tovra
    wait_until 20 find_bar || fail "no bar"
    cfg_hidden || fail "the configuration window opened by itself"
}
shown() { [ -n "$(visible_windows "$1")" ]; }
box_shown() { [ -n "$(error_boxes)" ]; }
open_cfg() { click "$BAR" 36 15; wait_until 10 cfg_visible || fail "no configuration window"; }
open_help() {
    click "$BAR" 82 15
    wait_until 10 shown 'Tovra Help' || fail "no help viewer"
}
open_about() {
    click "$BAR" 59 15
    wait_until 10 shown About || fail "no About box"
}
open_error() {
    click "$BAR" 13 15 # full
    wait_height 242 || fail "toggle gave $(bar_height)"
    click "$BAR" 53 66
    wait_until 10 box_shown || fail "no error box"
}
# ends_saved WHAT: tovra ends with code 0 and the settings were saved.
ends_saved() {
    wait_exit 20 || fail "tovra still runs after $1"
    [ "$TOVRA_RC" -eq 0 ] || fail "$1 ended tovra with code $TOVRA_RC"
    saved || fail "$1: settings not saved: $(tr -d '\r' <"$APP/tovra.ini" | tr '\n' ' ')"
}

step "the help viewer belongs to the bar, shows the text as written, and Esc closes it"
seed
start_bar
open_help
HELP=$(visible_windows 'Tovra Help' | head -1)
xprop -id "$HELP" WM_TRANSIENT_FOR | grep -q "window id # $(printf '0x%x' "$BAR")" \
    || fail "the help viewer is not owned by the bar: $(xprop -id "$HELP" WM_TRANSIENT_FOR)"
geometry "$HELP"
# The 76-column text in a fixed-pitch face of at least 6 pixels a column.
[ "$W" -ge 460 ] && [ "$X" -ge 0 ] && [ $((Y + H)) -le 768 ] || fail "help viewer at ${X},${Y} ${W}x${H}"
sleep 0.3
screenshot "$shots/lifecycle-help.png"
xdotool windowactivate --sync "$HELP"
xdotool key --clearmodifiers Escape
wait_until 10 eval '! shown "Tovra Help"' || fail "Esc left the help viewer open"

step "exit button with the configuration window and the help viewer open"
open_cfg
open_help
sleep 0.3
screenshot "$shots/lifecycle-open.png"
click "$BAR" 105 15
ends_saved "the exit button"

step "Alt+F4 on the bar with the configuration window and the help viewer open"
seed
start_bar
open_help
open_cfg
xdotool windowactivate --sync "$BAR"
xdotool key --clearmodifiers alt+F4
ends_saved "Alt+F4"

step "SIGTERM with the About box showing"
seed
start_bar
open_about
kill -TERM "$TOVRA_PID"
ends_saved "SIGTERM"

step "SIGINT with the configuration window open and an error box showing"
seed
start_bar
open_cfg
open_error
sleep 0.3
screenshot "$shots/lifecycle-error.png"
kill -INT "$TOVRA_PID"
ends_saved "SIGINT"

step "SIGHUP with the configuration window, the help viewer and the About box open"
seed
start_bar
open_cfg
open_help
open_about
kill -HUP "$TOVRA_PID"
ends_saved "SIGHUP"

step "a second start on the same folder brings the minimised bar forward, touching nothing"
seed
start_bar
A_PID=$TOVRA_PID
A_BAR=$BAR
# Another program folder runs beside it; its bar, started last, is active
# and lies over the first.
cp -a "$APP" "$E2E_WORK/Other"
(cd "$E2E_WORK/Other" && exec ./tovra) >"$E2E_WORK/other.log" 2>&1 &
B_PID=$!
E2E_PIDS+=("$B_PID")
two_bars() { [ "$(visible_windows Tovra | wc -l)" -ge 2 ]; }
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
wait_until 20 two_bars || fail "the other folder's bar did not come: $(cat "$E2E_WORK/other.log"); $(visible_windows Tovra)"
wait_until 10 eval '! active_is "$A_BAR"' || fail "the first bar stays active"
iconic() { xprop -id "$A_BAR" WM_STATE | grep -q "window state: Iconic"; }
xdotool windowminimize "$A_BAR"
wait_until 10 iconic || fail "the first bar could not be minimised"
before=$(cd "$APP" && ls -lA --time-style=full-iso && md5sum -- *)
t0=$(date +%s%N)
(cd "$APP" && ./tovra) >"$E2E_WORK/second.log" 2>&1 || fail "the second start ended with code $?"
t1=$(date +%s%N)
echo "second start took $(((t1 - t0) / 1000000)) ms"
[ $(((t1 - t0) / 1000000)) -lt 3000 ] || fail "the second start did not end at once"
wait_until 10 active_is "$A_BAR" || fail "the running bar was not made active"
iconic && fail "the running bar stays minimised"
[ "$(xwininfo -id "$A_BAR" | awk '/Map State/ {print $3}')" = IsViewable ] || fail "the running bar is not shown"
after=$(cd "$APP" && ls -lA --time-style=full-iso && md5sum -- *)
[ "$before" = "$after" ] || fail "the second start touched the folder: $(diff <(echo "$before") <(echo "$after"))"
kill -0 "$A_PID" && kill -0 "$B_PID" || fail "a bar ended"
sleep 0.3
screenshot "$shots/lifecycle-forward.png"

step "a bar killed outright leaves no lock that stops the next start"
kill -TERM "$B_PID"
TOVRA_PID=$B_PID
wait_exit 20 || fail "the other folder's bar still runs after SIGTERM"
[ "$TOVRA_RC" -eq 0 ] || fail "SIGTERM ended the other folder's bar with code $TOVRA_RC"
kill -9 "$A_PID"
wait "$A_PID" 2>/dev/null || true
ls "$E2E_WORK/run"/tovra-*.lock >/dev/null 2>&1 || fail "no lock file in the runtime folder"
[ ! -e "$APP/tovra.ini.lock" ] || fail "a lock file in the program folder"
start_bar
kill -TERM "$TOVRA_PID"
ends_saved "SIGTERM after a kill"

step "without a display: one line and code 1"
mkdir "$E2E_WORK/NoDisplay"
cp "$APP/tovra" "$E2E_WORK/NoDisplay/"
rc=0
(cd "$E2E_WORK/NoDisplay" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ./tovra) \
    >"$E2E_WORK/nodisplay.out" 2>"$E2E_WORK/nodisplay.err" || rc=$?
[ "$rc" -eq 1 ] || fail "without a display tovra ended with code $rc"
[ "$(wc -l <"$E2E_WORK/nodisplay.err")" -eq 1 ] && grep -q "needs an X display" "$E2E_WORK/nodisplay.err" \
    || fail "standard error: $(cat "$E2E_WORK/nodisplay.err")"

step "the X server going away with the configuration window and help open"
seed
start_bar
open_cfg
open_help
kill "${E2E_PIDS[0]}" # Xvfb
ends_saved "the end of the X session"
echo "PASS"
