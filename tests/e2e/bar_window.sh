#!/usr/bin/env bash
# The bar on a real desktop, from a fresh program folder that has been set
# up (its settings file names the folder): the show/hide button, a section
# chosen from the list, the configuration window from the "Set Bar" button,
# and the exit button, with the client size checked after each step.
#   bar_window.sh PROGRAM_FOLDER [SCREENSHOT_FOLDER]
source "$(dirname "$0")/lib.sh"
e2e_init
shots=${2:-$E2E_WORK}
mkdir -p "$shots"
[ -n "${2:-}" ] && E2E_KEEP=1

FULL=242  # 270 outside, less the design frame of 28
SMALL=50  # 78 outside

start_x
copy_program "$1"
printf '[Config]\nEditDir=%s\n' "$APP" >"$APP/tovra.ini"
start_tovra

step "the bar appears, 120 wide and small or full"
wait_until 20 find_bar || fail "no window titled Tovra, 120 wide"
geometry "$BAR"
{ [ "$H" -eq "$FULL" ] || [ "$H" -eq "$SMALL" ]; } || fail "bar client is ${W}x${H}"
echo "bar client ${W}x${H} at $X,$Y"

step "show/hide toggles between full and small"
xdotool windowactivate --sync "$BAR"
# "Authomatic Resize" (on by default) makes the active bar full: that is
# waited for, and the height the bar then has is the start.
wait_height "$FULL" || true
before=$(bar_height)
if [ "$before" -eq "$FULL" ]; then other=$SMALL; else other=$FULL; fi
click "$BAR" 13 15
wait_height "$other" || fail "toggle from $before gave $(bar_height), not $other"
click "$BAR" 13 15
wait_height "$before" || fail "second toggle gave $(bar_height), not $before"
if [ "$(bar_height)" -eq "$FULL" ]; then
    click "$BAR" 13 15
    wait_height "$SMALL" || fail "toggle from full gave $(bar_height)"
fi
screenshot "$shots/bar-small.png"

step "a section picked from the list makes the bar full"
click "$BAR" 60 39
wait_until 10 dropdown_shown || fail "the section list did not drop down"
xdotool key --clearmodifiers Down Down Return
wait_height "$FULL" || fail "after picking a section the bar is $(bar_height) high"
sleep 0.5
screenshot "$shots/bar-full.png"
import -window "$BAR" "$shots/bar.png"
# Full with the small hint: the next toggle keeps it full, the one after
# makes it small.
click "$BAR" 13 15
sleep 0.5
[ "$(bar_height)" -eq "$FULL" ] || fail "toggle after the section pick gave $(bar_height)"
click "$BAR" 13 15
wait_height "$SMALL" || fail "second toggle after the section pick gave $(bar_height)"
[ -z "$(error_boxes)" ] || fail "an error box is open"

step "the Set Bar button shows the configuration window; Close hides it"
click "$BAR" 36 15
wait_until 10 cfg_visible || fail "no configuration window"
geometry "$CFG"
[ "$W" -eq 557 ] && [ "$H" -eq 469 ] || fail "configuration client is ${W}x${H}, not 557x469"
sleep 0.5
screenshot "$shots/config.png"
import -window "$CFG" "$shots/config-window.png"
click "$CFG" 80 444
wait_until 10 cfg_hidden || fail "Close left the configuration window open"

step "the exit button ends the program with code 0"
click "$BAR" 105 15
wait_exit 20 || fail "tovra still runs after the exit button"
[ "$TOVRA_RC" -eq 0 ] || fail "tovra ended with code $TOVRA_RC"
echo "PASS"
