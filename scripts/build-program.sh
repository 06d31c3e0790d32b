#!/usr/bin/env bash
# Builds the portable program folder build/release/Tovra/ with the release
# preset, leaving tests, benchmarks and fuzzing out (installs the build
# packages first when they are missing). The run command and CI build it so.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh run
cmake --preset release -DTOVRA_TESTS=OFF -DTOVRA_BENCH=OFF -DTOVRA_FUZZ=OFF
cmake --build --preset release --target tovra -j "$(nproc)"
