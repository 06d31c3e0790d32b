#!/usr/bin/env bash
# The first start, from a fresh program folder without settings: the bar
# brings up the configuration window on "Main"; the program folder is not set,
# so the toggle pictures come from the folder the program runs from and no
# error box comes up. The bar has the look the "Default" button gives, not
# black on black. The user types the folder into "Change Tovra Directory",
# presses "Default" and "Save and close", which writes the settings file and
# leaves the bar's look as it was; the exit button then ends the program with
# code 0. A start without Items.txt then reports it once: one error box, one
# line on standard error.
#   first_run.sh PROGRAM_FOLDER [SCREENSHOT_FOLDER]
source "$(dirname "$0")/lib.sh"
e2e_init
shots=${2:-$E2E_WORK}
mkdir -p "$shots"
[ -n "${2:-}" ] && E2E_KEEP=1

# face_shot PNG: once the bar's painting has settled, takes a screenshot into
# PNG and prints the colour (hex RRGGBB) of Button1's face there, left of its
# caption.
face_shot() {
    settled "$BAR" || fail "the bar's picture keeps changing"
    geometry "$BAR"
    screenshot "$1"
    convert "$1" -format "%[hex:p{$((X + 20)),$((Y + 66))}]" info:
}

start_x
copy_program "$1"
rm -f "$APP/tovra.ini"
start_tovra

step "the bar appears, 120 wide and small or full"
wait_until 20 find_bar || fail "no window titled Tovra, 120 wide"
{ [ "$H" -eq 242 ] || [ "$H" -eq 50 ]; } || fail "bar client is ${W}x${H}"

step "the configuration window comes up by itself"
wait_until 20 cfg_visible || fail "no configuration window"
geometry "$CFG"
[ "$W" -eq 557 ] && [ "$H" -eq 469 ] || fail "configuration client is ${W}x${H}, not 557x469"

step "no error box: the unset folder means the program's own for the toggle pictures"
# The bar grows when the program becomes the active one and loads
# "Hide.bmp". Whether the start itself made it active depends on the order
# in which the window manager focused the bar and the configuration window,
# so the program is first made inactive (the focus goes to the root window)
# and then active again by the bar; then it has the time an error box would
# need to come up.
xdotool windowfocus --sync "$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')" 2>/dev/null || true
sleep 0.5
xdotool windowactivate --sync "$BAR" 2>/dev/null || true
grown() { geometry "$BAR"; [ "$H" -eq 242 ]; }
wait_until 10 grown || fail "the bar did not grow on activation: client height $H"
sleep 2
first_face=$(face_shot "$shots/first-run.png")
[ -z "$(error_boxes)" ] || fail "an error box came up on the first start"

step "without a settings file the buttons are not black"
[ "$first_face" != 000000 ] || fail "the first start's button face is black"

step "the program folder is typed into EditDir, then Save and close"
# Coming back to the window turns it to the bar's section, so the user picks
# the "Main" tab (bottom row, first, 50 pixels down) before typing. EditDir is at 8,24 in its
# group at 8,280; the page starts below the three rows of tabs, 60 pixels down.
xdotool windowactivate --sync "$CFG"
sleep 0.5
click "$CFG" 69 50
sleep 0.3
click "$CFG" 77 376
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 5 "$APP"
# "Default" (8,142 in its group at 8,8 of the page).
click "$CFG" 100 222
click "$CFG" 476 444
wait_until 10 cfg_hidden || fail "Save and close left the configuration window open"
[ -f "$APP/tovra.ini" ] || fail "Save and close wrote no settings file"
tr -d '\r' <"$APP/tovra.ini" | grep -qxF "EditDir=$APP" || fail "the settings file lacks EditDir=$APP"
tr -d '\r' <"$APP/tovra.ini" | grep -qxF "ButtonsColor=-16" || fail "Default did not reach the settings file"
[ -z "$(error_boxes)" ] || fail "an error box is open"

step "the look the first start had is the one Default gives"
xdotool windowactivate --sync "$BAR" 2>/dev/null || true
wait_until 10 grown || fail "the bar did not grow on activation: client height $H"
default_face=$(face_shot "$shots/after-default.png")
[ "$first_face" = "$default_face" ] || fail "first start's button face $first_face, Default's $default_face"

step "the exit button ends the program with code 0"
click "$BAR" 105 15
wait_exit 20 || fail "tovra still runs after the exit button"
[ "$TOVRA_RC" -eq 0 ] || fail "tovra ended with code $TOVRA_RC"

step "a start without Items.txt: one error box, one line on standard error"
rm "$APP/Items.txt"
start_tovra
wait_until 20 box_open || fail "no error box for the missing Items.txt"
box=$(error_boxes | head -1)
geometry "$box"
click "$box" $((W - 52)) $((H - 24)) # OK
box_gone() { ! visible_windows Tovra | grep -qx "$box"; }
wait_until 10 box_gone || fail "the error box stays"
# The bar is shown once its windows are made: a second report would come
# before it.
bar_or_box() { find_bar || box_open; }
wait_until 20 bar_or_box || fail "neither the bar nor an error box came up"
! box_open || fail "a second error box came up"
find_bar || fail "no bar"
expected="tovra: Cannot open file $APP/Items.txt"
[ "$(grep -c 'Items\.txt' "$E2E_WORK/tovra.log")" -eq 1 ] || fail "standard error: $(cat "$E2E_WORK/tovra.log")"
grep -qxF "$expected" "$E2E_WORK/tovra.log" || fail "standard error lacks \"$expected\": $(cat "$E2E_WORK/tovra.log")"
click "$BAR" 105 15
wait_exit 20 || fail "tovra still runs after the exit button"
echo "PASS"
