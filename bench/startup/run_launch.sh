#!/usr/bin/env bash
# Launch latency of the whole program: a real click (XTEST, through the X
# server) on a bar button, to the started program running. Slot 1 starts
# tovra_stamp, which writes the monotonic clock at the top of its main; slot
# 2 starts a shell script whose first command does the same, so the second
# figure includes the shell's own start. The clicker reads the same clock
# just before the press. Release build, private Xvfb with openbox, one
# program run, clicks one after another with a pause between them.
#   bench/startup/run_launch.sh [CLICKS]     (default 21 per slot)
source "$(dirname "$0")/../../tests/e2e/lib.sh"
source "$(dirname "$0")/common.sh"
e2e_init
clicks=${1:-21}
bench_build_all
start_x

mkdir -p "$E2E_WORK/out"
printf '#!/bin/sh\nexec %s %s\n' "$bench_tools/tovra_stamp" "$E2E_WORK/out/script" >"$E2E_WORK/stamp.sh"
chmod +x "$E2E_WORK/stamp.sh"
fresh_program "$(printf '[Config.Prog]\n1=%s %s\n2=%s\n[Config.Caption]\n1=Stamp\n2=Script\n' \
    "$bench_tools/tovra_stamp" "$E2E_WORK/out/program" "$E2E_WORK/stamp.sh")"
start_tovra
wait_until 20 find_bar || fail "no bar"
# Automatic resizing makes the bar full while it is the active program.
xdotool windowactivate --sync "$BAR"
wait_height 242 || fail "the bar did not become full"

latency() { # latency BUTTON NAME: one click, prints milliseconds
    local y=$((53 + 4 + 18 * ($1 - 1) + 9))
    rm -f "$E2E_WORK/out/$2"
    geometry "$BAR"
    local t0
    t0=$("$bench_tools/tovra_xbench" click $((X + 53)) $((Y + y)) | sed -n 's/^click_ns=//p')
    wait_until 10 test -e "$E2E_WORK/out/$2" || fail "slot $1 did not start"
    awk -v a="$t0" -v b="$(cat "$E2E_WORK/out/$2")" 'BEGIN {printf "%.3f\n", (b - a) / 1e6}'
}

for slot in 1 2; do
    name=$([ "$slot" = 1 ] && echo program || echo script)
    latency "$slot" "$name" >/dev/null # warm-up
    : >"$E2E_WORK/$name.ms"
    for ((i = 1; i <= clicks; i++)); do
        latency "$slot" "$name" >>"$E2E_WORK/$name.ms"
        sleep 0.3
    done
    echo "slot $slot ($name): $(tr '\n' ' ' <"$E2E_WORK/$name.ms")"
    echo "  median of $clicks clicks: $(median <"$E2E_WORK/$name.ms") ms"
done
