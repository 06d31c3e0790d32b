#!/usr/bin/env bash
# Installs the Debian packages of the given lists that are missing:
#   deps.sh run        scripts/packages-run.txt (building and running)
#   deps.sh run test   that and scripts/packages.txt (tests, fuzzing, benchmarks)
# Then checks that every command of scripts/commands.txt that those lists
# bring is found, and fails naming the first package whose command is not.
# A row of commands.txt whose package is in neither list fails at once,
# before anything is installed: the lists are the one source of what the
# scripts need.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lists=()
for l in "${@:-run test}"; do
    for w in $l; do
        case $w in
        run) lists+=("$here/packages-run.txt") ;;
        test) lists+=("$here/packages.txt") ;;
        *) echo "deps.sh: unknown list $w (run, test)" >&2; exit 2 ;;
        esac
    done
done
# names LIST...: the package names of the lists, one a line (with the
# essential tools only: awk may be one of the packages to install).
names() { sed -E -e '/^[[:space:]]*(#|$)/d' -e 's/^[[:space:]]+//' -e 's/[[:space:]].*$//' "$@"; }
mapfile -t pkgs < <(names "${lists[@]}")
mapfile -t known < <(names "$here/packages-run.txt" "$here/packages.txt")

# The table's rows: "command package"; those of the lists asked for go in
# wanted, as "command package".
wanted=()
while read -r cmd pkg _; do
    case $cmd in '' | '#'*) continue ;; esac
    [ -n "${pkg:-}" ] || { echo "deps.sh: commands.txt: $cmd names no package" >&2; exit 1; }
    printf '%s\n' "${known[@]}" | grep -qxF -- "$pkg" ||
        { echo "deps.sh: commands.txt: the package $pkg of $cmd is in neither package list" >&2; exit 1; }
    if printf '%s\n' "${pkgs[@]}" | grep -qxF -- "$pkg"; then wanted+=("$cmd $pkg"); fi
done <"$here/commands.txt"

missing=()
for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "deps.sh: installing ${missing[*]} needs root or sudo" >&2; exit 1; }
        sudo="sudo"
    fi
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

# Commands for the administrator (useradd) lie in sbin, which a user's PATH
# may lack.
for row in "${wanted[@]}"; do
    read -r cmd pkg <<<"$row"
    PATH="$PATH:/usr/sbin:/sbin" command -v -- "$cmd" >/dev/null ||
        { echo "deps.sh: missing command $cmd (Debian package $pkg)" >&2; exit 1; }
done
