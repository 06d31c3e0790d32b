#!/usr/bin/env bash
# Start-up of the whole program beside a bare Qt program with the bar's
# widgets: the time from the fork to the X server mapping the window titled
# "Tovra" (and the processor time the program had used by then), and the
# resident memory one second later. Release build, private
# Xvfb with openbox, a set-up program folder copied afresh for every run; the
# two programs take turns, after one warm-up run each. Prints every run and
# the medians.
#   bench/startup/run_startup.sh [RUNS]      (default 21)
source "$(dirname "$0")/../../tests/e2e/lib.sh"
source "$(dirname "$0")/common.sh"
e2e_init
runs=${1:-21}
bench_build_all
start_x
park_pointer

measure() { # measure LABEL PROGRAM ARGS...: one run in the fresh folder
    local label=$1; shift
    local out
    out=$(cd "$APP" && "$bench_tools/tovra_xbench" map Tovra --settle 1000 -- "$@")
    local ms kb client cpu
    ms=$(sed -n 's/^map_ms=//p' <<<"$out")
    kb=$(sed -n 's/^rss_kb=//p' <<<"$out")
    client=$(sed -n 's/^client=//p' <<<"$out")
    cpu=$(sed -n 's/^cpu_ms=//p' <<<"$out")
    echo "$label $ms $kb $client $cpu"
}

: >"$E2E_WORK/runs"
for ((i = 0; i <= runs; i++)); do
    for who in tovra bare; do
        fresh_program
        if [ "$who" = tovra ]; then
            line=$(measure tovra ./tovra)
            client_h=$(awk '{split($4, s, "x"); print s[2]}' <<<"$line")
        else
            line=$(measure bare "$bench_tools/bare_bar" "${client_h:-50}")
        fi
        [ "$i" -eq 0 ] && { echo "warm-up: $line"; continue; }
        echo "run $i: $line"
        echo "$line" >>"$E2E_WORK/runs"
    done
done

t_ms=$(awk '$1 == "tovra" {print $2}' "$E2E_WORK/runs" | median)
b_ms=$(awk '$1 == "bare" {print $2}' "$E2E_WORK/runs" | median)
t_kb=$(awk '$1 == "tovra" {print $3}' "$E2E_WORK/runs" | median)
b_kb=$(awk '$1 == "bare" {print $3}' "$E2E_WORK/runs" | median)
t_cpu=$(awk '$1 == "tovra" {print $5}' "$E2E_WORK/runs" | median)
b_cpu=$(awk '$1 == "bare" {print $5}' "$E2E_WORK/runs" | median)
echo
echo "medians of $runs runs:"
printf '  tovra     map %8.2f ms (processor %6.2f ms)   rss %8.0f kB\n' "$t_ms" "$t_cpu" "$t_kb"
printf '  bare Qt   map %8.2f ms (processor %6.2f ms)   rss %8.0f kB\n' "$b_ms" "$b_cpu" "$b_kb"
awk -v t="$t_ms" -v b="$b_ms" -v tk="$t_kb" -v bk="$b_kb" \
    'BEGIN {printf "  ratio %.2fx (goal <= 1.20x)   extra memory %.1f MB (goal <= 10 MB)\n", t / b, (tk - bk) / 1024}'
