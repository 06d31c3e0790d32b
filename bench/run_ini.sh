#!/usr/bin/env bash
# Builds the INI store's benchmark (the bench preset: Release, in build/bench)
# and runs it: generates the files into build/bench/ini-data, measures every
# workload in fresh processes and prints the median table, also written to
# build/bench/ini-results.md.
#   bench/run_ini.sh [--reps N] [--only load,cold,held,lookup,roundtrip,scale]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/bench"
(cd "$root" && cmake --preset bench >/dev/null && cmake --build --preset bench)
"$build/bench/ini_bench" run --data "$build/ini-data" --out "$build/ini-results.md" "$@"
