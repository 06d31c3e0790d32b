#!/usr/bin/env bash
# The bar on screens other than the design's 1024 x 768 desktop: it and its
# windows stay whole (title bar and frame included) and reachable.
#   - a scale factor of 2 at 1280 x 800 (the desktop is 640 x 400 to Qt):
#     "Right" and "Down" would put the bar partly off the screen; the About
#     box and the help fit; the configuration window (565 x 497) cannot: it
#     is made as big as the screen, and its Save button is scrolled to and
#     pressed;
#   - Xft.dpi 192 at 2560 x 1600.
# (Several screens, which Xvfb cannot give Qt, are the widget tests'.)
#   screens.sh PROGRAM_FOLDER [SCREENSHOT_FOLDER]
source "$(dirname "$0")/lib.sh"
e2e_init
shots=${2:-$E2E_WORK}
mkdir -p "$shots"
[ -n "${2:-}" ] && E2E_KEEP=1
prog=$1

# The bar at a scale S: the visible "Tovra" window 120 x S wide.
find_bar_at() {
    BAR=""
    local w
    for w in $(visible_windows Tovra); do
        geometry "$w"
        if [ "$W" -eq $((120 * SCALE)) ]; then BAR=$w; return 0; fi
    done
    return 1
}
boxes_at() {
    local w
    for w in $(visible_windows Tovra); do
        geometry "$w"
        [ "$W" -eq $((120 * SCALE)) ] || echo "$w"
    done
}

# whole WID SCREEN_LEFT SCREEN_TOP SCREEN_WIDTH SCREEN_HEIGHT: the window and
# its frame lie inside that rectangle; where not, OUTSIDE says where they lie.
# A window is placed after it maps: placed_whole waits for it.
whole() {
    geometry "$1"
    local l r t b
    read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ,)
    local x0=$((X - ${l:-0})) y0=$((Y - ${t:-0})) x1=$((X + W + ${r:-0})) y1=$((Y + H + ${b:-0}))
    [ "$x0" -ge "$2" ] && [ "$y0" -ge "$3" ] && [ "$x1" -le $(($2 + $4)) ] && [ "$y1" -le $(($3 + $5)) ] \
        || { OUTSIDE="window $1 spans $x0,$y0 to $x1,$y1, outside ${4}x${5}+$2+$3"; return 1; }
}
placed_whole() { wait_until 10 whole "$@" || { echo "$OUTSIDE" >&2; return 1; }; }
# run_case NAME: a fresh program folder, settings Right and Down, no
# automatic resizing; the bar started and found.
run_case() {
    rm -rf "$E2E_WORK/Tovra"
    copy_program "$prog"
    printf '[Config]\r\nEditDir=%s\r\nPos1=0\r\nPos2=1\r\nResize=0\r\n' "$APP" >"$APP/tovra.ini"
    start_tovra
    wait_until 20 find_bar_at || fail "no bar $((120 * SCALE)) wide"
}
stop_case() {
    kill "$TOVRA_PID"
    wait_exit 20 || fail "tovra did not end"
    kill "${E2E_PIDS[@]}" 2>/dev/null || true
    for pid in "${E2E_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
    E2E_PIDS=()
    # The next server writes its display number afresh.
    rm -f "$E2E_WORK/displayfd"
}

# Clicks at a design point of the bar's client area.
click_bar() { click "$BAR" $(($1 * SCALE)) $(($2 * SCALE)); }

step "scale factor 2 at 1280 x 800: the bar is placed whole, small and full"
start_x -screen 0 1280x800x24
SCALE=2
export QT_SCALE_FACTOR=2
run_case
placed_whole "$BAR" 0 0 1280 800 || fail "the small bar is not whole"
click_bar 13 15 # the toggle: full, at the "Down" top moved up to fit
wait_until 10 bar_height_is $((242 * SCALE)) || fail "the bar did not grow"
placed_whole "$BAR" 0 0 1280 800 || fail "the full bar is not whole"
screenshot "$shots/scale2-1280x800.png"
click_bar 59 15 # About
about_open() { [ -n "$(visible_windows About)" ]; }
wait_until 10 about_open || fail "no About box"
about=$(visible_windows About | head -1)
placed_whole "$about" 0 0 1280 800 || fail "the About box is not whole"
screenshot "$shots/scale2-about.png"
close_window About || fail "the About box did not close"
click_bar 82 15 # the help
help_open() { [ -n "$(visible_windows 'Tovra Help')" ]; }
wait_until 10 help_open || fail "the help did not open"
viewer=$(visible_windows 'Tovra Help' | head -1)
placed_whole "$viewer" 0 0 1280 800 || fail "the help is not whole"
close_window 'Tovra Help' || fail "the help did not close"
click_bar 36 15 # the configuration window: bigger than the screen at this scale
wait_until 10 cfg_visible || fail "no configuration window"
placed_whole "$CFG" 0 0 1280 800 || fail "the configuration window is not whole"
screenshot "$shots/scale2-config.png"
# Save (design client 219,432 120 x 25) lies below the window: the scroll
# bar at the window's right edge is dragged to its end, which shows the
# client area's bottom at the window's; there Save is pressed.
geometry "$CFG"
xdotool windowactivate --sync "$CFG"
xdotool mousemove --window "$CFG" $((W - 5)) $((H / 2)) mousedown 1
sleep 0.2
xdotool mousemove --window "$CFG" $((W - 5)) $((H + 300))
sleep 0.2
xdotool mouseup 1
sleep 0.3
screenshot "$shots/scale2-config-scrolled.png"
before=$(md5sum <"$APP/tovra.ini")
click "$CFG" $((279 * SCALE)) $((H - (469 - 444) * SCALE))
settings_saved() { [ "$(md5sum <"$APP/tovra.ini")" != "$before" ]; }
wait_until 10 settings_saved || fail "Save, scrolled to, did not save"
grep -q '^Pos1=0' "$APP/tovra.ini" || fail "the saved settings lost the position"
[ -z "$(boxes_at)" ] || fail "an error box is open"
stop_case
unset QT_SCALE_FACTOR

step "Xft.dpi 192 at 2560 x 1600: the bar and the configuration window whole"
start_x -screen 0 2560x1600x24
echo 'Xft.dpi: 192' | xrdb -merge
SCALE=2
run_case
placed_whole "$BAR" 0 0 2560 1600 || fail "the bar is not whole"
click_bar 13 15
wait_until 10 bar_height_is $((242 * SCALE)) || fail "the bar did not grow"
placed_whole "$BAR" 0 0 2560 1600 || fail "the full bar is not whole"
screenshot "$shots/dpi192-bar.png"
click_bar 36 15
wait_until 10 cfg_visible || fail "no configuration window"
placed_whole "$CFG" 0 0 2560 1600 || fail "the configuration window is not whole"
screenshot "$shots/dpi192-config.png"
stop_case

echo "PASS"
