#!/usr/bin/env bash
# The windows on a real desktop, with the bar staying on top in the middle of
# the screen: the section list dropped down shows ten rows of 11 pixels; the
# About box, the configuration window, an error box and the file, colour,
# font and folder dialogs each open above the bar; Enter on a check box of the configuration window
# performs Save instead of toggling it. Every window, page and dialog is
# photographed. Then start-ups where "Items.txt", the background picture and
# a toggle picture are a FIFO or an endless device: the bar still comes up,
# the errors are shown, and the memory stays small.
#   windows.sh PROGRAM_FOLDER [SCREENSHOT_FOLDER]
source "$(dirname "$0")/lib.sh"
e2e_init
shots=${2:-$E2E_WORK}
mkdir -p "$shots"
[ -n "${2:-}" ] && E2E_KEEP=1

# above A B: window A is stacked above window B (the window manager's own
# bottom-to-top list of its client windows).
above() {
    local list ia=-1 ib=-1 i=0 w
    list=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g')
    for w in $list; do
        [ $((w)) -eq $(($1)) ] && ia=$i
        [ $((w)) -eq $(($2)) ] && ib=$i
        i=$((i + 1))
    done
    [ "$ia" -ge 0 ] && [ "$ib" -ge 0 ] && [ "$ia" -gt "$ib" ]
}

shown() { [ -n "$(visible_windows "$1")" ]; }
gone() { [ -z "$(visible_windows "$1")" ]; }
boxes_open() { [ -n "$(error_boxes)" ]; }
list_dropped() { [ -n "$(popup_height)" ]; }
saved_small() { tr -d '\r' <"$APP/tovra.ini" | grep -q '^Small=1'; }

# The notebook's tabs: four to a row, three rows, 138 x 20 each; the row of
# the page shown sits next to the page, the others keep their order above.
PAGE=0
click_tab() {
    local t=$1 sel=$((PAGE / 4)) row=$(($1 / 4)) shown
    if [ "$row" -eq "$sel" ]; then shown=2; elif [ "$row" -gt "$sel" ]; then shown=$((row - 1)); else shown=$row; fi
    click "$CFG" $(((t % 4) * 138 + 69)) $((shown * 20 + 10))
    PAGE=$t
    sleep 0.3
}

# popup_height: the height of the mapped window about as wide as the section
# list (114) other than the bar.
popup_height() {
    xwininfo -root -tree | awk '/[0-9]+x[0-9]+\+/ {
        for (i = 1; i <= NF; i++) if ($i ~ /^[0-9]+x[0-9]+\+/) { split($i, g, /[x+]/); if (g[1] >= 100 && g[1] <= 130 && g[2] != 242 && g[2] != 50 && g[2] > 40) print g[2]; break }
    }' | head -1
}

start_x
copy_program "$1"
cp -a "$APP" "$E2E_WORK/pristine"
# Centred, at the top, staying on top; no automatic resizing.
printf '[Config]\r\nEditDir=%s\r\nOnTop=1\r\nResize=0\r\nPos1=2\r\nPos2=0\r\n' "$APP" >"$APP/tovra.ini"
start_tovra

step "the bar appears on top, in the middle"
wait_until 20 find_bar || fail "no window titled Tovra, 120 wide"
xprop -id "$BAR" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "the bar does not stay on top"
xdotool windowactivate --sync "$BAR" 2>/dev/null || true
sleep 0.3
if [ "$(bar_height)" -ne 242 ]; then click "$BAR" 13 15; wait_height 242 || fail "the bar does not open"; fi
sleep 0.3
screenshot "$shots/bar-on-top.png"

step "the section list drops down ten rows of 11 pixels"
click "$BAR" 60 39
wait_until 5 list_dropped || fail "no drop-down list"
sleep 0.3
h=$(popup_height)
screenshot "$shots/section-list.png"
echo "drop-down list is $h pixels high"
[ "$h" -ge 110 ] && [ "$h" -le 116 ] || fail "the drop-down list is $h high, not ten rows of 11"
xdotool key --clearmodifiers Escape
wait_until 10 dropdown_gone || fail "Escape left the section list down"

step "the About box opens above the bar"
click "$BAR" 59 15
wait_until 10 shown About || fail "no About box"
ABOUT=$(visible_windows About | head -1)
sleep 0.5
screenshot "$shots/about.png"
above "$ABOUT" "$BAR" || fail "the About box is under the bar"
xdotool key --clearmodifiers Return
wait_until 10 gone About || fail "Enter left the About box open"

step "an error box from the bar opens above it"
mv "$APP/Show.bmp" "$E2E_WORK/Show.bmp"
click "$BAR" 13 15
wait_until 10 boxes_open || fail "no error box for the missing picture"
box=$(error_boxes | head -1)
sleep 0.5
screenshot "$shots/error-box.png"
above "$box" "$BAR" || fail "the error box is under the bar"
xdotool key --clearmodifiers Return
wait_until 10 no_boxes || fail "the error box stays"
mv "$E2E_WORK/Show.bmp" "$APP/Show.bmp"

step "the configuration window opens above the bar; every page photographed"
click "$BAR" 36 15
wait_until 10 cfg_visible || fail "no configuration window"
sleep 0.5
above "$CFG" "$BAR" || fail "the configuration window is under the bar"
# It opens on the page of the bar's section.
PAGE=1
screenshot "$shots/config-desktop.png"
for t in 0 1 2 3 4 5 6 7 8 9 10; do
    click_tab "$t"
    import -window "$CFG" "$shots/config-page-$t.png"
