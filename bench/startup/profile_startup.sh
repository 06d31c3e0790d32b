#!/usr/bin/env bash
# Where the start-up time goes: runs the program and the bare Qt bar once each
# under callgrind, up to the map of the window titled "Tovra", and prints the
# instructions spent in each part (inclusive counts). Start-up is bound by
# the processor (run_startup.sh shows processor time equal to wall time), so
# instructions are a fair and repeatable stand-in for time. Needs valgrind.
#   bench/startup/profile_startup.sh
source "$(dirname "$0")/../../tests/e2e/lib.sh"
source "$(dirname "$0")/common.sh"
e2e_init
command -v callgrind_annotate >/dev/null || fail "valgrind is not installed"
bench_build_all
start_x

# The program is ended at the map by SIGUSR1, which neither it nor Qt catches,
# so that callgrind writes its counts as the process dies: SIGTERM would run
# the program's shut-down first and add that. Each process writes a file of
# its own, since the D-Bus library forks one (to start a bus for Qt's
# accessibility) when there is none.
profile() { # profile NAME PROGRAM ARGS...
    local name=$1; shift
    fresh_program
    (cd "$APP" && "$bench_tools/tovra_xbench" map Tovra --settle 0 --keep -- \
        valgrind --tool=callgrind --callgrind-out-file="$E2E_WORK/$name.%p.cg" "$@" \
        >"$E2E_WORK/$name.map" 2>/dev/null </dev/null)
    local pid
    pid=$(sed -n 's/^pid=//p' "$E2E_WORK/$name.map")
    [ -n "$pid" ] || fail "$name: no map"
    kill -USR1 "$pid"
    while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
    callgrind_annotate --inclusive=yes --threshold=100 "$E2E_WORK/$name.$pid.cg" 2>/dev/null >"$E2E_WORK/$name.txt"
}
profile tovra ./tovra
profile bare "$bench_tools/bare_bar" 242

# count NAME PATTERN: the inclusive instructions of the first matching line.
count() { grep -m1 -E "$2" "$E2E_WORK/$1.txt" | awk '{gsub(",", "", $1); print $1}'; }
row() { printf '  %-58s %8.1f M\n' "$1" "$(awk -v n="${2:-0}" 'BEGIN {print n / 1e6}')"; }

echo "instructions up to the map of the bar (inclusive, millions):"
row "bare Qt bar, whole process" "$(count bare 'PROGRAM TOTALS')"
row "tovra, whole process" "$(count tovra 'PROGRAM TOTALS')"
row "  dynamic loading (same libraries as the bare bar)" "$(count tovra 'rtld.c:_dl_start ')"
row "  QApplication" "$(count tovra 'QApplication::QApplication\(')"
row "  creating the three windows (StartTovra)" "$(count tovra 'StartTovra\(')"
row "    bar window (TBarFrm)" "$(count tovra 'TBarFrm::TBarFrm\(')"
row "    About box (TAboutBox)" "$(count tovra 'TAboutBox::TAboutBox\(')"
row "    configuration window (TCfgFrm)" "$(count tovra 'TCfgFrm::TCfgFrm\(')"
row "      its 100 slot editors" "$(count tovra 'TCfgFrm::buildSlotPages\(')"
row "  across them: font database set-up" "$(count tovra 'ensureFontDatabase\(')"
row "  across them: font loading, set-up included" "$(count tovra 'QFontDatabasePrivate::load\(')"
row "  across them: QWidget::show of each new control" "$(count tovra ':QWidget::show\(\) ')"
row "  across them: standard icons of the style" "$(count tovra 'QCommonStyle::standardIcon\(')"
row "  message loop up to the map (TApplication::Run)" "$(count tovra ':TApplication::Run\(')"
