#!/usr/bin/env bash
# Fresh machine to green: installs what is missing and checks that every
# command of scripts/commands.txt is there, before anything runs; builds the
# program folder as the run command does and starts it once on a private X
# server; builds the release preset once more with clang; builds everything
# in the debug preset and runs every test (unit, widget, end-to-end, the
# scripts') and the installed program from a temporary prefix; builds the
# Debian package and runs it installed into the machine (as root or through
# sudo, else it says it skipped that); runs the unit and widget tests once
# more under ASan and UBSan; then fuzzes the INI store for 60 seconds. Ends with one line saying what passed; the fuzzer's output
# goes to build/fuzz.log.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh run test

echo "== the program folder, as the run command builds it"
scripts/build-program.sh
bash tests/e2e/program_start.sh build/release/Tovra

echo "== the release preset with clang, warnings as errors (build/clang)"
cmake --preset release-clang
cmake --build --preset release-clang -j "$(nproc)"

echo "== every test, debug preset"
cmake --preset debug
cmake --build --preset debug -j "$(nproc)"
mkdir -p build
ctest --preset debug -j "$(nproc)" | tee build/ctest.log
tests=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' build/ctest.log | tail -1)

echo "== the installed program, from a temporary prefix (the program folder's build, as the README installs it)"
scripts/install_test.sh build/release

echo "== the Debian package: built, checked by lintian, installed into this machine, run as two users, removed"
package="the package installed, ran as two users and was removed"
rc=0
scripts/package_test.sh || rc=$?
if [ "$rc" -eq 77 ]; then
    package="the package test skipped (it needs root or sudo)"
elif [ "$rc" -ne 0 ]; then
    echo "FAILED: the package test" >&2
    exit 1
fi

echo "== the unit and widget tests under ASan and UBSan"
scripts/sanitize.sh

echo "== fuzzing the INI store for 60 seconds (output: build/fuzz.log)"
if ! scripts/fuzz.sh 60 >build/fuzz.log 2>&1; then
    tail -n 40 build/fuzz.log
    echo "FAILED: the fuzzer found a fault; its output is in build/fuzz.log" >&2
    exit 1
fi
runs=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' build/fuzz.log | tail -1)
echo "PASSED: the program folder started and ended with code 0; the release preset builds with clang; all ${tests:-?} tests passed, the installed program too, and under the sanitizers; ${package}; fuzzing clean (${runs:-?} runs in 60 s, log: build/fuzz.log)"
