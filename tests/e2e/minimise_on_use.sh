#!/usr/bin/env bash
# "Minimize On Use" with "Authomatic Resize" (the default) on a real
# desktop: a click on a bar button starts a program with a window of its
# own; the bar is minimised and stays so, where it was, while the program's
# window keeps the focus. The same after the window manager minimises the
# bar. Brought back, the bar is where it was.
#   minimise_on_use.sh PROGRAM_FOLDER [SCREENSHOT_FOLDER]
source "$(dirname "$0")/lib.sh"
e2e_init
shots=${2:-$E2E_WORK}
mkdir -p "$shots"
[ -n "${2:-}" ] && E2E_KEEP=1

FULL=242

full() { [ "$(bar_height)" -eq "$FULL" ]; }
iconic() { xprop -id "$BAR" WM_STATE | grep -q "window state: Iconic"; }
normal() { xprop -id "$BAR" WM_STATE | grep -q "window state: Normal"; }
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
message_shown() { MSG=$(visible_windows tovra-e2e-message | head -1); [ -n "$MSG" ]; }
# stays_iconic SECONDS WHAT: the bar stays minimised, and the program's
# window active, for that long.
stays_iconic() {
    local end=$((SECONDS + $1))
    while [ "$SECONDS" -lt "$end" ]; do
        iconic || fail "$2: the bar came back: $(xprop -id "$BAR" WM_STATE | tr '\n' ' ')"
        active_is "$MSG" || fail "$2: the program's window lost the focus to $(xdotool getactivewindow 2>/dev/null)"
        sleep 0.1
    done
}

start_x
copy_program "$1"
printf '%s\r\n' "[Config]" "EditDir=$APP" "Min=1" "" \
    "[Config.Prog]" "1=xmessage -title tovra-e2e-message -center started" "" \
    "[Config.Caption]" "1=Message" "" >"$APP/tovra.ini"
start_tovra

step "the bar appears at 673,10 and grows when active"
wait_until 20 find_bar || fail "no window titled Tovra, 120 wide"
xdotool windowactivate --sync "$BAR" 2>/dev/null || true
wait_until 10 full || fail "the active bar is $(bar_height) high, not $FULL"
wait_until 10 frame_origin "$BAR" || fail "the bar has no frame"
home="$FX,$FY"
echo "the bar's frame is at $home"

step "a click on the first button starts the program and minimises the bar, for good"
click "$BAR" 53 66
wait_until 10 message_shown || fail "the program's window did not appear"
wait_until 10 iconic || fail "the bar is not minimised: $(xprop -id "$BAR" WM_STATE | tr '\n' ' ')"
wait_until 10 active_is "$MSG" || fail "the program's window did not get the focus"
# The bar's deactivation comes a quarter second after the launch; it must
# not bring the bar back.
stays_iconic 3 "after the launch"
screenshot "$shots/minimised-on-use.png"

step "brought back, the bar is where it was"
xdotool windowactivate --sync "$BAR" 2>/dev/null || true
wait_until 10 normal || fail "the bar did not come back"
back() { frame_origin "$BAR" && [ "$FX,$FY" = "$home" ]; }
wait_until 10 back || fail "the bar came back at $FX,$FY, not $home"
wait_until 10 full || fail "the active bar is $(bar_height) high, not $FULL"

step "minimised by the window manager, the bar stays minimised"
xdotool windowminimize --sync "$BAR"
wait_until 10 iconic || fail "the bar is not minimised"
xdotool windowactivate --sync "$MSG" 2>/dev/null || true
wait_until 10 active_is "$MSG" || fail "the program's window is not active"
stays_iconic 3 "after the window manager's minimise"
xdotool windowactivate --sync "$BAR" 2>/dev/null || true
wait_until 10 normal || fail "the bar did not come back"
wait_until 10 back || fail "the bar came back at $FX,$FY, not $home"

click "$BAR" 105 15
wait_exit 20 || fail "tovra still runs after the exit button"
[ "$TOVRA_RC" -eq 0 ] || fail "tovra ended with code $TOVRA_RC"
echo "PASS"
