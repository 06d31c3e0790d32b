#!/usr/bin/env bash
# The keyboard all the way, no pointer: on the active bar Shift+Tab reaches
# "Set Bar" and Space opens the configuration window on the bar's section;
# Tab goes from the page's tab to the slots' "Edit Caption" and "Edit
# Program" fields, a caption and a command are typed there, Enter saves
# them, Esc closes the window; back on the bar the slot's number key starts
# the command. The settings file holds the slot; the command ran.
#   keyboard.sh PROGRAM_FOLDER [SCREENSHOT_FOLDER]
source "$(dirname "$0")/lib.sh"
e2e_init
shots=${2:-$E2E_WORK}
mkdir -p "$shots"
[ -n "${2:-}" ] && E2E_KEEP=1

start_x
copy_program "$1"
W_=$E2E_WORK
mkdir -p "$W_/out"
{
    printf '%s\r\n' "[Config]" "EditDir=$APP" "CheckImage=0" "BackColor1=-16" "BackColor2=8421376" \
        "ButtonsColor=-16" "Font1=MS Serif" "ColFont1=0" "Pos1=0" "Pos2=0" "Small=0" "Min=0" \
        "Uppercase=0" "Resize=0" ""
    printf '%s\r\n' "[Config.Prog]" "1=/bin/true" "" "[Config.Caption]" "1=First" ""
} >"$APP/tovra.ini"
start_tovra

# key KEYS...: keys to the active window, one at a time, with a pause that
# lets the program handle each before the next.
key() {
    local k
    for k in "$@"; do
        xdotool key --clearmodifiers "$k"
        sleep 0.15
    done
}
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
settings_hold() { grep -qF "$1" "$APP/tovra.ini"; }

step "the bar appears and is made the active window"
wait_until 20 find_bar || fail "no window titled Tovra, 120 wide"
xdotool windowactivate --sync "$BAR"
wait_until 10 active_is "$BAR" || fail "the bar is not active"
sleep 0.3

step "Shift+Tab from the first launch button reaches Set Bar; Space opens the configuration window"
# Tab's order on the bar: the launch buttons, the spin arrows, the section
# list, then the tool buttons: Show/Hide, Set Bar, Information, Help, Exit.
key shift+Tab shift+Tab shift+Tab shift+Tab
import -window "$BAR" "$shots/keyboard-bar-set-focused.png"
key space
wait_until 10 cfg_visible || fail "Space on Set Bar opened no configuration window"
wait_until 10 active_is "$CFG" || fail "the configuration window is not active"
settled "$CFG" || fail "the configuration window does not settle"
import -window "$CFG" "$shots/keyboard-tab-focused.png"

step "Tab goes from the Section 1 tab to slot 3's fields; a caption and a command are typed"
# Per slot: Edit Caption, Edit Program, Browse.
key Tab Tab Tab Tab Tab Tab Tab
xdotool type --delay 30 "Keys"
key Tab
xdotool type --delay 30 "touch $W_/out/launched"
settled "$CFG"
import -window "$CFG" "$shots/keyboard-slot-typed.png"

step "Enter saves the slot"
key Return
wait_until 10 settings_hold "3=touch $W_/out/launched" || fail "not saved: $(cat "$APP/tovra.ini")"
settings_hold "3=Keys" || fail "caption not saved: $(cat "$APP/tovra.ini")"
[ ! -e "$W_/out/launched" ] || fail "the command ran before its key"
no_boxes || fail "an error box is open"

step "Esc closes the configuration window"
key Escape
wait_until 10 cfg_hidden || fail "Esc left the configuration window open"

step "on the bar the key 3 starts the slot"
xdotool windowactivate --sync "$BAR"
wait_until 10 active_is "$BAR" || fail "the bar is not active again"
sleep 0.3
key 3
wait_until 10 test -e "$W_/out/launched" || fail "the key 3 started nothing: $(cat "$E2E_WORK/tovra.log")"
no_boxes || fail "an error box is open"
echo "PASS (screenshots in $shots)"
