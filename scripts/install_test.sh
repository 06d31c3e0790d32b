#!/usr/bin/env bash
# Installs a build into a temporary prefix with cmake --install, then runs
# the installed program end to end (tests/e2e/install.sh).
#   scripts/install_test.sh [BUILD_FOLDER]   (default: build/debug)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/debug}
prefix=$(mktemp -d /tmp/tovra-prefix.XXXXXX)
trap 'chmod -R u+w "$prefix"; rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >"$prefix.log" || { cat "$prefix.log"; rm -f "$prefix.log"; exit 1; }
rm -f "$prefix.log"
bash tests/e2e/install.sh "$prefix"
