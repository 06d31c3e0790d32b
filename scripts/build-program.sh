#!/usr/bin/env bash
# Builds the portable program folder build/release/Tovra/ with the program
# preset: the release build in build/release, leaving tests, benchmarks and
# fuzzing out (installs the build packages first when they are missing). The
# run command and CI build it so.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh run
cmake --preset program
cmake --build --preset program -j "$(nproc)"
