#!/usr/bin/env bash
# Desktop entries, keys and drops on a real desktop. A bar button whose slot
# is a desktop entry written here starts the program the entry describes, in
# the entry's Path and with its Exec's words, and announces the launch to the
# desktop (startup notification) with the id the program gets; the key 1 launches the first
# button; Enter launches the button that has the focus, which shows its
# focus mark. A file dragged from another program (a drag source of the
# test's own, offering a file URL by XDND) onto an empty button fills that
# slot and saves it, one whose name holds line ends is refused there and on
# a slot's "Edit Program" field with a message, nothing stored; dragged onto
# a filled button it opens with the slot's program; a remote URL is refused. A bar button dragged onto another swaps
# the two slots.
#   drop_and_keys.sh PROGRAM_FOLDER DRAG_SOURCE STARTUP_LISTENER [SCREENSHOT_FOLDER]
source "$(dirname "$0")/lib.sh"
e2e_init
DRAG_SOURCE=$2
LISTENER=$3
shots=${4:-$E2E_WORK}
mkdir -p "$shots"
[ -n "${4:-}" ] && E2E_KEEP=1

FULL=242

start_x
"$LISTENER" "$E2E_WORK/startup.log" &
E2E_PIDS+=($!)
wait_until 10 test -e "$E2E_WORK/startup.log" || fail "no startup-notification listener"
copy_program "$1"
W_=$E2E_WORK
mkdir -p "$W_/bin" "$W_/out" "$W_/docs" "$W_/work" "$W_/apps"
: >"$W_/docs/My Notes.txt"
cat >"$W_/bin/rec.sh" <<'EOS'
#!/bin/sh
out=$1; shift
{ pwd; for a in "$@"; do printf '[%s]\n' "$a"; done; } >"$out.tmp"
mv "$out.tmp" "$out"
EOS
chmod +x "$W_/bin/rec.sh"
# The entry's program also keeps the launch id it was given.
printf '%s\n' '#!/bin/sh' "printf '%s\\n' \"\$DESKTOP_STARTUP_ID\" >\"$W_/out/id\"" \
    "exec \"$W_/bin/rec.sh\" \"\$@\"" >"$W_/bin/entry.sh"
chmod +x "$W_/bin/entry.sh"
printf '%s\n' "[Desktop Entry]" "Type=Application" "Name=Entry Recorder" "Icon=tovra" \
    "Exec=$W_/bin/entry.sh $W_/out/entry --name %c %F" "Path=$W_/work" "StartupNotify=true" \
    >"$W_/apps/recorder.desktop"

{
    printf '%s\r\n' "[Config]" "EditDir=$APP" "CheckImage=0" "BackColor1=-16" "BackColor2=8421376" \
        "ButtonsColor=-16" "Font1=MS Serif" "ColFont1=0" "Pos1=0" "Pos2=0" "Small=0" "Min=0" \
        "Uppercase=0" "Resize=0" ""
    printf '%s\r\n' "[Config.Prog]" "1=$W_/bin/rec.sh $W_/out/keyed" "2=$W_/apps/recorder.desktop" \
        "4=$W_/bin/rec.sh $W_/out/opened" "" \
        "[Config.Caption]" "1=Keyed" "2=Entry" "4=Opener" ""
} >"$APP/tovra.ini"
start_tovra

step "the bar appears; the show/hide button makes it full"
wait_until 20 find_bar || fail "no window titled Tovra, 120 wide"
click "$BAR" 13 15
wait_height "$FULL" || fail "toggle gave $(bar_height)"

step "a button whose slot is a desktop entry starts its program in its Path"
click "$BAR" 53 84
wait_until 10 test -e "$W_/out/entry" || fail "the entry's program did not run: $(cat "$E2E_WORK/tovra.log")"
expected=$(printf '%s\n' "$W_/work" "[--name]" "[Entry Recorder]")
[ "$(cat "$W_/out/entry")" = "$expected" ] || fail "recorded: $(cat "$W_/out/entry")"
[ -z "$(error_boxes)" ] || fail "an error box is open"
id=$(cat "$W_/out/id")
[ -n "$id" ] || fail "the entry's program got no DESKTOP_STARTUP_ID"
announced() { grep -qF "new: ID=\"$id\" NAME=\"Entry Recorder\" SCREEN=0 BIN=\"entry.sh\"" "$E2E_WORK/startup.log"; }
wait_until 10 announced || fail "launch $id not announced: $(cat "$E2E_WORK/startup.log")"
grep -qF 'ICON="tovra"' "$E2E_WORK/startup.log" || fail "no icon in: $(cat "$E2E_WORK/startup.log")"

