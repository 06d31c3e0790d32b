#!/usr/bin/env bash
# The global key on a real desktop: with another program's window active
# and focused, Super+space (pressed through XTest) brings the bar forward,
# full, active and focused; pressed again it hands the focus back to that
# window. The same with Caps Lock and with Num Lock on, after the
# keyboard's mapping moved the key, and from a minimised bar. The configuration's key field changes the key at Save: the new one
# works, the old one no longer does. A key another X client holds first is
# one line on standard error, and the bar starts all the same.
#   global_key.sh PROGRAM_FOLDER KEYGRAB
source "$(dirname "$0")/lib.sh"
e2e_init
KEYGRAB=$2

FULL=242
SMALL=50

active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
focus_is() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
other_shown() { OTHER=$(visible_windows tovra-e2e-other | head -1); [ -n "$OTHER" ]; }
iconic() { xprop -id "$BAR" WM_STATE | grep -q "window state: Iconic"; }
lock_on() { xset q | grep -q "$1: *on"; }
lock_off() { ! lock_on "$1"; }
# bar_forward WHAT: the bar becomes the active window, full, with the focus.
bar_forward() {
    wait_until 10 active_is "$BAR" || fail "$1: the active window is $(xdotool getactivewindow 2>/dev/null), not the bar"
    wait_until 10 focus_is "$BAR" || fail "$1: the focus is in $(xdotool getwindowfocus 2>/dev/null), not the bar"
    wait_height "$FULL" || fail "$1: the bar is $(bar_height) high, not $FULL"
}
# focus_back WHAT: the other program's window is active again, the bar small.
focus_back() {
    wait_until 10 active_is "$OTHER" || fail "$1: the active window is $(xdotool getactivewindow 2>/dev/null), not the other program's"
    wait_height "$SMALL" || fail "$1: the bar is $(bar_height) high, not $SMALL"
}
activate_other() {
    xdotool windowactivate --sync "$OTHER" 2>/dev/null || true
    wait_until 10 active_is "$OTHER" || fail "the other program's window does not become active"
    wait_height "$SMALL" || fail "the inactive bar is $(bar_height) high, not $SMALL"
}
# stays_inactive SECONDS WHAT: the other program's window keeps the focus.
stays_inactive() {
    local end=$((SECONDS + $1))
    while [ "$SECONDS" -lt "$end" ]; do
        active_is "$OTHER" || fail "$2: the active window became $(xdotool getactivewindow 2>/dev/null)"
        sleep 0.1
    done
}
taken_lines() { grep -c "is taken by another program" "$E2E_WORK/tovra.log" || true; }

start_x
copy_program "$1"
printf '%s\r\n' "[Config]" "EditDir=$APP" "" >"$APP/tovra.ini"
start_tovra
wait_until 20 find_bar || fail "no window titled Tovra, 120 wide"
xmessage -title tovra-e2e-other -center "another program" &
E2E_PIDS+=($!)
wait_until 10 other_shown || fail "the other program's window did not appear"

step "Super+space brings the bar forward from another program's window"
activate_other
xdotool key super+space
bar_forward "the first press"

step "pressed again, the focus goes back to the other program"
xdotool key super+space
focus_back "the second press"

