#!/usr/bin/env bash
# Builds the INI store's libFuzzer target with clang, ASan and UBSan, and
# runs it for the given number of seconds (default 60). Fails on any finding.
# The fuzz preset builds it in build/fuzz.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
cmake --preset fuzz
cmake --build --preset fuzz
mkdir -p build/fuzz/corpus
cp -n fuzz/corpus/* build/fuzz/corpus/ 2>/dev/null || true
build/fuzz/fuzz/fuzz_bigini -max_total_time="$seconds" -rss_limit_mb=2048 \
    -max_len=1048576 -timeout=30 build/fuzz/corpus
