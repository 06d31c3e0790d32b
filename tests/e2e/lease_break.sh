#!/usr/bin/env bash
# A bar stopped (SIGSTOP, as Ctrl-Z or a debugger stops it) past the
# kernel's lease-break time while another program cuts its settings file:
# the 7 MiB file is held in place under a lease, which the kernel takes away
# by force once that time has run out, and the other program goes on. When
# the bar is continued (SIGCONT) it lives on and answers clicks; its save at
# the end says that the settings file was changed by another program and
# writes nothing, and it ends with code 0, the file left as that program
# wrote it. The lease-break time is lowered to a second while the bar is
# stopped (as root; else the test is skipped) and restored however the test
# ends.
#   lease_break.sh PROGRAM_FOLDER
source "$(dirname "$0")/lib.sh"

knob=/proc/sys/fs/lease-break-time
if [ ! -w "$knob" ]; then
    echo "SKIP: $knob cannot be lowered (not root)"
    exit 77
fi
e2e_init
# Every test that lowers the time holds this lock meanwhile, so that none
# takes another one's lowered value for the one to restore. No process that
# lives on is started while it is held, so none keeps it.
lock=/tmp/tovra-lease-break-time.lock
saved=""
lower_knob() {
    [ ! -L "$lock" ] || fail "$lock is a symbolic link"
    exec 9<>"$lock"
    flock 9
    read -r saved <"$knob"
    echo 1 >"$knob"
}
restore_knob() {
    [ -z "$saved" ] || echo "$saved" >"$knob"
    saved=""
    exec 9>&-
}
trap 'rc=$?; set +e; restore_knob; (exit $rc); e2e_cleanup' EXIT

start_x
copy_program "$1"

step "a 7 MiB settings file, held in place under a lease"
other=$'[Other]\r\nx=1\r\n'
{
    printf '%s\r\n' "[Config]" "EditDir=$APP" "Resize=0" "" "[Config.Prog]" "1=true" "" \
        "[Config.Caption]" "1=Kept" ""
    awk 'BEGIN {
        v = sprintf("%100s", ""); gsub(/ /, "v", v)
        for (s = 0; s < 700; s++) {
            printf "[Big%d]\r\n", s
            for (k = 0; k < 100; k++) printf "k%d=%s\r\n", k, v
            printf "\r\n"
        }
    }'
} >"$APP/tovra.ini"
[ "$(stat -c %s "$APP/tovra.ini")" -ge $((7 << 20)) ] || fail "the settings file is smaller than 7 MiB"
ino=$(stat -c %i "$APP/tovra.ini")
start_tovra
wait_until 20 find_bar || fail "no bar"
leased() { grep -Eq "LEASE +ACTIVE +READ +$TOVRA_PID [0-9a-f]+:[0-9a-f]+:$ino " /proc/locks; }
wait_until 10 leased || fail "the settings file is not held under a lease: $(grep LEASE /proc/locks)"

step "stopped past the lease-break time while another program cuts the file"
state() { awk '{print $3}' /proc/"$TOVRA_PID"/stat; }
kill -STOP "$TOVRA_PID"
wait_until 10 eval '[ "$(state)" = T ]' || fail "the bar did not stop"
lower_knob
# The shell's open waits until the kernel takes the lease away.
printf '%s' "$other" >"$APP/tovra.ini"
restore_knob
[ "$(state)" = T ] || fail "the bar went on while stopped"
leased && fail "the lease is still held"

step "continued, the bar lives on and answers a click"
kill -CONT "$TOVRA_PID"
click "$BAR" 13 15 2>/dev/null || true # full
wait_until 10 eval 'tovra_gone || bar_height_is 242' || fail "the toggle gave $(bar_height)"
if tovra_gone; then
    wait_exit 1
    fail "the bar died when continued (code $TOVRA_RC)"
fi

step "its save at the end says the file was changed by another program, and it ends"
answer() { geometry "$1"; click "$1" $((W - 52)) $((H - 24)); } # OK
click "$BAR" 105 15 # exit
boxes=0
until tovra_gone; do
    if box_open; then
        boxes=$((boxes + 1))
        [ "$boxes" -le 4 ] || fail "error boxes keep coming"
        [ "$boxes" -gt 1 ] || screenshot "$E2E_WORK/lease-save-refused.png"
        answer "$(error_boxes | head -1)"
        wait_until 10 eval 'tovra_gone || ! box_open' || fail "the error box stays"
    fi
    sleep 0.05
    [ "$SECONDS" -lt 120 ] || fail "tovra still runs"
done
wait_exit 1
[ "$TOVRA_RC" -eq 0 ] || fail "ended with code $TOVRA_RC"
grep -q "tovra: Cannot save the settings file $APP/tovra.ini: the file was changed by another program" \
    "$E2E_WORK/tovra.log" || fail "no report of the other program's change: $(cat "$E2E_WORK/tovra.log")"
printf '%s' "$other" | cmp -s - "$APP/tovra.ini" || fail "the settings file was written over: $(head -c 200 "$APP/tovra.ini")"