for lock in "Caps Lock:Caps_Lock" "Num Lock:Num_Lock"; do
    name=${lock%%:*} key=${lock#*:}
    step "with $name on, the key still works both ways"
    xdotool key "$key"
    wait_until 5 lock_on "$name" || fail "$name did not turn on"
    xdotool key super+space
    bar_forward "with $name"
    xdotool key super+space
    focus_back "with $name"
    xdotool key "$key"
    wait_until 5 lock_off "$name" || fail "$name did not turn off"
done

step "the keyboard's mapping changes: the key is grabbed on its new key"
# space moves to a key code that had no symbol; xdotool presses the new one.
# (awk reads to the end: leaving early would end xmodmap by SIGPIPE.)
spare=$(xmodmap -pke | awk 'NF == 3 && $2 > 100 && !n++ {print $2}')
[ -n "$spare" ] || fail "no key code without a symbol"
old=$(xmodmap -pke | awk '$4 == "space" && !n++ {print $2}')
xmodmap -e "keycode $old =" -e "keycode $spare = space"
space_on() { [ "$(xmodmap -pke | awk '$4 == "space" {print $2}')" = "$1" ]; }
wait_until 5 space_on "$spare" || fail "space did not move"
activate_other
xdotool key super+space
bar_forward "with space on key code $spare"
xdotool key super+space
focus_back "with space on key code $spare"
# Taken away, then back in a second change: the key comes back with it.
xmodmap -e "keycode $spare ="
wait_until 5 space_on "" || fail "space was not taken off the keyboard"
xmodmap -e "keycode $old = space"
wait_until 5 space_on "$old" || fail "space did not come back"
activate_other
xdotool key super+space
bar_forward "with space back on key code $old"
xdotool key super+space
focus_back "with space back on key code $old"

step "a minimised bar comes back, full and active"
xdotool windowminimize --sync "$BAR"
wait_until 10 iconic || fail "the bar is not minimised"
activate_other
xdotool key super+space
bar_forward "from minimised"
xdotool key super+space
focus_back "back from the restored bar"
[ "$(taken_lines)" -eq 0 ] || fail "a key nobody else holds was reported taken"

step "the Main page's key field changes the key at Save"
xdotool windowactivate --sync "$BAR" 2>/dev/null || true
click "$BAR" 36 15 # the configuration button
wait_until 10 cfg_visible || fail "the configuration window did not appear"
xdotool windowactivate --sync "$CFG" 2>/dev/null || true
click "$CFG" 69 50 # the "Main" tab
click "$CFG" 368 407 # the key field
xdotool key ctrl+alt+k
click "$CFG" 279 444 # Save
saved() { grep -q $'^Show=Ctrl+Alt+k\r$' "$APP/tovra.ini"; }
wait_until 10 saved || fail "the settings file does not hold the new key: $(grep -a Show "$APP/tovra.ini" | cat -A)"
click "$CFG" 80 444 # Close
wait_until 10 cfg_hidden || fail "the configuration window stays"
# The old key is let go: another client can hold it now.
"$KEYGRAB" 0x20 0x40 >"$E2E_WORK/keygrab.out" &
E2E_PIDS+=($!)
held() { grep -q grabbed "$E2E_WORK/keygrab.out"; }
wait_until 10 held || fail "Super+space is still held after the key changed"
activate_other
xdotool key super+space
stays_inactive 2 "the old key after the change"
xdotool key ctrl+alt+k
bar_forward "the new key"
xdotool key ctrl+alt+k
focus_back "the new key pressed again"

step "the bar ends and keeps the new key"
click "$BAR" 105 15
wait_exit 20 || fail "tovra still runs after the exit button"
[ "$TOVRA_RC" -eq 0 ] || fail "tovra ended with code $TOVRA_RC"
grep -q $'^Show=Ctrl+Alt+k\r$' "$APP/tovra.ini" || fail "the key was not kept at the exit"

step "a key another program holds is one line on standard error; the bar still starts"
# The test's client still holds Super+space, the default again.
printf '%s\r\n' "[Config]" "EditDir=$APP" "" >"$APP/tovra.ini"
start_tovra
wait_until 20 find_bar || fail "no bar while the key is taken"
wait_until 10 grep -q "is taken by another program" "$E2E_WORK/tovra.log" || fail "the taken key is not reported"
grep -qx "tovra: the key Super+space is taken by another program" "$E2E_WORK/tovra.log" ||
    fail "the report reads: $(grep taken "$E2E_WORK/tovra.log")"
xdotool windowactivate --sync "$BAR" 2>/dev/null || true
wait_height "$FULL" || fail "the bar does not work while its key is taken"
no_boxes || fail "the taken key shows a box"
[ "$(taken_lines)" -eq 1 ] || fail "the taken key is reported $(taken_lines) times"
click "$BAR" 105 15
wait_exit 20 || fail "tovra still runs after the exit button"
[ "$(taken_lines)" -eq 1 ] || fail "the taken key is reported $(taken_lines) times by the end"
echo "PASS"