step "the clicked button has the focus and shows it; Enter launches it again"
rm "$W_/out/entry"
xdotool windowactivate --sync "$BAR"
sleep 0.3
import -window "$BAR" "$shots/keys-focus-mark.png"
xdotool key Return
wait_until 10 test -e "$W_/out/entry" || fail "Enter did not launch the focused button"

step "the key 1 launches the first button"
xdotool windowactivate --sync "$BAR"
xdotool key 1
wait_until 10 test -e "$W_/out/keyed" || fail "the key 1 launched nothing"
[ "$(cat "$W_/out/keyed")" = "$W_/bin" ] || fail "recorded: $(cat "$W_/out/keyed")"

# drag_to URL BUTTON [WID X Y]: drags URL from a new drag source onto bar
# button BUTTON (1 to 10), or onto X,Y in window WID where given (BUTTON
# then names the drag only), with the real pointer; the source's verdict in
# VERDICT.
drag_to() {
    local log="$E2E_WORK/source-$2.log"
    "$DRAG_SOURCE" "$1" >"$log" 2>"$log.err" &
    local spid=$!
    E2E_PIDS+=("$spid")
    wait_until 20 source_shown || fail "no drag source"
    local src
    src=$(visible_windows 'Tovra drag source' | head -1)
    xdotool windowactivate --sync "$src"
    geometry "$src"
    local sx=$((X + W / 2)) sy=$((Y + H / 2))
    local tx ty
    if [ $# -ge 5 ]; then
        geometry "$3"
        tx=$((X + $4)) ty=$((Y + $5))
    else
        geometry "$BAR"
        tx=$((X + 53)) ty=$((Y + 66 + 18 * ($2 - 1)))
    fi
    xdotool mousemove "$sx" "$sy"
    sleep 0.2
    xdotool mousedown 1
    local i
    for i in 1 2 3 4 5 6 7 8 9 10; do
        xdotool mousemove $((sx + (tx - sx) * i / 10)) $((sy + (ty - sy) * i / 10))
        sleep 0.05
    done
    xdotool mousemove "$((tx + 1))" "$ty"
    sleep 0.5
    import -window root "$E2E_WORK/over.png"
    xdotool mouseup 1
    wait_until 10 test -s "$log" || fail "the drag source has no verdict"
    VERDICT=$(tail -1 "$log")
    SOURCE_PID=$spid
}
# The source serves the dropped data until the target has fetched it, which
# may be after its drag has returned: it goes only once the step is checked.
end_drag() {
    kill "$SOURCE_PID" 2>/dev/null || true
    wait_until 10 source_gone || true
}
source_shown() { [ -n "$(visible_windows 'Tovra drag source')" ]; }
source_gone() { [ -z "$(visible_windows 'Tovra drag source')" ]; }

step "a file dropped on an empty button fills the slot and saves it"
drag_to "$W_/docs/My Notes.txt" 3
mv "$E2E_WORK/over.png" "$shots/drop-highlight.png"
[ "$VERDICT" = taken ] || fail "the drop was $VERDICT"
wait_until 10 grep -qF "3='$W_/docs/My Notes.txt'" "$APP/tovra.ini" || fail "not saved: $(cat "$APP/tovra.ini")"
grep -qF "3=My Notes" "$APP/tovra.ini" || fail "no caption saved: $(cat "$APP/tovra.ini")"
[ -z "$(error_boxes)" ] || fail "an error box is open"
end_drag

step "a file whose name holds line ends, dropped on an empty button, is refused with a message"
planted=$'doc\n5=touch PWNED\nx.txt'
: >"$W_/docs/$planted"
drag_to "$W_/docs/$planted" 5
wait_until 10 box_open || fail "no error box for the name with line ends"
grep -qF "tovra: The file name \"$W_/docs/doc\\n5=touch PWNED\\nx.txt\" holds a line break" "$E2E_WORK/tovra.log" \
    || fail "not the expected message: $(cat "$E2E_WORK/tovra.log")"
close_box
! grep -qa "PWNED" "$APP/tovra.ini" || fail "the name reached the settings: $(cat "$APP/tovra.ini")"
end_drag

step "dropped on a slot's Edit Program field, it is refused with a message too"
click "$BAR" 36 15
wait_until 10 cfg_visible || fail "no configuration window"
# Page "Section 1": slot 2's program field at 136,175 of the window.
drag_to "$W_/docs/$planted" field "$CFG" 136 175
wait_until 10 box_open || fail "no error box for the name with line ends"
[ "$(grep -cF "holds a line break" "$E2E_WORK/tovra.log")" -eq 2 ] \
    || fail "not the expected messages: $(cat "$E2E_WORK/tovra.log")"
close_box
end_drag
# The field kept the slot's program: Save writes the slot as it was.
ino=$(stat -c %i "$APP/tovra.ini")
xdotool windowactivate --sync "$CFG"
click "$CFG" 279 444 # Save
saved() { [ "$(stat -c %i "$APP/tovra.ini")" != "$ino" ]; }
wait_until 10 saved || fail "Save wrote nothing"
grep -qF $'2='"$W_/apps/recorder.desktop"$'\r' "$APP/tovra.ini" || fail "slot 2 changed: $(cat "$APP/tovra.ini")"
! grep -qa "PWNED" "$APP/tovra.ini" || fail "the name reached the settings: $(cat "$APP/tovra.ini")"
click "$CFG" 80 444 # Close
wait_until 10 cfg_hidden || fail "Close left the configuration window open"

step "a file dropped on a filled button opens with its program"
drag_to "$W_/docs/My Notes.txt" 4
[ "$VERDICT" = taken ] || fail "the drop was $VERDICT"
wait_until 10 test -e "$W_/out/opened" || fail "the slot's program did not run"
expected=$(printf '%s\n' "$W_/bin" "[$W_/docs/My Notes.txt]")
[ "$(cat "$W_/out/opened")" = "$expected" ] || fail "recorded: $(cat "$W_/out/opened")"
end_drag

step "a remote URL is refused"
rm "$W_/out/opened"
drag_to "https://example.org/notes.txt" 4
[ "$VERDICT" = refused ] || fail "the remote URL was $VERDICT"
sleep 0.5
[ ! -e "$W_/out/opened" ] || fail "the remote URL started the program"
end_drag

step "a bar button dragged onto another swaps the two slots and saves"
rm "$W_/out/keyed"
geometry "$BAR"
xdotool mousemove $((X + 53)) $((Y + 66))
sleep 0.2
xdotool mousedown 1
for i in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove $((X + 53)) $((Y + 66 + 54 * i / 10))
    sleep 0.05
done
sleep 0.3
xdotool mouseup 1
swapped() { grep -qF "1=$W_/bin/rec.sh $W_/out/opened" "$APP/tovra.ini" && grep -qF "4=$W_/bin/rec.sh $W_/out/keyed" "$APP/tovra.ini"; }
wait_until 10 swapped || fail "not swapped: $(cat "$APP/tovra.ini")"
grep -qF "1=Opener" "$APP/tovra.ini" && grep -qF "4=Keyed" "$APP/tovra.ini" || fail "captions not swapped"
sleep 0.3
import -window "$BAR" "$shots/drop-swapped.png"
# The drag was no click: nothing was launched.
sleep 0.5
[ ! -e "$W_/out/keyed" ] || fail "the drag launched the dragged button"

step "the exit button ends the program with code 0"
click "$BAR" 105 15
wait_exit 20 || fail "tovra still runs after the exit button"
[ "$TOVRA_RC" -eq 0 ] || fail "tovra ended with code $TOVRA_RC"
echo "PASS"
