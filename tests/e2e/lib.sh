# Shared by the end-to-end tests and the whole-process benchmarks: a private
# X server with a real window manager, a fresh copy of the program folder,
# and helpers that find and drive the bar the way a user would.
#
# Source it, then call e2e_init. Every process started here is recorded and
# ended by its pid when the script exits, on failure too.

e2e_init() {
    set -euo pipefail
    E2E_WORK=$(mktemp -d /tmp/tovra-e2e.XXXXXX)
    E2E_PIDS=()
    E2E_STEP="start"
    trap e2e_cleanup EXIT
    # The test preset runs widget tests offscreen; these talk to a real server.
    unset QT_QPA_PLATFORM
}

e2e_cleanup() {
    local rc=$?
    set +e
    if [ "$rc" -ne 0 ]; then
        echo "FAILED at: $E2E_STEP" >&2
        if [ -s "$E2E_WORK/tovra.log" ]; then
            echo "the program's last output:" >&2
            tail -n 20 "$E2E_WORK/tovra.log" >&2
        fi
        if [ -n "${DISPLAY:-}" ] && [ -d "$E2E_WORK" ]; then
            import -window root "$E2E_WORK/failure.png" 2>/dev/null \
                && echo "screenshot of the failure: $E2E_WORK/failure.png (kept)" >&2
            E2E_KEEP=1
        fi
    fi
    local i pid
    for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
        pid=${E2E_PIDS[i]}
        kill "$pid" 2>/dev/null
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    if [ -z "${E2E_KEEP:-}" ]; then
        rm -rf "$E2E_WORK"
    else
        # Only the screenshots are worth keeping.
        find "$E2E_WORK" -mindepth 1 -maxdepth 1 ! -name '*.png' -exec rm -rf {} +
    fi
    exit "$rc"
}

step() { E2E_STEP="$*"; echo "== [${SECONDS}s] $*"; }

fail() { echo "FAIL: $*" >&2; exit 1; }

# wait_until SECONDS COMMAND...: runs COMMAND every 50 ms until it succeeds.
wait_until() {
    local limit=$1; shift
    local end=$((SECONDS + limit))
    until "$@"; do
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.05
    done
}

# A private X server on a free display (the server picks the number itself,
# so tests running side by side never meet), then the window manager.
# start_x [XVFB_SCREEN_OPTIONS...]: one 1024 x 768 screen unless given.
# On a machine busy with other X servers, a display that the server named has
# been seen to refuse the window manager: then another server is started
# while that one keeps its number, up to three times.
start_x() {
    local fifo="$E2E_WORK/displayfd" try wm
    local screens=("$@")
    [ ${#screens[@]} -gt 0 ] || screens=(-screen 0 1024x768x24)
    for try in 1 2 3; do
        rm -f "$fifo"
        Xvfb -displayfd 3 "${screens[@]}" -nolisten tcp 3>"$fifo" 2>"$E2E_WORK/xvfb.log" &
        E2E_PIDS+=($!)
        wait_until 20 grep -qs '[0-9]' "$fifo" || fail "Xvfb did not start: $(cat "$E2E_WORK/xvfb.log")"
        export DISPLAY=":$(tr -dc 0-9 <"$fifo")"
        openbox --sm-disable >"$E2E_WORK/openbox.log" 2>&1 &
        wm=$!
        E2E_PIDS+=("$wm")
        wait_until 20 wm_running_or_gone "$wm" || fail "openbox did not start: $(cat "$E2E_WORK/openbox.log")"
        wm_running && return 0
        wait "$wm" 2>/dev/null || true
        forget_pid "$wm"
        echo "openbox could not open $DISPLAY: $(cat "$E2E_WORK/openbox.log"); starting another X server" >&2
    done
    fail "openbox did not start"
}

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wm_running_or_gone() { wm_running || pid_gone "$1"; }
# pid_gone PID: the process has ended (a zombie not yet reaped counts).
pid_gone() { ! kill -0 "$1" 2>/dev/null || [ "$(awk '{print $3}' /proc/"$1"/stat 2>/dev/null)" = Z ]; }

# copy_program SRC: a fresh copy of the built program folder as $E2E_WORK/Tovra.
copy_program() {
    [ -x "$1/tovra" ] || fail "no program in $1"
    cp -a "$1" "$E2E_WORK/Tovra"
    APP="$E2E_WORK/Tovra"
}

# Starts tovra from its folder (the current directory is the folder, as the
# run command does it); its pid is in TOVRA_PID.
start_tovra() {
    (cd "$APP" && exec ./tovra) >"$E2E_WORK/tovra.log" 2>&1 &
    TOVRA_PID=$!
    E2E_PIDS+=("$TOVRA_PID")
}

# visible_windows NAME: ids of the mapped client windows titled exactly NAME.
visible_windows() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true; }

# geometry WID: sets W, H (the client window's own size) and X, Y (its
# position on the screen), whatever frame the window manager put around it.
geometry() {
    local info
    info=$(xwininfo -id "$1")
    W=$(awk '/^  Width:/ {print $2}' <<<"$info")
    H=$(awk '/^  Height:/ {print $2}' <<<"$info")
    X=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
    Y=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
}

# frame_origin WID: sets FX, FY, the top left of the window with its frame
# (the form's Left and Top), and FW, FH, its outer size.
frame_origin() {
    geometry "$1"
    local l r t b
    read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ,)
    [ -n "$b" ] || return 1
    FX=$((X - l))
    FY=$((Y - t))
    FW=$((W + l + r))
    FH=$((H + t + b))
}
# The bar: the visible window titled "Tovra" that is 120 wide (the error box
# carries the same title).
find_bar() {
    BAR=""
    local w
    for w in $(visible_windows Tovra); do
        geometry "$w"
        if [ "$W" -eq 120 ]; then BAR=$w; return 0; fi
    done
    return 1
}

