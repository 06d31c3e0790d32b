#!/usr/bin/env bash
# Installs the Debian packages of the given lists that are missing:
#   deps.sh run        scripts/packages-run.txt (building and running)
#   deps.sh run test   that and scripts/packages.txt (tests, fuzzing, benchmarks)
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
mapfile -t pkgs < <(grep -h -v -E '^\s*(#|$)' "${lists[@]}")
missing=()
for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
