#!/usr/bin/env bash
# Launch latency of the whole program beside the floor: a real click (XTEST,
# through the X server) on a bar button, to the started program running. The
# floor is floor_launch, a bare Xlib window that forks and execs on a click.
# Both start tovra_stamp, which writes the monotonic clock at the top of its
# main; the clicker reads the same clock just before the press. Release
# build, private Xvfb with openbox, both programs running side by side and
# clicked in turns, one warm-up click each, a pause between clicks.
#   bench/startup/run_launch.sh [CLICKS] [FOLDER]     (default 21 each)
# FOLDER: another built program folder (holding its tovra), for A/B runs: its
# bar runs beside this one, placed in the middle of the screen, and takes its
# clicks in the same turns (the two bars' order changes every turn).
source "$(dirname "$0")/../../tests/e2e/lib.sh"
source "$(dirname "$0")/common.sh"
e2e_init
clicks=${1:-21}
other=${2:-}
[ -z "$other" ] || [ -x "$other/tovra" ] || fail "no program in $other"
bench_build_all
start_x

mkdir -p "$E2E_WORK/out"
# No automatic resizing and a full bar after a launch: clicking the floor's
# window deactivates the bar, and its buttons must stay where they are.
fresh_program "$(printf 'Resize=0\nSmall=0\nMin=0\n[Config.Prog]\n1=%s %s\n[Config.Caption]\n1=Stamp\n' \
    "$bench_tools/tovra_stamp" "$E2E_WORK/out/tovra")"
start_tovra
"$bench_tools/floor_launch" "$bench_tools/tovra_stamp" "$E2E_WORK/out/floor" &
E2E_PIDS+=($!)
wait_until 20 find_bar || fail "no bar"
click "$BAR" 13 15 # the show/hide button: full
wait_height 242 || fail "the bar did not become full"
floor_win() { FLOOR=$(visible_windows Floor | head -1); [ -n "$FLOOR" ]; }
wait_until 20 floor_win || fail "no floor window"
who_all=(floor tovra)
if [ -n "$other" ]; then
    # The same settings in a folder of its own (one bar per folder), and its
    # bar in the middle of the screen, away from the first one.
    rm -rf "$E2E_WORK/Other"
    cp -a "$other" "$E2E_WORK/Other"
    sed -e "s|$APP|$E2E_WORK/Other|g" -e 's|^Resize=0|Pos1=2\nResize=0|' -e "s|out/tovra|out/other|" \
        "$APP/tovra.ini" >"$E2E_WORK/Other/tovra.ini"
    (cd "$E2E_WORK/Other" && exec ./tovra) >"$E2E_WORK/other.log" 2>&1 &
    OTHER_PID=$!
    E2E_PIDS+=("$OTHER_PID")
    other_bar() {
        OTHER_BAR=$(xdotool search --all --onlyvisible --pid "$OTHER_PID" --name '^Tovra$' 2>/dev/null | head -1)
        [ -n "$OTHER_BAR" ] && [ "$OTHER_BAR" != "$BAR" ]
    }
    wait_until 20 other_bar || fail "no second bar"
    xdotool mousemove --window "$OTHER_BAR" 13 15
    sleep 0.1
    xdotool click 1
    other_full() { geometry "$OTHER_BAR"; [ "$H" -eq 242 ]; }
    wait_until 10 other_full || fail "the second bar did not become full"
    who_all=(floor tovra other)
fi

latency() { # latency NAME WID X Y: one click at X,Y in the window, prints milliseconds
    rm -f "$E2E_WORK/out/$1"
    geometry "$2"
    local t0
    t0=$("$bench_tools/tovra_xbench" click $((X + $3)) $((Y + $4)) | sed -n 's/^click_ns=//p')
    wait_until 10 test -e "$E2E_WORK/out/$1" || fail "$1 did not start"
    awk -v a="$t0" -v b="$(cat "$E2E_WORK/out/$1")" 'BEGIN {printf "%.3f\n", (b - a) / 1e6}'
}
one() { # one NAME: a click on a bar's first button or in the floor's window
    case $1 in
    tovra) latency tovra "$BAR" 53 66 ;;
    other) latency other "$OTHER_BAR" 53 66 ;;
    *) latency floor "$FLOOR" 60 60 ;;
    esac
}

for who in "${who_all[@]}"; do one "$who" >/dev/null; done # warm-up
for who in "${who_all[@]}"; do : >"$E2E_WORK/$who.ms"; done
for ((i = 1; i <= clicks; i++)); do
    turn=("${who_all[@]}")
    [ -z "$other" ] || [ $((i % 2)) -eq 1 ] || turn=(floor other tovra)
    for who in "${turn[@]}"; do
        one "$who" >>"$E2E_WORK/$who.ms"
        sleep 0.3
    done
done
for who in "${who_all[@]}"; do
    sorted=$(sort -g "$E2E_WORK/$who.ms" | tr '\n' ' ')
    printf '%-5s %s\n' "$who" "$sorted"
    printf '      median %s ms, range %s-%s ms\n' "$(median <"$E2E_WORK/$who.ms")" \
        "$(sort -g "$E2E_WORK/$who.ms" | head -1)" "$(sort -g "$E2E_WORK/$who.ms" | tail -1)"
done
awk -v t="$(median <"$E2E_WORK/tovra.ms")" -v f="$(median <"$E2E_WORK/floor.ms")" \
    'BEGIN {printf "tovra / floor: %.2fx (goal <= 1.50x)\n", t / f}'
if [ -n "$other" ]; then
    awk -v t="$(median <"$E2E_WORK/other.ms")" -v f="$(median <"$E2E_WORK/floor.ms")" \
        'BEGIN {printf "other / floor: %.2fx\n", t / f}'
fi
