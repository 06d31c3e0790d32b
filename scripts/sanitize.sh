#!/usr/bin/env bash
# Builds the unit and widget tests once more with AddressSanitizer and
# UndefinedBehaviorSanitizer (the asan preset, build/asan) and runs them; the
# end-to-end tests are left to the ordinary build (the asan test preset leaves
# out the label e2e and sets the sanitizers' options). Any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset asan
cmake --build --preset asan -j "$(nproc)"
ctest --preset asan -j "$(nproc)"
