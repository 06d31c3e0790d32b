#!/usr/bin/env bash
# The command line, the shared install's defaults and Qt's translations, on
# the real program. --help, --version and --settings answer without a
# display and write nothing; an unknown option is one line and code 2 and
# starts no bar, also with a display; Qt's own options still start the bar.
# On a program folder the user may not write (as user nobody when run as
# root) the first start takes the program folder's tovra.ini as defaults
# and saves into the user's own file, leaving the shared one alone; without
# section names of the user's or the program folder's, the current folder's
# are read, and a rename writes the user's own. Under a
# German locale the file dialog of "Browse" speaks German: its delete
# question comes up titled "Löschen" (photographed, german-file-dialog.png
# in the work folder, kept).
#   cli.sh PROGRAM_FOLDER
source "$(dirname "$0")/lib.sh"
e2e_init
copy_program "$1"
chmod 755 "$E2E_WORK"

# tree FOLDER: every name under FOLDER with its kind, mode and size.
tree() { find "$1" -printf '%P %y %m %s\n' | sort; }

step "the options answer without a display, and write nothing"
home="$E2E_WORK/home"
mkdir -m 700 "$home" "$E2E_WORK/run"
before=$(tree "$APP")
# run_cli ARGS...: runs the program with ARGS and no display; RC, OUT, ERR.
run_cli() {
    RC=0
    (cd "$APP" && env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_CONFIG_HOME HOME="$home" \
        XDG_RUNTIME_DIR="$E2E_WORK/run" ./tovra "$@") >"$E2E_WORK/out" 2>"$E2E_WORK/err" || RC=$?
    OUT=$(cat "$E2E_WORK/out")
    ERR=$(cat "$E2E_WORK/err")
}
run_cli --version
[ "$RC" -eq 0 ] && [[ "$OUT" =~ ^tovra\ [0-9]+(\.[0-9]+)+$ ]] && [ -z "$ERR" ] \
    || fail "--version: code $RC, \"$OUT\", \"$ERR\""
run_cli --settings
[ "$RC" -eq 0 ] && [ "$OUT" = "$APP/tovra.ini" ] || fail "--settings: code $RC, \"$OUT\", \"$ERR\""
for h in --help -h; do
    run_cli "$h"
    [ "$RC" -eq 0 ] || fail "$h ended with code $RC: $ERR"
    grep -q -- '--settings' <<<"$OUT" && grep -qF "The settings file here: $APP/tovra.ini" <<<"$OUT" \
        || fail "$h does not list the options and the settings file: $OUT"
done
run_cli --foo
[ "$RC" -eq 2 ] && [ -z "$OUT" ] && [ "$ERR" = "tovra: unknown option --foo (try tovra --help)" ] \
    || fail "--foo: code $RC, \"$OUT\", \"$ERR\""
[ "$(tree "$APP")" = "$before" ] || fail "a file was made in the program folder: $(tree "$APP")"
made=$(find "$home" "$E2E_WORK/run" -mindepth 1)
[ -z "$made" ] || fail "a file was made: $made"

step "an unknown option starts no bar with a display either"
start_x
rc=0
(cd "$APP" && exec ./tovra --foo) >"$E2E_WORK/tovra.log" 2>&1 || rc=$?
[ "$rc" -eq 2 ] || fail "--foo ended with code $rc: $(cat "$E2E_WORK/tovra.log")"
[ -z "$(visible_windows Tovra)" ] || fail "a window is shown"
[ "$(tree "$APP")" = "$before" ] || fail "a file was made in the program folder: $(tree "$APP")"

step "Qt's own options start the bar"
printf '[Config]\r\nEditDir=%s\r\nResize=0\r\n' "$APP" >"$APP/tovra.ini"
(cd "$APP" && exec ./tovra -style fusion -reverse) >"$E2E_WORK/tovra.log" 2>&1 &
TOVRA_PID=$!
E2E_PIDS+=("$TOVRA_PID")
wait_until 20 find_bar || fail "no bar with -style fusion -reverse"
kill -TERM "$TOVRA_PID"
wait_exit 20 || fail "the bar still runs after SIGTERM"
[ "$TOVRA_RC" -eq 0 ] || fail "SIGTERM ended the bar with code $TOVRA_RC"