# Error boxes: visible windows titled "Tovra" other than the bar.
error_boxes() {
    local w
    for w in $(visible_windows Tovra); do
        geometry "$w"
        [ "$W" -eq 120 ] || echo "$w"
    done
}
box_open() { [ -n "$(error_boxes)" ]; }
no_boxes() { [ -z "$(error_boxes)" ]; }
# close_box: clicks OK in the first error box and waits until none is open.
close_box() {
    local box
    box=$(error_boxes | head -1)
    geometry "$box"
    click "$box" $((W - 52)) $((H - 24)) # OK
    wait_until 10 no_boxes || fail "the error box stays"
}

# The configuration window ("Configura"); its id in CFG.
cfg_visible() { CFG=$(visible_windows Configura | head -1); [ -n "$CFG" ]; }
cfg_hidden() { [ -z "$(visible_windows Configura)" ]; }

# click WID X Y: a real pointer click at X,Y inside the client window WID.
click() {
    xdotool mousemove --window "$1" "$2" "$3"
    sleep 0.1
    xdotool click 1
}

# close_window TITLE: closes the shown window titled TITLE as a user does,
# with Alt+F4 through the window manager, and waits until none is shown. The
# key goes only to the active window; if it is still shown a few seconds
# later (seen on a busy machine), the key goes again.
close_window() {
    local wid end=$((SECONDS + 20))
    while wid=$(visible_windows "$1" | head -1) && [ -n "$wid" ]; do
        [ "$SECONDS" -lt "$end" ] || return 1
        xdotool windowactivate --sync "$wid" 2>/dev/null || true
        [ "$(xdotool getactivewindow 2>/dev/null)" != "$wid" ] || xdotool key --clearmodifiers alt+F4
        wait_until 3 none_shown "$1" && return 0
    done
    # Gone between two looks: the loop's status would be the last wait's.
    return 0
}
none_shown() { [ -z "$(visible_windows "$1")" ]; }

# bar_client_height: the bar's client height now.
bar_height() { geometry "$BAR"; echo "$H"; }

# wait_height PIXELS: waits until the bar's client is PIXELS high.
wait_height() { wait_until 10 bar_height_is "$1"; }
bar_height_is() { [ "$(bar_height)" -eq "$1" ]; }

# wait_exit SECONDS: waits for tovra to end; sets TOVRA_RC.
wait_exit() {
    wait_until "$1" tovra_gone || return 1
    TOVRA_RC=0
    wait "$TOVRA_PID" || TOVRA_RC=$?
    forget_pid "$TOVRA_PID"
}
# forget_pid PID: PID has ended and been reaped, so its number may be another
# process's by now: the clean-up must not end it.
forget_pid() {
    local keep=() p
    for p in "${E2E_PIDS[@]}"; do [ "$p" = "$1" ] || keep+=("$p"); done
    E2E_PIDS=("${keep[@]}")
}
tovra_gone() { pid_gone "$TOVRA_PID"; }

screenshot() { import -window root "$1"; }

# settled WID: waits until two pictures of the window (or of "root") taken
# 100 ms apart agree: what it shows is painted and no longer changing.
settled() { wait_until 10 same_picture "$1"; }
same_picture() {
    import -window "$1" "$E2E_WORK/settle-1.miff" && sleep 0.1 &&
        import -window "$1" "$E2E_WORK/settle-2.miff" &&
        compare -metric AE "$E2E_WORK/settle-1.miff" "$E2E_WORK/settle-2.miff" null: 2>/dev/null
}

# A drop-down list (a combo box's list) of the program's is shown / none is:
# a mapped window of the program that the window manager does not manage,
# other than a tool tip.
dropdown_shown() {
    local w
    for w in $(xdotool search --onlyvisible --class '^tovra$' 2>/dev/null); do
        xwininfo -id "$w" 2>/dev/null | grep -q 'Override Redirect State: yes' || continue
        xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_TOOLTIP || return 0
    done
    return 1
}
dropdown_gone() { ! dropdown_shown; }

# rename_third_section NAME: on the configuration window $CFG's "Main"
# page, picks the third name in "Sections Names", types NAME and clicks
# "Change". The group is at 192,186 on the page, the page 4 right and 60
# down in the window: the list at 199,14 in it, the name field at 199,43,
# "Change" at 200,72.
rename_third_section() {
    click "$CFG" 450 269
    wait_until 10 dropdown_shown || fail "the section names' list did not drop down"
    xdotool key --clearmodifiers Down Down Return
    wait_until 10 dropdown_gone || fail "the section names' list stays down"
    click "$CFG" 450 299
    xdotool type --delay 5 "$1"
    click "$CFG" 450 329
}
