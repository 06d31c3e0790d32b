#!/usr/bin/env bash
# Launching and keeping the settings, on a real desktop: a program folder
# whose settings file holds a slot that starts a recording script with a
# document path among its arguments. A real click on the bar button starts
# it in the folder of the program word; a bare program name found on PATH
# then starts in the folder the first launch left current; a program in a
# folder that does not exist starts nothing, and neither does a program that
# is nowhere: both are reported and the bar keeps its size. A slot typed into
# the configuration window and left with Close is still saved when the exit
# button ends the program, and the settings file then holds exactly what the
# window held: the 17 keys of "Config" as loaded, an unknown key and a hand-
# written section kept, "Config.File" gone, the slot sections rebuilt.
#   launch_and_settings.sh PROGRAM_FOLDER [SCREENSHOT_FOLDER]
source "$(dirname "$0")/lib.sh"
e2e_init
shots=${2:-$E2E_WORK}
mkdir -p "$shots"
[ -n "${2:-}" ] && E2E_KEEP=1

FULL=242
SMALL=50
LAUNCH_SMALL=52 # 80 outside, the height after a launch with "Small Bar On Use"

start_x
copy_program "$1"
W_=$E2E_WORK
mkdir -p "$W_/bin" "$W_/out" "$W_/docs"
: >"$W_/docs/letter one.txt"
# Records its directory and arguments, then renames the record into place.
cat >"$W_/bin/rec.sh" <<'EOF'
#!/bin/sh
out=$1; shift
{ pwd; for a in "$@"; do printf '[%s]\n' "$a"; done; } >"$out.tmp"
mv "$out.tmp" "$out"
EOF
chmod +x "$W_/bin/rec.sh"
cp "$W_/bin/rec.sh" "$W_/bin/tovra-e2e-rec"

slot1="$W_/bin/rec.sh \"$W_/out/first\" 'two words' \"$W_/docs/letter one.txt\""
slot3="tovra-e2e-rec $W_/out/third"
slot4="$W_/missing/rec.sh $W_/out/fourth"
slot5="tovra-e2e-nosuchprog $W_/out/fifth"
config() { # the 17 keys as a save writes them, then an unknown one
    printf '%s\r\n' "[Config]" "Dir=$W_/docs" "EditDir=$APP" "CheckImage=0" "BackColor1=-16" \
        "BackColor2=8421376" "ButtonsColor=-16" "Stretch=0" "Font1=MS Serif" "ColFont1=0" \
        "Pos1=0" "Pos2=0" "BackImage=$APP/nuvole.bmp" "OnTop=0" "Small=1" "Min=0" \
        "Uppercase=1" "Resize=0" "Extra=kept" ""
    printf '%s\r\n' "[Hand Written]" "a=b" ""
}
{
    config
    printf '%s\r\n' "[Config.Prog]" "1=$slot1" "3=$slot3" "4=$slot4" "5=$slot5" "" \
        "[Config.Caption]" "1=Recorder" "3=On path" "4=Missing" "5=Nowhere" "" \
        "[Config.File]" "x=gone" ""
} >"$APP/tovra.ini"
PATH="$W_/bin:$PATH" start_tovra

step "the bar appears; the show/hide button makes it full"
wait_until 20 find_bar || fail "no window titled Tovra, 120 wide"
cfg_hidden || fail "the configuration window opened although the folder is set"
[ "$(bar_height)" -eq "$SMALL" ] || fail "bar starts $(bar_height) high, not $SMALL"
click "$BAR" 13 15
wait_height "$FULL" || fail "toggle gave $(bar_height)"
sleep 0.5
screenshot "$shots/launch-before.png"
import -window "$BAR" "$shots/launch-bar.png"

