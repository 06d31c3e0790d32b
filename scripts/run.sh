#!/usr/bin/env bash
# Builds the portable program folder with the program preset (the release
# build alone) and starts Tovra from it (installs the build packages first
# when they are missing).
# The program folder is build/release/Tovra/: the program, its pictures, the
# help, "Items.txt", and tovra.ini once settings are saved.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build-program.sh
cd build/release/Tovra
exec ./tovra "$@"