done

step "a file dialog from the configuration window opens above the bar"
click_tab 1
click "$CFG" 204 110 # Browse of slot 1
wait_until 10 shown Open || fail "no file dialog"
dlg=$(visible_windows Open | head -1)
sleep 0.5
screenshot "$shots/file-dialog.png"
above "$dlg" "$BAR" || fail "the file dialog is under the bar"
xdotool key --clearmodifiers Escape
wait_until 10 gone Open || fail "the file dialog stays"

step "the colour, font and folder dialogs open above the bar"
click_tab 0
# dialog_above X Y TITLE SHOT: the button at X,Y opens the dialog TITLE
# above the bar; photographed, then cancelled.
dialog_above() {
    click "$CFG" "$1" "$2"
    wait_until 10 shown "$3" || fail "no dialog \"$3\""
    dlg=$(visible_windows "$3" | head -1)
    sleep 0.5
    screenshot "$shots/$4.png"
    above "$dlg" "$BAR" || fail "the dialog \"$3\" is under the bar"
    xdotool key --clearmodifiers Escape
    wait_until 10 gone "$3" || fail "the dialog \"$3\" stays"
}
dialog_above 66 99 Colour colour-dialog       # "Title BackColor"
dialog_above 66 186 Font font-dialog          # "Select Font"
dialog_above 164 376 "Select Directory" folder-dialog

step "Enter on a check box performs Save and leaves the box as it is"
tr -d '\r' <"$APP/tovra.ini" | grep -q '^Small=' && fail "the settings already hold Small"
click "$CFG" 240 364 # "Small Bar On Use": checked now, and focused
sleep 0.3
xdotool key --clearmodifiers Return
wait_until 10 saved_small || fail "Enter on the check box did not save it checked"
screenshot "$shots/config-after-enter.png"
click "$CFG" 80 444 # Close
wait_until 10 cfg_hidden || fail "Close left the configuration window open"
click "$BAR" 105 15
wait_exit 20 || fail "tovra still runs after the exit button"

# start_with SETUP: a fresh program folder, changed by SETUP, started; the
# bar must come up and every error box is answered. Sets TOVRA_PID.
start_with() {
    kill -0 "$TOVRA_PID" 2>/dev/null && fail "the previous start still runs"
    rm -rf "$APP"
    cp -a "$E2E_WORK/pristine" "$APP"
    printf '[Config]\r\nEditDir=%s\r\nResize=0\r\n' "$APP" >"$APP/tovra.ini"
    "$@"
    start_tovra
}

# answer_boxes N: answers the error boxes as they come, one after another:
# N of them, each waited for, then any more that come within a second.
answer_boxes() {
    local answered=0 box
    while :; do
        if [ "$answered" -lt "$1" ]; then
            wait_until 20 boxes_open || fail "$answered error boxes, not $1"
        else
            sleep 1
            boxes_open || break
        fi
        box=$(error_boxes | head -1)
        answered=$((answered + 1))
        [ "$answered" -le 10 ] || fail "error boxes keep coming"
        xdotool windowactivate --sync "$box" 2>/dev/null || true
        xdotool key --clearmodifiers Return
        wait_until 10 box_gone "$box" || fail "the error box stays"
    done
}
box_gone() { ! error_boxes | grep -qxF "$1"; }

rss_kb() { awk '/^VmRSS:/ {print $2}' /proc/"$TOVRA_PID"/status; }

step "FIFOs as Items.txt and as the background picture: the bar comes up"
fifos() {
    rm -f "$APP/Items.txt"
    mkfifo "$APP/Items.txt" "$APP/back.bmp"
    printf 'CheckImage=1\r\nBackImage=%s/back.bmp\r\n' "$APP" >>"$APP/tovra.ini"
}
start_with fifos
# One for Items.txt (the bar reads it, the configuration window takes its
# list), one for the picture.
answer_boxes 2
wait_until 20 find_bar || fail "no bar after the FIFOs"
screenshot "$shots/fifo-start.png"

step "a FIFO as the toggle picture is refused at the click"
rm -f "$APP/Hide.bmp"
mkfifo "$APP/Hide.bmp"
xdotool windowactivate --sync "$BAR" 2>/dev/null || true
geometry "$BAR"
[ "$H" -eq 50 ] || click "$BAR" 13 15 # small first
wait_height 50 || fail "the bar did not become small: $(bar_height)"
click "$BAR" 13 15
answer_boxes 1
kill -0 "$TOVRA_PID" 2>/dev/null || fail "tovra ended"
click "$BAR" 105 15
wait_exit 20 || fail "tovra still runs after the exit button"

step "Items.txt a link to /dev/zero: an error, and the memory stays small"
zero() { rm -f "$APP/Items.txt"; ln -s /dev/zero "$APP/Items.txt"; }
start_with zero
answer_boxes 1
wait_until 20 find_bar || fail "no bar after /dev/zero"
rss=$(rss_kb)
echo "resident memory ${rss} kB"
[ "$rss" -lt 400000 ] || fail "tovra holds ${rss} kB"
click "$BAR" 105 15
wait_exit 20 || fail "tovra still runs after the exit button"
echo "PASS"
