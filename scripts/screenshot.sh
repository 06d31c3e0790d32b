#!/usr/bin/env bash
# Makes the README's picture: the bar and its configuration window side by
# side, from a sample settings file with a few filled slots, on a private X
# server with openbox (the test command's packages). Builds the program
# folder as the run command does first, unless a program folder is given.
#   scripts/screenshot.sh [PROGRAM_FOLDER [OUTPUT_PNG]]
# Default output: docs/tovra.png.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${2:-$root/docs/tovra.png}")
if [ -n "${1:-}" ]; then
    program=$(realpath "$1")
else
    "$root/scripts/build-program.sh" >/dev/null
    program=$root/build/release/Tovra
fi

source "$root/tests/e2e/lib.sh"
e2e_init
start_x
copy_program "$program"

# The bar at the left ("Left", "Up") in the button-face colour on the stored
# picture, with the first section's slots filled.
printf '%s\r\n' "PROGRAMS" "EDITORS" "TOOLS" "DOCUMENTS" "PROGRAMMING" \
    "WEB" "INTERNET" "GRAPHICS" "MULTIMEDIA" "GAMES" >"$APP/Items.txt"
printf '%s\r\n' "[Config]" "EditDir=$APP" "CheckImage=1" "Stretch=1" \
    "BackImage=$APP/nuvole.bmp" "BackColor1=-16" "BackColor2=-16" "ButtonsColor=-16" \
    "Pos1=1" "Pos2=0" "Uppercase=1" "Resize=1" "" \
    "[Config.Prog]" "1=x-terminal-emulator" "2=mousepad" "3=thunar" \
    "4=galculator" "5=firefox" "6=gimp" "" \
    "[Config.Caption]" "1=Terminal" "2=Editor" "3=Files" "4=Calculator" \
    "5=Web" "6=Pictures" "" >"$APP/tovra.ini"
start_tovra

step "the bar appears"
wait_until 20 find_bar || fail "no bar: $(cat "$E2E_WORK/tovra.log")"

step "Set Bar opens the configuration window, moved beside the bar"
click "$BAR" 36 15
wait_until 10 cfg_visible || fail "no configuration window"
# The configuration window's frame goes 12 pixels right of the bar's.
geometry "$BAR"
ext=$(xprop -id "$BAR" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ' ')
IFS=, read -r bl br bt bb <<<"$ext"
left=$((X - bl)) top=$((Y - bt)) barRight=$((X + W + br))
xdotool windowmove --sync "$CFG" $((barRight + 12)) "$top"
xdotool windowactivate --sync "$CFG"
wait_height 242 || fail "the bar did not grow: $(bar_height)"
sleep 1
[ -z "$(error_boxes)" ] || fail "an error box is open: $(cat "$E2E_WORK/tovra.log")"

step "the picture, cropped to the two windows"
geometry "$CFG"
ext=$(xprop -id "$CFG" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ' ')
IFS=, read -r cl cr ct cb <<<"$ext"
right=$((X + W + cr)) bottom=$((Y + H + cb))
geometry "$BAR"
bottom=$((bottom > Y + H + bb ? bottom : Y + H + bb))
margin=8
screenshot "$E2E_WORK/root.png"
mkdir -p "$(dirname "$out")"
convert "$E2E_WORK/root.png" \
    -crop "$((right - left + 2 * margin))x$((bottom - top + 2 * margin))+$((left - margin))+$((top - margin))" \
    +repage -strip "$out"
echo "wrote $out"
