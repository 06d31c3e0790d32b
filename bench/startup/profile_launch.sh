#!/usr/bin/env bash
# Where a launch's time goes: the program runs under `perf trace`, following
# its threads and children, and takes CLICKS real clicks on the button of a
# slot that starts tovra_stamp. Each click comes to an inactive bar, as in
# the benchmark: the floor's window is clicked before it, so the bar's
# activation is traced with the click. Printed for the last click: the system calls
# from the X events of the click (read by Qt's event thread) through the
# main thread's requests to the X server, the change of directory (the
# launch handler's first call), the spawn, to the child's exec and the
# started program's first calls. Tracing slows every call, so read the order
# and the count of round trips, not the absolute times. Needs perf.
#   bench/startup/profile_launch.sh [CLICKS]     (default 5)
source "$(dirname "$0")/../../tests/e2e/lib.sh"
source "$(dirname "$0")/common.sh"
e2e_init
command -v perf >/dev/null || fail "perf is not installed"
clicks=${1:-5}
bench_build_all
start_x

mkdir -p "$E2E_WORK/out"
fresh_program "$(printf 'Resize=0\nSmall=0\nMin=0\n[Config.Prog]\n1=%s %s\n[Config.Caption]\n1=Stamp\n' \
    "$bench_tools/tovra_stamp" "$E2E_WORK/out/tovra")"
calls=recvmsg,writev,poll,futex,chdir,clone,clone3,pidfd_open,execve,openat
(cd "$APP" && exec perf trace -T -e "$calls" -o "$E2E_WORK/trace.txt" -- ./tovra) >"$E2E_WORK/tovra.log" 2>&1 &
E2E_PIDS+=($!)
"$bench_tools/floor_launch" "$bench_tools/tovra_stamp" "$E2E_WORK/out/floor" &
E2E_PIDS+=($!)
wait_until 30 find_bar || fail "no bar"
click "$BAR" 13 15 # full
wait_height 242 || fail "the bar did not become full"
floor_win() { FLOOR=$(visible_windows Floor | head -1); [ -n "$FLOOR" ]; }
wait_until 20 floor_win || fail "no floor window"
sleep 1
for ((i = 1; i <= clicks; i++)); do
    geometry "$FLOOR"
    "$bench_tools/tovra_xbench" click $((X + 60)) $((Y + 60)) >/dev/null
    sleep 0.3
    rm -f "$E2E_WORK/out/tovra"
    geometry "$BAR"
    t0=$("$bench_tools/tovra_xbench" click $((X + 53)) $((Y + 66)) | sed -n 's/^click_ns=//p')
    wait_until 10 test -e "$E2E_WORK/out/tovra" || fail "the slot did not start"
    awk -v n="$i" -v a="$t0" -v b="$(cat "$E2E_WORK/out/tovra")" 'BEGIN {printf "click %d: %.2f ms under tracing\n", n, (b - a) / 1e6}'
    sleep 0.5
done
sleep 0.5
# The last click: from the first X event after the previous launch's last
# call to the started program's first opened file.
last_exec=$(grep -n 'tovra_stamp/[0-9]* execve(filename' "$E2E_WORK/trace.txt" | tail -1 | cut -d: -f1)
prev_exec=$(grep -n 'tovra_stamp/[0-9]* execve(filename' "$E2E_WORK/trace.txt" | tail -2 | head -1 | cut -d: -f1)
first_event=$(awk -v p="$prev_exec" -v l="$last_exec" 'NR > p && NR < l && /QXcbEventQueue.*recvmsg/ {n = NR} END {print n}' \
    "$E2E_WORK/trace.txt")
start=$(awk -v f="$first_event" -v l="$last_exec" 'NR <= l && /QXcbEventQueue.*recvmsg/ && NR >= f - 40 {print NR; exit}' \
    "$E2E_WORK/trace.txt")
echo "last click, traced:"
sed -n "${start},$((last_exec + 6))p" "$E2E_WORK/trace.txt" | cut -c1-150
