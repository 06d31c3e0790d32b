#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh), checks it with lintian
# (no error), then installs it into this machine, runs it as two users and
# removes it again (tests/e2e/package.sh): as root, or through sudo. Where
# neither is possible it says so and ends with code 77.
#   scripts/package_test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=()
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
        root=(sudo -n)
    else
        echo "SKIP: the package test installs into the machine: it needs root or sudo without a password" >&2
        exit 77
    fi
fi
deb=$(scripts/package.sh | tail -n 1)
echo "== lintian $deb"
# lintian advises against running as root; it only reads the package.
lint=(lintian --fail-on error)
[ "$(id -u)" -ne 0 ] || lint=(setpriv --reuid=nobody --regid=nogroup --clear-groups "${lint[@]}")
"${lint[@]}" "$deb" || { echo "FAILED: lintian reports errors in $deb" >&2; exit 1; }
"${root[@]}" bash tests/e2e/package.sh "$deb"
