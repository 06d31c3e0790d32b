#!/usr/bin/env bash
# Find by typing and the launch feedback of plain commands, on a real
# desktop. With section 1 shown, typing "ter" on the active bar finds the
# slot captioned "Terminal" in section 7 and Enter starts it; Esc after a
# search shows section 1 again (its key 1 starts its own first slot). Every
# plain command's launch is announced to the desktop by startup notification
# ("new:", its id in the program's DESKTOP_STARTUP_ID) and ended ("remove:")
# when the program ends, when its window appears, or after the time out.
#   find.sh PROGRAM_FOLDER STARTUP_LISTENER
source "$(dirname "$0")/lib.sh"
e2e_init
LISTENER=$2
LOG=$E2E_WORK/startup.log

start_x
"$LISTENER" "$LOG" &
E2E_PIDS+=($!)
wait_until 10 test -e "$LOG" || fail "no startup-notification listener"
copy_program "$1"
W_=$E2E_WORK
mkdir -p "$W_/bin" "$W_/out"
printf '%s\n' '#!/bin/sh' "printf '%s\\n' \"\$DESKTOP_STARTUP_ID\" >\"$W_/out/id.tmp\"" \
    "mv \"$W_/out/id.tmp\" \"$W_/out/id\"" >"$W_/bin/id.sh"
chmod +x "$W_/bin/id.sh"
{
    printf '%s\r\n' "[Config]" "EditDir=$APP" "CheckImage=0" "BackColor1=-16" "BackColor2=8421376" \
        "ButtonsColor=-16" "Font1=MS Serif" "ColFont1=0" "Pos1=0" "Pos2=0" "Small=0" "Min=0" \
        "Uppercase=0" "Resize=0" ""
    printf '%s\r\n' "[Config.Prog]" "1=touch $W_/out/one" "2=$W_/bin/id.sh" "3=sleep 1" \
        "4=xmessage -timeout 60 -title tovra-e2e-message started" "5=sleep 60" \
        "61=touch $W_/out/terminal" "62=touch $W_/out/other" "" \
        "[Config.Caption]" "1=One" "2=Id" "3=Nap" "4=Message" "5=Long Nap" "61=Terminal" "62=Other" ""
} >"$APP/tovra.ini"
start_tovra

step "the bar appears, section 1 shown"
wait_until 20 find_bar || fail "no window titled Tovra, 120 wide"
xdotool windowactivate --sync "$BAR"

step "typing ter, then Enter, starts the slot captioned Terminal in section 7"
xdotool type --delay 100 ter
xdotool key Return
wait_until 10 test -e "$W_/out/terminal" || fail "Enter after ter started nothing: $(cat "$E2E_WORK/tovra.log")"
[ ! -e "$W_/out/one" ] && [ ! -e "$W_/out/other" ] || fail "another slot started"
[ -z "$(error_boxes)" ] || fail "an error box is open"

step "Esc after a search shows section 1 again"
# Enter left the bar on section 7: the key 1 starts its first slot.
rm "$W_/out/terminal"
xdotool windowactivate --sync "$BAR"
xdotool key 1
wait_until 10 test -e "$W_/out/terminal" || fail "the key 1 on section 7 started nothing"
rm "$W_/out/terminal"
xdotool key Page_Up Page_Up Page_Up Page_Up Page_Up Page_Up
# Section 1 is shown; a search goes to section 7 and Esc comes back.
xdotool type --delay 100 ter
xdotool key Escape 1
wait_until 10 test -e "$W_/out/one" || fail "the key 1 after Esc started nothing"
[ ! -e "$W_/out/terminal" ] || fail "Esc left section 7 shown"

# launch_id NAME: the id of the last launch announced with NAME.
launch_id() { grep -o "^new: ID=\"[^\"]*\" NAME=\"$1\"" "$LOG" | tail -1 | sed 's/^new: ID="\([^"]*\)".*/\1/'; }
removed() { grep -qxF "remove: ID=\"$1\"" "$LOG"; }
# Checks for wait_until, which runs its command again at each try (an
# argument's "$(...)" would be taken once, before the first).
announced() { [ -n "$(launch_id "$1")" ]; }
message_shown() { [ -n "$(visible_windows tovra-e2e-message)" ]; }
announced_times() { [ "$(grep -c "^new: ID=.* NAME=\"$1\"" "$LOG")" -eq "$2" ]; }

step "the launches of plain commands were announced and ended"
id=$(launch_id touch)
[ -n "$id" ] || fail "no launch of touch announced: $(cat "$LOG")"
grep -qF "new: ID=\"$id\" NAME=\"touch\" SCREEN=0 BIN=\"touch\"" "$LOG" || fail "announced: $(cat "$LOG")"
wait_until 10 removed "$id" || fail "the launch of touch (ended at once) was not ended: $(cat "$LOG")"
[ "$(grep -c '^new: ID=.* NAME="touch"' "$LOG")" -eq 3 ] || fail "three launches of touch: $(cat "$LOG")"

step "the program gets the launch's id in DESKTOP_STARTUP_ID"
xdotool windowactivate --sync "$BAR"
xdotool key 2
wait_until 10 test -e "$W_/out/id" || fail "the key 2 started nothing"
id=$(cat "$W_/out/id")
[ -n "$id" ] && [ "$id" = "$(launch_id id.sh)" ] || fail "the program got \"$id\": $(cat "$LOG")"
wait_until 10 removed "$id" || fail "launch $id not ended"

step "a program that never maps a window: ended when it ends"
xdotool key 3
wait_until 10 announced sleep || fail "sleep 1 not announced: $(cat "$LOG")"
id=$(launch_id sleep)
# Well before the 15 s time out.
wait_until 10 removed "$id" || fail "launch $id of sleep 1 not ended: $(cat "$LOG")"

step "a program that maps a window: ended when its window appears"
xdotool key 4
wait_until 10 announced xmessage || fail "xmessage not announced: $(cat "$LOG")"
id=$(launch_id xmessage)
wait_until 10 message_shown || fail "no xmessage window"
wait_until 10 removed "$id" || fail "launch $id not ended by its window: $(cat "$LOG")"
[ -n "$(visible_windows tovra-e2e-message)" ] || fail "xmessage ended before its launch was checked"

step "a program that neither maps a window nor ends: ended by the time out"
xdotool windowactivate --sync "$BAR"
begun=$SECONDS
xdotool key 5
wait_until 10 announced_times sleep 2 || fail "sleep 60 not announced"
id=$(launch_id sleep)
wait_until 30 removed "$id" || fail "launch $id of sleep 60 never ended: $(cat "$LOG")"
[ $((SECONDS - begun)) -ge 14 ] || fail "launch $id ended after $((SECONDS - begun)) s, before the time out"
[ "$(grep -c "^remove: ID=\"$id\"\$" "$LOG")" -eq 1 ] || fail "launch $id ended twice"
[ -z "$(error_boxes)" ] || fail "an error box is open"
echo "PASS"