step "a click on the first button starts the slot in its program's folder"
click "$BAR" 53 66
wait_until 10 test -e "$W_/out/first" || fail "the slot's program did not run"
expected=$(printf '%s\n' "$W_/bin" "[two words]" "[$W_/docs/letter one.txt]")
[ "$(cat "$W_/out/first")" = "$expected" ] || fail "recorded: $(cat "$W_/out/first")"
wait_height "$LAUNCH_SMALL" || fail "after the launch the bar is $(bar_height) high, not $LAUNCH_SMALL"
[ -z "$(error_boxes)" ] || fail "an error box is open"

step "a bare name on PATH starts in the folder the first launch left"
click "$BAR" 13 15
wait_height "$FULL" || fail "toggle gave $(bar_height)"
click "$BAR" 53 102
wait_until 10 test -e "$W_/out/third" || fail "the program on PATH did not run"
[ "$(cat "$W_/out/third")" = "$W_/bin" ] || fail "recorded: $(cat "$W_/out/third")"
# The bar reaps each started program as it ends: no zombie stays behind.
children() { awk -v p="$TOVRA_PID" '$4 == p {print $1, $2, $3}' /proc/[0-9]*/stat 2>/dev/null || true; }
no_children() { [ -z "$(children)" ]; }
wait_until 10 no_children || fail "tovra keeps child processes: $(children)"

step "a program in a folder that does not exist: an error box, nothing started"
click "$BAR" 13 15
wait_height "$FULL" || fail "toggle gave $(bar_height)"
click "$BAR" 53 120
wait_until 10 box_open || fail "no error box for the missing folder"
sleep 0.5
screenshot "$shots/launch-missing-folder.png"
# The after-launch options are not applied: the bar stays full.
[ "$(bar_height)" -eq "$FULL" ] || fail "after the failed launch the bar is $(bar_height) high"
close_box
[ ! -e "$W_/out/fourth" ] || fail "something started"

step "a program that is nowhere: an error box, the bar stays full"
click "$BAR" 53 138
wait_until 10 box_open || fail "no error box for the missing program"
sleep 0.5
screenshot "$shots/launch-missing-program.png"
# The box's message goes to standard error too, where it can be read.
grep -qxF 'tovra: Cannot start "tovra-e2e-nosuchprog": no such program' "$E2E_WORK/tovra.log" \
    || fail "not the expected message: $(cat "$E2E_WORK/tovra.log")"
# With "Small Bar On Use" set, a start would have made it $LAUNCH_SMALL high.
[ "$(bar_height)" -eq "$FULL" ] || fail "after the failed start the bar is $(bar_height) high"
close_box

step "a slot typed into the configuration window, then Close"
click "$BAR" 36 15
wait_until 10 cfg_visible || fail "no configuration window"
xdotool windowactivate --sync "$CFG"
sleep 0.5
# Page "Section 1" (the bar's section): slot 2 is the left column's second
# group at 8,72; its caption field at 8,32 and program field at 92,32 in it,
# the page 60 pixels below the window's top.
click "$CFG" 52 175
xdotool type --delay 5 "Typed in"
click "$CFG" 136 175
xdotool type --delay 5 "/bin/true"
sleep 0.3
screenshot "$shots/launch-config.png"
click "$CFG" 80 444
wait_until 10 cfg_hidden || fail "Close left the configuration window open"

step "the exit button ends the program with code 0 and saves"
click "$BAR" 105 15
wait_exit 20 || fail "tovra still runs after the exit button"
[ "$TOVRA_RC" -eq 0 ] || fail "tovra ended with code $TOVRA_RC"
{
    config
    printf '%s\r\n' "[Config.Prog]" "1=$slot1" "2=/bin/true" "3=$slot3" "4=$slot4" "5=$slot5" "" \
        "[Config.Caption]" "1=Recorder" "2=Typed in" "3=On path" "4=Missing" "5=Nowhere" ""
} >"$E2E_WORK/expected.ini"
cmp -s "$E2E_WORK/expected.ini" "$APP/tovra.ini" \
    || fail "settings file differs: $(diff <(tr -d '\r' <"$E2E_WORK/expected.ini") <(tr -d '\r' <"$APP/tovra.ini"))"
echo "PASS"
