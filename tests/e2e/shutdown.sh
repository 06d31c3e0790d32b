#!/usr/bin/env bash
# Ending the real program as a logout does. A burst of end signals sent
# together (a logout's HUP and TERM, or TERM TERM INT) runs one shut-down
# that saves a caption just typed into the configuration window, and the
# program ends with code 0. With a settings file that cannot be read (a
# folder of that name: loading reports it and every save is refused), the
# save at the end fails, yet SIGTERM in the start-up's error box, SIGTERM on
# the bar and the exit button each end the program within seconds: the
# failed save is a line on standard error, and no box waits for an answer.
#   shutdown.sh PROGRAM_FOLDER [SCREENSHOT_FOLDER]
source "$(dirname "$0")/lib.sh"
e2e_init
shots=${2:-$E2E_WORK}
mkdir -p "$shots"
[ -n "${2:-}" ] && E2E_KEEP=1

start_x
copy_program "$1"

# Settings with the folder set (no first-run prompt) and a section that only
# the save at the end removes.
seed() {
    printf '%s\r\n' "[Config]" "EditDir=$APP" "Resize=0" "" "[Config.File]" "x=gone" "" >"$APP/tovra.ini"
}
# Starts tovra with its standard error in tovra.err.
start_tovra_err() {
    (cd "$APP" && exec ./tovra) >"$E2E_WORK/tovra.log" 2>"$E2E_WORK/tovra.err" &
    TOVRA_PID=$!
    E2E_PIDS+=("$TOVRA_PID")
}
# answer_boxes: answers error boxes until none has come for a second. Enter
# goes to the box that has the focus, the innermost one when they nest.
answer_boxes() {
    local n=0
    while sleep 1 && box_open; do
        n=$((n + 1))
        [ "$n" -le 6 ] || fail "error boxes keep coming"
        xdotool key --clearmodifiers Return
    done
}
settings() { tr -d '\r' <"$APP/tovra.ini" | tr '\n' ' '; }

n=0
for burst in "HUP TERM" "TERM TERM INT" "INT HUP TERM"; do
    n=$((n + 1))
    step "a burst of $burst sent together saves the caption just typed"
    seed
    start_tovra
    wait_until 20 find_bar || fail "no bar"
    click "$BAR" 36 15
    wait_until 10 cfg_visible || fail "no configuration window"
    xdotool windowactivate --sync "$CFG"
    sleep 0.5
    # Page "Section 1": slot 2's caption field, then Close.
    click "$CFG" 52 175
    xdotool type --delay 5 "Burst $n"
    click "$CFG" 80 444
    wait_until 10 cfg_hidden || fail "Close left the configuration window open"
    for s in $burst; do kill -"$s" "$TOVRA_PID"; done
    wait_exit 20 || fail "tovra still runs after $burst"
    [ "$TOVRA_RC" -eq 0 ] || fail "$burst ended tovra with code $TOVRA_RC: $(settings)"
    tr -d '\r' <"$APP/tovra.ini" | grep -qx "2=Burst $n" && ! grep -q "Config.File" "$APP/tovra.ini" \
        || fail "$burst: settings not saved: $(settings)"
done

# ends_promptly WHAT: tovra ends within 10 s with code 0, and the refused
# save is on its standard error.
refused="tovra: Settings not saved: $APP/tovra.ini could not be read at start"
ends_promptly() {
    wait_exit 10 || fail "tovra still runs 10 s after $1; error boxes: $(error_boxes | wc -l)"
    [ "$TOVRA_RC" -eq 0 ] || fail "$1 ended tovra with code $TOVRA_RC"
    grep -qF "$refused" "$E2E_WORK/tovra.err" || fail "$1: no refused save on standard error: $(cat "$E2E_WORK/tovra.err")"
    [ -z "$(visible_windows Tovra)" ] || fail "$1 left a window"
}

step "a save that fails at the end: SIGTERM in the start-up's error box ends at once"
rm -f "$APP/tovra.ini"
mkdir "$APP/tovra.ini"
start_tovra_err
wait_until 20 box_open || fail "no error box for the unreadable settings"
sleep 0.3
screenshot "$shots/shutdown-startup-box.png"
kill -TERM "$TOVRA_PID"
ends_promptly "SIGTERM in the start-up's error box"

step "a save that fails at the end: SIGTERM on the bar ends at once"
start_tovra_err
wait_until 20 box_open || fail "no error box for the unreadable settings"
answer_boxes
wait_until 20 find_bar || fail "no bar"
kill -TERM "$TOVRA_PID"
ends_promptly "SIGTERM on the bar"

step "a save that fails at the end: the exit button ends at once"
start_tovra_err
wait_until 20 box_open || fail "no error box for the unreadable settings"
answer_boxes
wait_until 20 find_bar || fail "no bar"
click "$BAR" 105 15
ends_promptly "the exit button"
[ -d "$APP/tovra.ini" ] || fail "the unreadable settings file was replaced"
echo "PASS"
