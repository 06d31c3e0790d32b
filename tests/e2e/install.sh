#!/usr/bin/env bash
# The installed program, started as a desktop starts it: through its
# desktop entry (the entry's Exec in the entry's Path) from another folder.
# It maps with no error box, its help shows the installed help file, and
# its settings are saved beside the installed program. Then the program
# folder is made read-only, as a system-wide install is for a user: the bar
# still runs, takes the program folder's settings as the defaults of the
# user's first start, and saves them as the user's in ~/.config/tovra/,
# where the installed section names are copied, leaving the program folder
# as it was.
#   install.sh PREFIX   (a prefix that cmake --install has just filled)
source "$(dirname "$0")/lib.sh"
e2e_init
prefix=$(cd "$1" && pwd)
folder="$prefix/lib/tovra"
entry="$prefix/share/applications/tovra.desktop"

step "the installed files"
for f in tovra Show.bmp Hide.bmp nuvole.bmp Items.txt HELP.HLP; do
    [ -f "$folder/$f" ] || fail "no $folder/$f"
done
[ -x "$prefix/bin/tovra" ] || fail "no starter $prefix/bin/tovra"
for size in 16 22 24 32 48 64 128 256; do
    f="$prefix/share/icons/hicolor/${size}x${size}/apps/tovra.png"
    [ "$(identify -format '%wx%h' "$f")" = "${size}x${size}" ] || fail "no ${size}x${size} icon: $f"
done
[ -f "$prefix/share/icons/hicolor/scalable/apps/tovra.svg" ] || fail "no scalable icon"
desktop-file-validate "$entry" || fail "desktop-file-validate refuses $entry"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
path_line=$(sed -n 's/^Path=//p' "$entry")
[ "$exec_line" = "$folder/tovra" ] || fail "Exec=$exec_line"
[ "$path_line" = "$folder" ] || fail "Path=$path_line"
grep -qxF 'Icon=tovra' "$entry" || fail "the entry names no icon tovra"

start_x
# The user has set the program folder once, as the first start asks.
printf '[Config]\r\nEditDir=%s\r\n' "$folder" >"$folder/tovra.ini"
elsewhere="$E2E_WORK/elsewhere"
mkdir "$elsewhere"

# launch_entry [COMMAND PREFIX...]: starts the desktop entry from another
# folder as the desktop does (gio honours Exec and Path); finds the bar and
# its pid.
launch_entry() {
    (cd "$elsewhere" && exec "$@" gio launch "$entry") >>"$E2E_WORK/tovra.log" 2>&1
    wait_until 20 find_bar || fail "the bar did not map: $(cat "$E2E_WORK/tovra.log")"
    TOVRA_PID=$(xdotool getwindowpid "$BAR")
    E2E_PIDS+=("$TOVRA_PID")
    [ "$(readlink /proc/"$TOVRA_PID"/cwd)" = "$folder" ] || fail "the bar runs in $(readlink /proc/"$TOVRA_PID"/cwd)"
}

answer_box() {
    local box
    box=$(error_boxes | head -1)
    geometry "$box"
    click "$box" $((W - 52)) $((H - 24)) # OK
}

help_open() { [ -n "$(visible_windows 'Tovra Help')" ]; }

help_shot() { # help_shot FILE: opens the help, takes its picture, closes it
    click "$BAR" 82 15
    local viewer
    wait_until 10 help_open || fail "the help did not open"
    viewer=$(visible_windows 'Tovra Help' | head -1)
    settled "$viewer" || fail "the help's picture keeps changing"
    import -window "$viewer" "$1"
    # Closed as a user closes it, through the window manager.
    close_window 'Tovra Help' || fail "the help did not close"
}

step "started through its desktop entry from another folder, it maps with no error box"
launch_entry
sleep 1
[ -z "$(error_boxes)" ] || fail "an error box is open: $(cat "$E2E_WORK/tovra.log")"
! grep -q '^tovra: ' "$E2E_WORK/tovra.log" || fail "errors on standard error: $(cat "$E2E_WORK/tovra.log")"

step "its help is the installed help file"
help_shot "$E2E_WORK/help.png"
mv "$folder/HELP.HLP" "$folder/HELP.HLP.away"
help_shot "$E2E_WORK/help-missing.png"
mv "$folder/HELP.HLP.away" "$folder/HELP.HLP"
# Without the installed file the viewer shows something else, so it read
# that file (the build folder's is still there).
[ "$(compare -metric AE "$E2E_WORK/help.png" "$E2E_WORK/help-missing.png" null: 2>&1 || true)" != 0 ] \
    || fail "the help looks the same without the installed help file"

step "the exit saves its settings beside the installed program"
click "$BAR" 105 15
wait_until 20 tovra_gone || fail "tovra still runs after the exit button"
tr -d '\r' <"$folder/tovra.ini" | grep -qx 'OnTop=[01]' || fail "no settings saved in $folder/tovra.ini"
tr -d '\r' <"$folder/tovra.ini" | grep -qxF "EditDir=$folder" || fail "the saved settings lost EditDir"
[ ! -e "$elsewhere/tovra.ini" ] && [ -z "$(ls "$elsewhere")" ] || fail "files written in the start folder"

step "a read-only program folder: the bar runs, its settings are the user's own"
before=$(cat "$folder/tovra.ini")
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    # Root writes anywhere: run as a user who may not write there.
    chmod 755 "$E2E_WORK" "$prefix"
    user=nobody
    as_user=(setpriv --reuid=$user --regid=nogroup --clear-groups env HOME="$E2E_WORK/elsewhere")
    chmod 777 "$elsewhere"
    touch "$E2E_WORK/tovra.log" && chmod 666 "$E2E_WORK/tovra.log"
else
    user=$(id -un)
    as_user=(env HOME="$E2E_WORK/elsewhere")
fi
own="$elsewhere/.config/tovra"
chmod a-w "$folder"
trap 'rc=$?; set +e; chmod u+w "$folder"; (exit $rc); e2e_cleanup' EXIT
launch_entry "${as_user[@]}" env -u XDG_CONFIG_HOME
[ -z "$(error_boxes)" ] || fail "an error box at start in a read-only folder: $(cat "$E2E_WORK/tovra.log")"
cmp -s "$own/Items.txt" "$folder/Items.txt" || fail "the section names were not copied into $own"
[ "$(stat -c %a "$own")" = 700 ] || fail "$own has mode $(stat -c %a "$own")"
# The program folder's settings are the defaults of the user's first
# start: they name the folder, so no configuration window comes up, and the
# end of the run saves them as the user's own.
settled "$BAR"
! cfg_visible || fail "a configuration window, though the shared settings name the folder"
kill -TERM "$TOVRA_PID"
wait_until 20 tovra_gone || fail "tovra still runs after SIGTERM"
tr -d '\r' <"$own/tovra.ini" 2>/dev/null | grep -qxF "EditDir=$folder" ||
    fail "the shared settings were not saved as the user's own in $own: $(cat "$E2E_WORK/tovra.log")"
[ "$(stat -c %U "$own/tovra.ini")" = "$user" ] ||
    fail "$own/tovra.ini belongs to $(stat -c %U "$own/tovra.ini")"
[ -z "$(error_boxes)" ] || fail "an error box for the save: $(cat "$E2E_WORK/tovra.log")"
[ "$(cat "$folder/tovra.ini")" = "$before" ] || fail "the program folder's settings file changed"
[ -z "$(find "$folder" -name '.*tmp')" ] || fail "a temporary file was left"
echo "PASS"
