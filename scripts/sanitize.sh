#!/usr/bin/env bash
# Builds the unit and widget tests once more with AddressSanitizer and
# UndefinedBehaviorSanitizer (build/asan) and runs them; the end-to-end tests
# are left to the ordinary build. Any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
flags="-g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_COMPILER=g++ -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DTOVRA_TESTS=ON -DTOVRA_BENCH=OFF
cmake --build build/asan -j "$(nproc)"
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build/asan -j "$(nproc)" -LE e2e --output-on-failure --timeout 600
