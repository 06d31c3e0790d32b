#!/usr/bin/env bash
# Fresh machine to green: installs what is missing, builds everything in the
# debug preset, runs every test (unit, widget, end-to-end), the unit and
# widget tests once more under ASan and UBSan, then fuzzes the INI store for
# 60 seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset debug
cmake --build --preset debug -j "$(nproc)"
ctest --preset debug -j "$(nproc)"
scripts/install_test.sh build/debug
scripts/sanitize.sh
scripts/fuzz.sh 60
