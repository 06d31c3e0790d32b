#!/usr/bin/env bash
# Where the windows land on a real desktop. Eight starts with the place
# "Right" and "Up" (the defaults), every other one without a settings file:
# each time the bar's frame lands at 673,10 and stays there while the start
# settles (the window manager's focus grows the bar). Then the About box
# opens centred on the screen, is moved away, closed and opened again: it is
# centred again.
#   placement.sh PROGRAM_FOLDER [SCREENSHOT_FOLDER]
source "$(dirname "$0")/lib.sh"
e2e_init
shots=${2:-$E2E_WORK}
mkdir -p "$shots"
[ -n "${2:-}" ] && E2E_KEEP=1

FULL=242

frame_at() { frame_origin "$1" && [ "$FX,$FY" = "$2,$3" ]; }
full() { [ "$(bar_height)" -eq "$FULL" ]; }

start_x
copy_program "$1"

for start in 1 2 3 4 5 6 7 8; do
    if [ $((start % 2)) -eq 1 ]; then
        what="without a settings file"
        rm -f "$APP/tovra.ini"
    else
        what="with the folder set"
        printf '[Config]\r\nEditDir=%s\r\n' "$APP" >"$APP/tovra.ini"
    fi
    step "start $start, $what: the bar's frame lands at 673,10"
    start_tovra
    wait_until 20 find_bar || fail "no window titled Tovra, 120 wide"
    # The window manager focuses the new window, and the active bar grows.
    wait_until 10 full || xdotool windowactivate --sync "$BAR" 2>/dev/null || true
    wait_until 10 full || fail "the bar did not grow: client height $(bar_height)"
    wait_until 10 frame_at "$BAR" 673 10 || fail "the bar's frame is at $FX,$FY, not 673,10"
    # It stays there: nothing of the start moves it afterwards.
    end=$((SECONDS + 2))
    while [ "$SECONDS" -lt "$end" ]; do
        frame_at "$BAR" 673 10 || fail "the bar's frame moved to $FX,$FY"
        sleep 0.1
    done
    [ "$start" -eq 1 ] && screenshot "$shots/placement-first-start.png"
    kill "$TOVRA_PID"
    wait_exit 20 || fail "tovra still runs after SIGTERM"
done

step "the About box opens centred on the screen"
printf '[Config]\r\nEditDir=%s\r\nResize=0\r\n' "$APP" >"$APP/tovra.ini"
start_tovra
wait_until 20 find_bar || fail "no window titled Tovra, 120 wide"
about_shown() { ABOUT=$(visible_windows About | head -1); [ -n "$ABOUT" ]; }
about_gone() { [ -z "$(visible_windows About)" ]; }
# centred: the outer window, 8 x 28 more than its client as the forms
# count it, in the middle of the 1024 x 768 screen.
centred() {
    frame_origin "$ABOUT" || return 1
    CX=$(((1024 - (W + 8)) / 2))
    CY=$(((768 - (H + 28)) / 2))
    [ "$FX,$FY" = "$CX,$CY" ]
}
click "$BAR" 59 15
wait_until 10 about_shown || fail "no About box"
wait_until 10 centred || fail "the About box is at $FX,$FY, not centred at $CX,$CY"
first="$FX,$FY"

step "moved, closed and opened again, the About box is centred again"
xdotool windowmove "$ABOUT" 40 60
moved() { frame_origin "$ABOUT" && [ "$FX,$FY" != "$first" ]; }
wait_until 10 moved || fail "the About box did not move"
xdotool windowactivate --sync "$ABOUT" 2>/dev/null || true
xdotool key --clearmodifiers Return
wait_until 10 about_gone || fail "Enter left the About box open"
for again in 1 2; do
    click "$BAR" 59 15
    wait_until 10 about_shown || fail "no About box the time $again after the move"
    wait_until 10 centred || fail "the About box is at $FX,$FY, not centred at $CX,$CY, the time $again after the move"
    [ "$FX,$FY" = "$first" ] || fail "the About box is at $FX,$FY, first at $first"
    screenshot "$shots/placement-about.png"
    xdotool key --clearmodifiers Return
    wait_until 10 about_gone || fail "Enter left the About box open"
done

click "$BAR" 105 15
wait_exit 20 || fail "tovra still runs after the exit button"
[ "$TOVRA_RC" -eq 0 ] || fail "tovra ended with code $TOVRA_RC"
echo "PASS"
