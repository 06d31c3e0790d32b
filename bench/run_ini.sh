#!/usr/bin/env bash
# Builds the INI store's benchmark (Release, in build/bench) and runs it:
# generates the files into build/bench/ini-data, measures every workload in
# fresh processes and prints the median table, also written to
# build/bench/ini-results.md.
#   bench/run_ini.sh [--reps N] [--only load,cold,held,lookup,roundtrip,scale]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTOVRA_GUI=OFF -DTOVRA_TESTS=OFF -DTOVRA_BENCH=ON >/dev/null
cmake --build "$build" --target ini_bench
"$build/bench/ini_bench" run --data "$build/ini-data" --out "$build/ini-results.md" "$@"
