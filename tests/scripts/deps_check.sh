#!/usr/bin/env bash
# scripts/deps.sh checks the commands' table against the package lists:
# on a machine that it has set up, every command of the table is found and
# nothing is left to install; a row whose package is in neither list fails
# before anything is installed, naming the package; a command that its
# installed package does not bring fails naming the command and the package.
# apt-get and sudo are stand-ins here that refuse to run.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d /tmp/tovra-deps.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$work/bin"
for tool in apt-get sudo; do
    printf '#!/bin/sh\necho "%s would run: $*"\nexit 99\n' "$tool" >"$work/bin/$tool"
    chmod +x "$work/bin/$tool"
done
export PATH="$work/bin:$PATH"

# copy: the scripts folder's deps.sh, lists and table, in $work/s to be changed.
copy() {
    rm -rf "$work/s"
    mkdir "$work/s"
    cp "$root"/scripts/{deps.sh,packages-run.txt,packages.txt,commands.txt} "$work/s/"
}
# refused MESSAGE: deps.sh run test in the copy fails with MESSAGE on
# standard error and runs no installer.
refused() {
    local out rc=0
    out=$(bash "$work/s/deps.sh" run test 2>&1) || rc=$?
    [ "$rc" -ne 0 ] || fail "deps.sh passed: $out"
    ! grep -q 'would run' <<<"$out" || fail "deps.sh ran the installer: $out"
    grep -qxF -- "$1" <<<"$out" || fail "deps.sh said: $out; not: $1"
}

echo "== the table and the lists as they are: every command is here"
out=$(bash "$root/scripts/deps.sh" run test 2>&1) || fail "deps.sh run test: $out"
out=$(bash "$root/scripts/deps.sh" run 2>&1) || fail "deps.sh run: $out"

echo "== a command whose package is in neither list"
copy
grep -vxF x11-xserver-utils "$root/scripts/packages.txt" >"$work/s/packages.txt"
# A package of the lists is missing too: the table is checked first.
echo tovra-not-a-package >>"$work/s/packages-run.txt"
refused "deps.sh: commands.txt: the package x11-xserver-utils of xrdb is in neither package list"

echo "== a command that its installed package does not bring"
copy
echo coreutils >>"$work/s/packages.txt"
printf 'tovra-no-such-command    coreutils\n' >>"$work/s/commands.txt"
refused "deps.sh: missing command tovra-no-such-command (Debian package coreutils)"
echo "PASS"
