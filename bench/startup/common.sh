# Shared by the whole-process benchmarks: builds the Release program folder
# and the tools in build/bench-startup (the bench-startup preset), and
# prepares a program folder that has been set up (its settings file names the
# folder, so no first-run window opens). Uses the private X server of the
# end-to-end tests.

bench_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
bench_build="$bench_root/build/bench-startup"
bench_tools="$bench_build/bench/startup"

bench_build_all() {
    # Qt warns on every start without a runtime folder; give both programs one.
    export XDG_RUNTIME_DIR="$E2E_WORK/xdg"
    mkdir -p -m 700 "$XDG_RUNTIME_DIR"
    (cd "$bench_root" && cmake --preset bench-startup >/dev/null && cmake --build --preset bench-startup >/dev/null)
    TOVRA_DIR=$(dirname "$(find "$bench_build" -name tovra -type f -perm -u+x -path '*/Tovra/*' | head -1)")
    [ -x "$TOVRA_DIR/tovra" ] || { echo "no program folder in $bench_build" >&2; exit 1; }
}

# fresh_program [EXTRA INI TEXT]: a new copy of the program folder as $APP,
# with a settings file naming the folder, plus the given lines.
fresh_program() {
    rm -rf "$E2E_WORK/Tovra"
    copy_program "$TOVRA_DIR"
    {
        printf '[Config]\nDir=%s\nEditDir=%s\n' "$APP" "$APP"
        printf '%s' "${1:-}"
    } >"$APP/tovra.ini"
}

# median: the median of the numbers on standard input, one per line.
median() { sort -g | awk '{v[NR] = $1} END {if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# Keeps the pointer off the bar, so that nothing hovers.
park_pointer() { xdotool mousemove 5 700; }
