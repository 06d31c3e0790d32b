#!/usr/bin/env bash
# The bar's look and the section names on a real desktop. The settings file
# gives the title area red, the button area green and the buttons blue, the
# place "Left" and "Up" and stay-on-top: the bar shows them as it appears.
# On the configuration window's "Main" page the third section is renamed
# (the names file in the program folder is rewritten at once) and "Stay On
# Top" is unchecked; after "Save and close" the bar is no longer on top but
# still where it was, and its list holds the new name: typing the name's
# start into the list selects that section, whose first button then starts
# its slot.
#   appearance.sh PROGRAM_FOLDER [SCREENSHOT_FOLDER]
source "$(dirname "$0")/lib.sh"
e2e_init
shots=${2:-$E2E_WORK}
mkdir -p "$shots"
[ -n "${2:-}" ] && E2E_KEEP=1

FULL=242
SMALL=50

start_x
copy_program "$1"
mkdir -p "$E2E_WORK/out"
cat >"$E2E_WORK/rec.sh" <<'EOF'
#!/bin/sh
: >"$1"
EOF
chmod +x "$E2E_WORK/rec.sh"
names=(Alpha Beta Gamma Delta Epsilon Zeta Eta Theta Iota Kappa)
printf '%s\r\n' "${names[@]}" >"$APP/Items.txt"
printf '%s\r\n' "[Config]" "EditDir=$APP" "CheckImage=0" "BackColor1=255" "BackColor2=65280" \
    "ButtonsColor=16711680" "Pos1=1" "Pos2=0" "OnTop=1" "Resize=0" "" \
    "[Config.Prog]" "21=$E2E_WORK/rec.sh $E2E_WORK/out/21" "" \
    "[Config.Caption]" "21=Third" "" >"$APP/tovra.ini"
start_tovra

# pixel PNG X Y: the colour at X,Y as "R,G,B".
pixel() { convert "$1" -format '%[fx:int(255*p{'"$2,$3"'}.r)],%[fx:int(255*p{'"$2,$3"'}.g)],%[fx:int(255*p{'"$2,$3"'}.b)]' info:; }
wm_state() { xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -q '^_NET_WM_STATE(ATOM)'; }
on_top() { wm_state "$1" && xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE; }
not_on_top() { wm_state "$1" && ! xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE; }
# stored_colours: a picture of the bar in bar.png shows the stored colours.
stored_colours() {
    import -window "$BAR" "$E2E_WORK/bar.png" &&
        [ "$(pixel "$E2E_WORK/bar.png" 117 40)" = "255,0,0" ] &&
        [ "$(pixel "$E2E_WORK/bar.png" 4 150)" = "0,255,0" ] &&
        [ "$(pixel "$E2E_WORK/bar.png" 12 66)" = "0,0,255" ]
}

step "the bar appears at the left and the top, on top, in the stored colours"
wait_until 20 find_bar || fail "no window titled Tovra, 120 wide"
[ "$(bar_height)" -eq "$SMALL" ] || fail "bar starts $(bar_height) high, not $SMALL"
wait_until 10 on_top "$BAR" || fail "the bar is not on top: $(xprop -id "$BAR" _NET_WM_STATE)"
frame_origin "$BAR"
[ "$FX,$FY" = "10,10" ] || fail "the bar is at $FX,$FY, not 10,10"
click "$BAR" 13 15
wait_height "$FULL" || fail "toggle gave $(bar_height)"
# The full bar's painting is waited for; the checks below say what is wrong.
wait_until 10 stored_colours || true
screenshot "$shots/appearance-start.png"
cp "$E2E_WORK/bar.png" "$shots/appearance-bar.png"
# The title area beside the list, the button area below the last button,
# the face of the first button left of its caption.
[ "$(pixel "$E2E_WORK/bar.png" 117 40)" = "255,0,0" ] || fail "title area is $(pixel "$E2E_WORK/bar.png" 117 40)"
[ "$(pixel "$E2E_WORK/bar.png" 4 150)" = "0,255,0" ] || fail "button area is $(pixel "$E2E_WORK/bar.png" 4 150)"
[ "$(pixel "$E2E_WORK/bar.png" 12 66)" = "0,0,255" ] || fail "button face is $(pixel "$E2E_WORK/bar.png" 12 66)"

step "the third section is renamed on the Main page; Stay On Top unchecked"
click "$BAR" 36 15
wait_until 10 cfg_visible || fail "no configuration window"
xdotool windowactivate --sync "$CFG"
sleep 0.5
click "$CFG" 69 50 # the "Main" tab
sleep 0.3
rename_third_section "new name"
wait_until 10 grep -q "^3) NEW NAME"$'\r'"\$" "$APP/Items.txt" || fail "Items.txt holds: $(cat -A "$APP/Items.txt")"
expected=$(printf '%s\r\n' Alpha Beta "3) NEW NAME" "${names[@]:3}")
[ "$(cat "$APP/Items.txt")" = "$expected" ] || fail "Items.txt holds: $(cat -A "$APP/Items.txt")"
click "$CFG" 378 388 # "Stay On Top", at 368,320 on the page
sleep 0.3
screenshot "$shots/appearance-config.png"
[ -z "$(error_boxes)" ] || fail "an error box is open"

step "Save and close: the bar leaves the top layer and keeps its place"
click "$CFG" 476 444
wait_until 10 cfg_hidden || fail "Save and close left the configuration window open"
# The same window, told in place: not hidden and made anew.
onTopBar=$BAR
find_bar || fail "the bar is gone"
[ "$BAR" = "$onTopBar" ] || fail "the bar's window was made anew"
wait_until 10 not_on_top "$BAR" || fail "the bar is still on top: $(xprop -id "$BAR" _NET_WM_STATE)"
frame_origin "$BAR"
[ "$FX,$FY" = "10,10" ] || fail "the bar moved to $FX,$FY"

step "the bar's list holds the new name: typing it selects the third section"
xdotool windowactivate --sync "$BAR"
sleep 0.3
[ "$(bar_height)" -eq "$FULL" ] || click "$BAR" 13 15
wait_height "$FULL" || fail "toggle gave $(bar_height)"
click "$BAR" 105 200 # spin down: away from the third section
sleep 0.3
click "$BAR" 60 39
wait_until 10 dropdown_shown || fail "the section list did not drop down"
xdotool type --delay 20 "3) NEW"
xdotool key --clearmodifiers Return
wait_until 10 dropdown_gone || fail "the section list stays down"
screenshot "$shots/appearance-renamed.png"
click "$BAR" 53 66
wait_until 10 test -e "$E2E_WORK/out/21" || fail "the first button did not start slot 21"
[ -z "$(error_boxes)" ] || fail "an error box is open"

step "the exit button ends the program"
click "$BAR" 105 15
wait_exit 20 || fail "tovra still runs after the exit button"
[ "$TOVRA_RC" -eq 0 ] || fail "tovra ended with code $TOVRA_RC"
echo "PASS"
