#!/usr/bin/env bash
# The Qt platform in a Wayland session. With X11 offered too (DISPLAY set)
# the bar runs on X11, where it can place itself: it maps on the X server.
# The user's own QT_QPA_PLATFORM holds. Without X11 it runs on Wayland and
# says once on standard error that it cannot place itself there. The
# compositor is a headless weston of our own.
#   wayland.sh PROGRAM_FOLDER
source "$(dirname "$0")/lib.sh"
e2e_init
command -v weston >/dev/null || fail "weston is not installed"

start_x
copy_program "$1"
printf '[Config]\r\nEditDir=%s\r\n' "$APP" >"$APP/tovra.ini"

step "a headless Wayland compositor"
export XDG_RUNTIME_DIR="$E2E_WORK/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
socket="tovra-e2e-$$"
weston --backend=headless-backend.so --socket="$socket" --idle-time=0 >"$E2E_WORK/weston.log" 2>&1 &
E2E_PIDS+=($!)
wait_until 20 test -S "$XDG_RUNTIME_DIR/$socket" || fail "weston did not start: $(cat "$E2E_WORK/weston.log")"
export WAYLAND_DISPLAY="$socket" XDG_SESSION_TYPE=wayland

wayland_lines() { grep -c '^tovra: on Wayland the bar cannot place itself' "$E2E_WORK/tovra.log" || true; }
said_wayland() { [ "$(wayland_lines)" -ge 1 ]; }

# stop_tovra: ends the running bar and waits for it.
stop_tovra() { kill "$TOVRA_PID"; wait_exit 20 || fail "tovra did not end"; }

step "Wayland and X11 both offered: the bar maps on X11"
start_tovra
wait_until 20 find_bar || fail "the bar did not map on the X server"
[ "$(wayland_lines)" -eq 0 ] || fail "the Wayland line on X11: $(cat "$E2E_WORK/tovra.log")"
stop_tovra

step "the user's QT_QPA_PLATFORM=wayland holds: the bar runs on Wayland, not on X11"
QT_QPA_PLATFORM=wayland start_tovra
wait_until 20 said_wayland || fail "no Wayland line: $(cat "$E2E_WORK/tovra.log")"
sleep 1
kill -0 "$TOVRA_PID" || fail "tovra ended on Wayland: $(cat "$E2E_WORK/tovra.log")"
[ -z "$(visible_windows Tovra)" ] || fail "a Tovra window mapped on the X server"
stop_tovra

step "Wayland alone: the bar starts there with one line on standard error"
(unset DISPLAY; start_tovra; echo "$TOVRA_PID" >"$E2E_WORK/pid")
TOVRA_PID=$(cat "$E2E_WORK/pid")
E2E_PIDS+=("$TOVRA_PID")
wait_until 20 said_wayland || fail "no Wayland line: $(cat "$E2E_WORK/tovra.log")"
sleep 1
kill -0 "$TOVRA_PID" || fail "tovra ended on Wayland: $(cat "$E2E_WORK/tovra.log")"
[ "$(wayland_lines)" -eq 1 ] || fail "the Wayland line more than once"
kill "$TOVRA_PID"
wait_until 20 tovra_gone || fail "tovra did not end"
echo "PASS"
