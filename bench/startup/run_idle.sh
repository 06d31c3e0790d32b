#!/usr/bin/env bash
# Processor time of the idle bar: the program runs shown on a private Xvfb
# with openbox, from a set-up program folder; after it has settled, nothing
# happens for 10 seconds (the pointer is parked off the bar) and the process's
# user + system time (utime + stime of /proc/PID/stat, all threads) is read
# before and after. Also prints the threads' run time from schedstat, which
# counts in nanoseconds. Goal: under 0.05 s.
#   bench/startup/run_idle.sh [RUNS] [SECONDS]     (default 3 runs of 10 s)
source "$(dirname "$0")/../../tests/e2e/lib.sh"
source "$(dirname "$0")/common.sh"
e2e_init
runs=${1:-3}
seconds=${2:-10}
bench_build_all
start_x
park_pointer
tick=$(getconf CLK_TCK)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
run_ns() { cat /proc/"$1"/task/*/schedstat | awk '{s += $1} END {print s}'; }

for ((i = 1; i <= runs; i++)); do
    fresh_program
    start_tovra
    wait_until 20 find_bar || fail "no bar"
    sleep 3
    t0=$(cpu_ticks "$TOVRA_PID"); n0=$(run_ns "$TOVRA_PID")
    sleep "$seconds"
    t1=$(cpu_ticks "$TOVRA_PID"); n1=$(run_ns "$TOVRA_PID")
    geometry "$BAR"
    awk -v a="$t0" -v b="$t1" -v na="$n0" -v nb="$n1" -v tick="$tick" -v s="$seconds" -v h="$H" \
        'BEGIN {printf "run %d: %.3f s utime+stime in %d s (%.4f s by schedstat), bar client height %d\n", '"$i"', (b - a) / tick, s, (nb - na) / 1e9, h}'
    kill "$TOVRA_PID"
    wait "$TOVRA_PID" 2>/dev/null || true
done