step "the file dialog speaks the user's language"
docs="$E2E_WORK/docs"
mkdir "$docs"
printf 'keep me\n' >"$docs/victim.sh"
chmod 755 "$docs/victim.sh"
# Slot 1 names the file, so "Browse" opens the dialog in its folder with it chosen.
printf '[Config]\r\nEditDir=%s\r\nResize=0\r\n\r\n[Config.Prog]\r\n1=%s\r\n\r\n' "$APP" "$docs/victim.sh" >"$APP/tovra.ini"
(cd "$APP" && LANG=de_DE.UTF-8 LANGUAGE=de exec ./tovra) >"$E2E_WORK/tovra.log" 2>&1 &
TOVRA_PID=$!
E2E_PIDS+=("$TOVRA_PID")
wait_until 20 find_bar || fail "no bar"
xdotool windowactivate --sync "$BAR" 2>/dev/null || true
click "$BAR" 36 15 # Set Bar
wait_until 10 cfg_visible || fail "no configuration window"
# It opens on the page of the bar's section, "Section 1".
click "$CFG" 204 110 # Browse of slot 1
shown() { [ -n "$(visible_windows "$1")" ]; }
# titled TITLE: a shown window is titled TITLE exactly, compared as bytes
# (the pattern of visible_windows may not take a UTF-8 name).
titled() {
    local w
    for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do
        [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$1" ] && return 0
    done
    return 1
}
wait_until 10 shown Open || fail "no file dialog"
# Delete on the chosen file asks first, in a box that Qt titles: the
# question's title is Qt's own text, in the user's language. Shift+Tab
# moves from the file name to the list.
dlg=$(visible_windows Open | head -1)
xdotool windowactivate --sync "$dlg" 2>/dev/null || true
settled "$dlg"
xdotool key --clearmodifiers shift+Tab Delete
wait_until 10 titled Löschen || fail "no question titled \"Löschen\": $(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | tr '\n' '|')"
settled root
screenshot "$E2E_WORK/german-file-dialog.png"
E2E_KEEP=1
echo "the German file dialog: $E2E_WORK/german-file-dialog.png"
xdotool key --clearmodifiers Escape # Nein
wait_until 10 eval '! titled Löschen' || fail "the question stays"
[ -f "$docs/victim.sh" ] || fail "the file was deleted"
xdotool windowactivate --sync "$dlg" 2>/dev/null || true
xdotool key --clearmodifiers Escape
wait_until 10 eval '! shown Open' || fail "the file dialog stays"
kill -TERM "$TOVRA_PID"
wait_exit 20 || fail "the bar still runs after SIGTERM"

step "a shared install's first start takes the program folder's settings as defaults"
shared="$E2E_WORK/Shared"
cp -a "$APP" "$shared"
rm -f "$shared/tovra.ini" "$shared/tovra.ini.lock"
printf '[Config]\r\nEditDir=%s\r\nResize=0\r\nOnTop=1\r\nBackColor2=255\r\n\r\n[Config.Caption]\r\n1=Admin\r\n\r\n' "$shared" \
    >"$shared/tovra.ini"
cp -p "$shared/tovra.ini" "$E2E_WORK/shared.ini"
user_home="$E2E_WORK/user-home"
mkdir -m 700 "$user_home" "$E2E_WORK/user-run"
if [ "$(id -u)" -eq 0 ]; then
    # Root may write everywhere: the start is made as user nobody.
    chown nobody "$user_home" "$E2E_WORK/user-run"
    chmod -R go-w "$shared"
    AS=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
else
    chmod -R a-w "$shared"
    AS=()
fi
# The folder is made writable again for the clean-up, which ends with the
# script's exit code.
trap 'cli_rc=$?; set +e; chmod -R u+w "$shared" 2>/dev/null; (exit "$cli_rc"); e2e_cleanup' EXIT
user_env=(env -u XDG_CONFIG_HOME HOME="$user_home" XDG_RUNTIME_DIR="$E2E_WORK/user-run")
own="$user_home/.config/tovra/tovra.ini"
printed=$(cd "$shared" && "${AS[@]}" "${user_env[@]}" ./tovra --settings)
[ "$printed" = "$own" ] || fail "--settings printed \"$printed\", not $own"
[ ! -e "$user_home/.config" ] || fail "--settings made the config folder"
(cd "$shared" && exec "${AS[@]}" "${user_env[@]}" ./tovra) >"$E2E_WORK/tovra.log" 2>&1 &
TOVRA_PID=$!
E2E_PIDS+=("$TOVRA_PID")
wait_until 20 find_bar || fail "no bar on the shared install"
xprop -id "$BAR" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "the shared OnTop=1 was not taken"
[ ! -e "$own" ] || fail "the user's settings file was made before a save"
kill -TERM "$TOVRA_PID"
wait_exit 20 || fail "the bar still runs after SIGTERM"
[ "$TOVRA_RC" -eq 0 ] || fail "SIGTERM ended the bar with code $TOVRA_RC: $(cat "$E2E_WORK/tovra.log")"
tr -d '\r' <"$own" | grep -qxF '1=Admin' || fail "the user's file lacks the shared caption: $(cat "$own")"
tr -d '\r' <"$own" | grep -qx 'OnTop=1' || fail "the user's file lacks the shared OnTop=1: $(cat "$own")"
# The shared colours are the user's look, not those of "Default".
tr -d '\r' <"$own" | grep -qx 'BackColor2=255' || fail "the user's file lost the shared BackColor2=255: $(cat "$own")"
cmp -s "$shared/tovra.ini" "$E2E_WORK/shared.ini" || fail "the shared settings file was changed"
[ "$(stat -c %Y "$shared/tovra.ini")" = "$(stat -c %Y "$E2E_WORK/shared.ini")" ] || fail "the shared settings file was rewritten"
[ ! -e "$shared/tovra.ini.lock" ] || fail "a lock was made in the program folder"
tr -d '\r' <"$user_home/.config/tovra/Items.txt" | cmp -s - <(tr -d '\r' <"$shared/Items.txt") \
    || fail "the user has no copy of the installed section names"

step "without section names of the user's or the program folder's, the current folder's are read"
rm "$user_home/.config/tovra/Items.txt"
chmod u+w "$shared"
mv "$shared/Items.txt" "$E2E_WORK/Items.away"
chmod a-w "$shared"
here="$E2E_WORK/here"
mkdir "$here"
printf '%s\r\n' "1) HERE" "2) HERE" "3) HERE" "4) HERE" "5) HERE" "6) HERE" "7) HERE" "8) HERE" "9) HERE" "10) HERE" \
    >"$here/Items.txt"
(cd "$here" && exec "${AS[@]}" "${user_env[@]}" "$shared/tovra") >"$E2E_WORK/tovra.log" 2>&1 &
TOVRA_PID=$!
E2E_PIDS+=("$TOVRA_PID")
# A section names file that cannot be read is reported while the bar is
# made, before it shows.
wait_until 20 eval 'find_bar || box_open' || fail "no bar"
no_boxes || fail "an error was shown: $(cat "$E2E_WORK/tovra.log")"
cp "$here/Items.txt" "$E2E_WORK/here.txt"

step "a rename writes the user's own section names, not the current folder's"
xdotool windowactivate --sync "$BAR" 2>/dev/null || true
click "$BAR" 36 15 # Set Bar
wait_until 10 cfg_visible || fail "no configuration window"
xdotool windowactivate --sync "$CFG" 2>/dev/null || true
sleep 0.5
click "$CFG" 69 50 # the "Main" tab
sleep 0.3
rename_third_section "new name"
own_items="$user_home/.config/tovra/Items.txt"
wait_until 10 eval 'tr -d "\r" <"$own_items" 2>/dev/null | grep -qx "3) NEW NAME"' \
    || fail "the user's Items.txt holds: $(cat -A "$own_items" 2>&1)"
tr -d '\r' <"$own_items" | grep -qx "10) HERE" || fail "the user's Items.txt lost the other names: $(cat -A "$own_items")"
cmp -s "$here/Items.txt" "$E2E_WORK/here.txt" || fail "the current folder's Items.txt was written"
no_boxes || fail "an error was shown: $(cat "$E2E_WORK/tovra.log")"
kill -TERM "$TOVRA_PID"
wait_exit 20 || fail "the bar still runs after SIGTERM"
# Every error shown is on standard error too.
! grep -q 'Items.txt' "$E2E_WORK/tovra.log" || fail "the section names were not read: $(cat "$E2E_WORK/tovra.log")"
echo "PASS"
