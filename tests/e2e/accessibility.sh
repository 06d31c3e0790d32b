#!/usr/bin/env bash
# Tovra as a screen reader meets it: on a private session bus with an
# AT-SPI bus, the real bar on a private X server, its tree walked over
# AT-SPI (accessibility.py beside this script). Every row of a table (role,
# name, description, states) is checked for the bar and the configuration
# window; then, through the reader's own actions only, a slot's caption is
# changed and saved, a slot filled, saved and started, and a section
# renamed, and the new names are read back.
#   accessibility.sh PROGRAM_FOLDER
if [ -z "${TOVRA_E2E_SESSION_BUS:-}" ]; then
    # A session bus of the test's own, ended with it.
    export TOVRA_E2E_SESSION_BUS=1
    exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
e2e_init
HELPER="$(dirname "$0")/accessibility.py"
# The system's python, for which the package installs the bindings (a python
# of the user's own, first on PATH, may lack them).
a11y() { /usr/bin/python3 "$HELPER" "$@"; }
a11y_ready() { a11y ready 2>/dev/null; }
# shows WINDOW ROLE NAME: the reader finds that node shown.
shows() { a11y has "$@" 2>/dev/null; }
# table WINDOW: checks the rows on standard input (fields split by "|").
table() { tr '|' '\t' | a11y check "$1" || fail "the tree of $1 differs from the table above"; }

start_x
step "an AT-SPI bus on the session bus"
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$E2E_WORK/atspi.log" 2>&1 &
E2E_PIDS+=($!)
wait_until 20 a11y_ready || fail "the AT-SPI bus did not come up: $(cat "$E2E_WORK/atspi.log")"

copy_program "$1"
long="ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"
printf '[Config]\r\nEditDir=%s\r\nResize=0\r\nUppercase=0\r\n' "$APP" >"$APP/tovra.ini"
printf '[Config.Caption]\r\n1=Term\r\n2=%s\r\n[Config.Prog]\r\n1=xterm -e top\r\n2=/bin/long\r\n3=/bin/true\r\n' \
    "$long" >>"$APP/tovra.ini"
for k in $(seq 10); do printf 'Section %d\r\n' "$k"; done >"$APP/Items.txt"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
start_tovra

step "the bar appears on the bus"
wait_until 30 find_bar || fail "no bar on the display"
wait_until 30 shows Tovra "push button" Term || { a11y dump Tovra >&2; fail "the bar is not on the AT-SPI bus"; }
# The idle pass puts "?" on a slot without a caption.
wait_until 10 shows Tovra "push button" "?" || { a11y dump Tovra >&2; fail "no button named ?"; }

step "the bar's table"
table Tovra <<'ROWS'
push button|Term|xterm -e top|enabled|1
push button|?|/bin/true|enabled|1
push button|Empty|Empty: set it in Set Bar|-enabled|7
push button|Show Bar|*|enabled|1
push button|Set Bar|*|enabled|1
push button|Information...|*|enabled|1
push button|Help|*|enabled|1
push button|Exit|*|enabled|1
push button|Previous section||enabled|1
push button|Next section||enabled|1
combo box|Section 1|*|enabled|1
ROWS
# The long caption is named as the face cuts it, its command line beside.
cut=$(a11y dump Tovra | awk -F'\t' '$3 == "/bin/long" { print $2 }')
case "$cut" in
"${long:0:3}"*…) ;;
*) fail "the long caption is named \"$cut\", not cut as drawn" ;;
esac

step "the configuration window, opened by the reader's press of Set Bar"
a11y press Tovra "push button" "Set Bar" || fail "Set Bar has no press action"
wait_until 20 shows Configura "page tab" Main || fail "no configuration window on the bus"
table Configura <<'ROWS'
page tab list|||enabled|1
page tab|Main||-selected|1
page tab|Section 1||selected|1
page tab|Section 10||-selected|1
panel|Section 1|*||1
panel|Button 1|*||1
text|Button 1, Edit Caption||enabled editable|1
text|Button 1, Edit Program||enabled editable|1
text|Button 10, Edit Program||enabled editable|1
push button|Button 2, Browse||enabled|1
label|Edit Caption|*||10
push button|Save||enabled|1
push button|Save and close||enabled|1
ROWS

step "the Main page, turned to by the reader's press of its tab"
a11y press Configura "page tab" Main || fail "the Main tab has no press action"
wait_until 10 shows Configura "check box" Uppercase || fail "the Main page did not show"
table Configura <<'ROWS'
page tab|Main||selected|1
page tab|Section 1||-selected|1
text|Background, Title BackColor||-enabled|1
check box|Uppercase||enabled -checked|1
check box|Authomatic Resize||enabled -checked|1
check box|Stay On Top||enabled -checked|1
combo box|Section 1|Sections Names, Select a section|enabled|1
text|Sections Names, Type a new name||enabled editable|1
push button|Change||enabled|1
text|Change Tovra Directory||enabled editable|1
push button|Change Tovra Directory, Choose folder||enabled|1
ROWS

step "a caption typed by the reader and saved names the bar's button"
a11y press Configura "page tab" "Section 1" || fail "the Section 1 tab has no press action"
wait_until 10 shows Configura "text" "Button 1, Edit Caption" || fail "the Section 1 page did not show"
a11y type Configura text "Button 1, Edit Caption" "Shell" || fail "the caption field takes no text"
a11y press Configura "push button" Save || fail "Save has no press action"
wait_until 10 shows Tovra "push button" Shell || { a11y dump Tovra >&2; fail "the bar's button is not named Shell"; }
shows Tovra "push button" Term && fail "the old name Term is still read"
grep -q $'^1=Shell\r$' "$APP/tovra.ini" || fail "the new caption was not saved"

step "a slot filled, saved and started by the reader, by name"
a11y type Configura text "Button 4, Edit Caption" "Touch" || fail "the caption field takes no text"
a11y type Configura text "Button 4, Edit Program" "touch $E2E_WORK/started" || fail "the program field takes no text"
a11y press Configura "push button" Save || fail "Save has no press action"
wait_until 10 shows Tovra "push button" Touch || { a11y dump Tovra >&2; fail "the filled slot is not named Touch"; }
a11y check Tovra <<<$'push button\tTouch\ttouch '"$E2E_WORK"$'/started\tenabled\t1' || fail "the filled slot's row"
a11y press Tovra "push button" Touch || fail "the launch button has no press action"
wait_until 10 test -e "$E2E_WORK/started" || fail "the slot pressed by the reader did not start"

step "a section renamed by the reader is said by both lists"
a11y press Configura "page tab" Main || fail "the Main tab has no press action"
wait_until 10 shows Configura "push button" Change || fail "the Main page did not show"
a11y type Configura text "Sections Names, Type a new name" "tools" || fail "the name field takes no text"
a11y press Configura "push button" Change || fail "Change has no press action"
wait_until 10 shows Configura "combo box" "1) TOOLS" || { a11y dump Configura >&2; fail "the list does not say the new name"; }
a11y press Configura "push button" Save || fail "Save has no press action"
wait_until 10 shows Tovra "combo box" "1) TOOLS" || { a11y dump Tovra >&2; fail "the bar's list does not say the new name"; }

step "done"
