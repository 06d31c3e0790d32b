#!/usr/bin/env bash
# Saves where other users may write the program folder. Another user
# (nobody) who may write the folder, shared by a group (2775) or sticky
# (1777), puts a symbolic link to a file of the user's at the settings
# file's name while the bar runs: the user's next save refuses that link
# with an error box that names it, and the file it leads to keeps its lines;
# so does the save at exit. The user's own link to the user's own file (a
# settings file kept in a dotfiles folder) is written through and stays a
# link. Runs as root, which can act as nobody.
#   foreign_links.sh PROGRAM_FOLDER
source "$(dirname "$0")/lib.sh"
e2e_init
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: only root can act as another user here"
    exit 77
fi

start_x
copy_program "$1"
# Other users may reach the program folder, not the user's own folder.
chmod 711 "$E2E_WORK"
mkdir -m 700 "$E2E_WORK/home" "$E2E_WORK/home/dotfiles"
notes=$E2E_WORK/home/notes.txt
printf 'my notes\nline two\n' >"$notes"
as_other() { runuser -u nobody -- "$@"; }

settings() {
    printf '%s\n' "[Config]" "EditDir=$APP" "CheckImage=0" "Pos1=0" "Pos2=0" "Small=0" "Min=0" "Resize=0" "" \
        "[Config.Prog]" "1=/bin/true" "" "[Config.Caption]" "1=Mine" ""
}
refused() {
    grep -qxF "tovra: Cannot save the settings file $APP/tovra.ini: $APP/tovra.ini is a symbolic link that another user owns: it is not followed, and nothing is written (Permission denied)" \
        "$E2E_WORK/tovra.log"
}
notes_kept() {
    [ "$(cat "$notes")" = "$(printf 'my notes\nline two')" ] || fail "the user's file was written: $(cat "$notes")"
}
# save_in_window: Save in the configuration window, opened from the bar.
save_in_window() {
    cfg_visible || click "$BAR" 36 15
    wait_until 10 cfg_visible || fail "no configuration window"
    xdotool windowactivate --sync "$CFG"
    sleep 0.3
    click "$CFG" 279 444 # Save
}
# exit_bar: the exit button; a save at exit that fails may show its box.
exit_bar() {
    click "$BAR" 105 15
    wait_until 20 gone_or_box || fail "tovra neither ended nor showed an error"
    if ! tovra_gone; then
        close_box
    fi
    wait_exit 20 || fail "tovra still runs after the exit button"
}
gone_or_box() { tovra_gone || box_open; }
# save_refused: a Save in the window is refused in an error box naming the
# link, the other user's file keeps its lines and the link stays.
save_refused() {
    save_in_window
    wait_until 10 box_open || fail "no error box for the refused save"
    wait_until 10 refused || fail "not the expected message: $(cat "$E2E_WORK/tovra.log")"
    close_box
    notes_kept
    [ -L "$APP/tovra.ini" ] || fail "the link was replaced"
}

step "a folder shared by a group: another user's link in place of the settings file is refused"
chgrp nogroup "$APP"
chmod 2775 "$APP"
settings >"$APP/tovra.ini"
start_tovra
wait_until 20 find_bar || fail "no window titled Tovra, 120 wide"
as_other sh -c 'rm -f "$1" && ln -s "$2" "$1"' sh "$APP/tovra.ini" "$notes"
[ "$(stat -c %U "$APP/tovra.ini")" = nobody ] || fail "the link is not nobody's"
save_refused
[ -z "$(find "$APP" -name '.tovra.ini.*')" ] || fail "a temporary was left: $(ls -a "$APP")"

step "the save at exit refuses it too"
exit_bar
notes_kept

step "the user's own link to the user's own file in a dotfiles folder is written through"
rm "$APP/tovra.ini"
settings >"$E2E_WORK/home/dotfiles/tovra.ini"
ln -s ../home/dotfiles/tovra.ini "$APP/tovra.ini"
: >"$E2E_WORK/tovra.log"
start_tovra
wait_until 20 find_bar || fail "no window titled Tovra, 120 wide"
save_in_window
# Written by the store, the lines end with CR LF.
written() { grep -q $'^\\[Config\\]\r$' "$E2E_WORK/home/dotfiles/tovra.ini"; }
wait_until 10 written || fail "not written through: $(cat -A "$E2E_WORK/home/dotfiles/tovra.ini")"
grep -qF $'1=Mine\r' "$E2E_WORK/home/dotfiles/tovra.ini" || fail "the slots were not saved"
[ -L "$APP/tovra.ini" ] || fail "the link was replaced"
no_boxes || fail "an error box is open"
exit_bar
[ "$TOVRA_RC" -eq 0 ] || fail "tovra ended with code $TOVRA_RC"

step "a sticky folder: another user's link made after a first start is refused"
rm "$APP/tovra.ini"
chmod 1777 "$APP"
: >"$E2E_WORK/tovra.log"
start_tovra
wait_until 20 find_bar || fail "no window titled Tovra, 120 wide"
as_other ln -s "$notes" "$APP/tovra.ini"
save_refused
exit_bar
notes_kept
echo "PASS"
