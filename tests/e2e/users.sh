#!/usr/bin/env bash
# Two users of one machine. The single-instance guard belongs to each user:
# another user can neither hold the lock nor answer for the bar, nor make
# the bar come forward; connections that send nothing do not stall the bar;
# a user's second start brings that user's bar forward. On a program folder
# the users may not write (a system-wide install) each user gets a bar of
# their own, with their own settings and section names in
# ~/.config/tovra/. Runs as root, to start the bar as two users.
#   users.sh PROGRAM_FOLDER SOCKPEER
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: users.sh needs root, to run the bar as two users" >&2
    exit 77
fi
source "$(dirname "$0")/lib.sh"
e2e_init
sockpeer=$2
start_x
copy_program "$1"
# Others may reach the program folders below.
chmod 755 "$E2E_WORK"
cp "$sockpeer" "$E2E_WORK/sockpeer"
chmod 755 "$E2E_WORK/sockpeer"
sockpeer="$E2E_WORK/sockpeer"

OWNER=tovra-e2e
OTHER=nobody
id "$OWNER" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$OWNER"

# Each user's home and runtime folder (mode 0700) under $E2E_WORK.
for u in "$OWNER" "$OTHER"; do
    mkdir -m 700 "$E2E_WORK/home-$u" "$E2E_WORK/run-$u"
    chown "$u:$(id -gn "$u")" "$E2E_WORK/home-$u" "$E2E_WORK/run-$u"
done

# as_user USER: the command prefix AS that runs a command as USER, in the
# user's home and runtime folder; a command started with it in the
# background keeps the pid in $! (setpriv and env run it in their place).
as_user() {
    AS=(setpriv --reuid="$1" --regid="$(id -g "$1")" --clear-groups
        env -u XDG_CONFIG_HOME HOME="$E2E_WORK/home-$1" XDG_RUNTIME_DIR="$E2E_WORK/run-$1")
}
# as USER COMMAND...: runs COMMAND as USER.
as() { as_user "$1"; shift; "${AS[@]}" "$@"; }

# start_as USER FOLDER: starts the bar as USER in FOLDER and waits for it;
# its pid in TOVRA_PID, its window in BAR.
start_as() {
    (cd "$2" && exec setpriv --reuid="$1" --regid="$(id -g "$1")" --clear-groups \
        env -u XDG_CONFIG_HOME HOME="$E2E_WORK/home-$1" XDG_RUNTIME_DIR="$E2E_WORK/run-$1" ./tovra) \
        >"$E2E_WORK/tovra.log" 2>&1 &
    TOVRA_PID=$!
    E2E_PIDS+=("$TOVRA_PID")
    wait_until 20 bar_of "$TOVRA_PID" || fail "no bar of $1 in $2: $(cat "$E2E_WORK/tovra.log")"
}
# bar_of PID: the bar window of process PID, in BAR.
bar_of() {
    BAR=""
    local w
    for w in $(xdotool search --all --onlyvisible --pid "$1" --name '^Tovra$' 2>/dev/null); do
        geometry "$w"
        if [ "$W" -eq 120 ]; then BAR=$w; return 0; fi
    done
    return 1
}
iconic() { xprop -id "$1" WM_STATE | grep -q "window state: Iconic"; }
not_iconic() { ! iconic "$1"; }
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }

# sockets_of PID: the names of the local sockets process PID listens on
# ("@name" for the abstract namespace).
sockets_of() {
    local inodes
    inodes=$(find /proc/"$1"/fd -lname 'socket:*' -printf '%l\n' 2>/dev/null | tr -dc '0-9\n')
    # Num RefCount Protocol Flags(00010000: listening) Type St Inode Path
    awk -v inodes=" $(echo $inodes) " '$4 == "00010000" && index(inodes, " " $7 " ") && NF >= 8 {print $8}' /proc/net/unix
}

# second_start USER FOLDER BAR: a second start of USER ends at once with
# code 0 and brings the minimised BAR forward.
second_start() {
    xdotool windowminimize "$3"
    wait_until 10 iconic "$3" || fail "the bar could not be minimised"
    local rc=0 t0 t1
    t0=$SECONDS
    (cd "$2" && as "$1" ./tovra) >"$E2E_WORK/second.log" 2>&1 || rc=$?
    t1=$SECONDS
    [ "$rc" -eq 0 ] || fail "the second start of $1 ended with code $rc: $(cat "$E2E_WORK/second.log")"
    [ $((t1 - t0)) -lt 5 ] || fail "the second start of $1 took $((t1 - t0)) s"
    wait_until 10 not_iconic "$3" || fail "the second start of $1 did not bring the bar forward"
    wait_until 10 active_is "$3" || fail "the second start of $1 did not make the bar active"
}

seed_settings() { # seed_settings FILE EDITDIR CAPTION
    printf '%s\r\n' "[Config]" "EditDir=$2" "Resize=0" "" "[Config.Caption]" "1=$3" "" >"$1"
}

# The owner's own program folder, writable: the settings lie beside the
# program, as for a user's own install.
OWN="$E2E_WORK/Own"
cp -a "$APP" "$OWN"
seed_settings "$OWN/tovra.ini" "$OWN" Owner
chown -R "$OWNER:$(id -gn "$OWNER")" "$OWN"

step "another user's \"show\" does not bring the owner's bar forward"
start_as "$OWNER" "$OWN"
A_PID=$TOVRA_PID
A_BAR=$BAR
wait_until 10 eval '[ -n "$(sockets_of "$A_PID")" ]' || fail "the bar listens on no socket"
xdotool windowminimize "$A_BAR"
wait_until 10 iconic "$A_BAR" || fail "the bar could not be minimised"
for name in $(sockets_of "$A_PID"); do
    as "$OTHER" "$sockpeer" send "$name" 2>/dev/null || true
done
# Nothing is awaited here but its absence: the bar stays minimised.
sleep 2
iconic "$A_BAR" || fail "another user's request brought the owner's bar forward"
second_start "$OWNER" "$OWN" "$A_BAR"

step "connections that send nothing do not stall the bar"
socket=$(sockets_of "$A_PID" | grep tovra | head -1)
# The toggle answers before the connections come. The first click on a
# bar just brought back can be lost on the way (the pointer comes in with
# it), so it is clicked until it answers.
before=$(bar_height)
toggled() { [ "$(bar_height)" -ne "$before" ]; }
for _ in 1 2 3 4 5; do
    click "$A_BAR" 13 15
    wait_until 2 toggled && break
done
toggled || fail "the toggle did not answer"
as_user "$OWNER"
"${AS[@]}" "$sockpeer" hold "$socket" 15 >"$E2E_WORK/hold.log" 2>&1 &
E2E_PIDS+=($!)
wait_until 10 grep -q connected "$E2E_WORK/hold.log" || fail "no connection: $(cat "$E2E_WORK/hold.log")"
before=$(bar_height)
t0=$(date +%s%N)
click "$A_BAR" 13 15
wait_until 5 toggled || fail "the toggle did not answer in 5 s beside silent connections"
echo "the toggle answered after $((($(date +%s%N) - t0) / 1000000)) ms"
kill -TERM "$A_PID"
TOVRA_PID=$A_PID
wait_exit 20 || fail "the bar still runs after SIGTERM"

step "another user holding the lock or the socket's name neither blocks nor fools the owner's start"
# What another user can take: the lock file beside the settings and the
# name the bar's socket had, made from the owner's uid and the lock's
# device and inode.
lock="$OWN/tovra.ini.lock"
[ -e "$lock" ] || { as "$OWNER" touch "$lock"; chmod 644 "$lock"; }
as_user "$OTHER"
# One process that holds the lock itself (flock with a command would
# leave the command holding it).
"${AS[@]}" bash -c 'exec 9<"$1" && flock -s 9 && exec sleep 300' - "$lock" &
E2E_PIDS+=($!)
wait_until 10 eval '! flock -n -x "$lock" true' || fail "the other user could not take the lock file"
name=$(printf '@tovra.%u.%x.%x' "$(id -u "$OWNER")" "$(stat -c %d "$lock")" "$(stat -c %i "$lock")")
"${AS[@]}" "$sockpeer" squat "$name" >"$E2E_WORK/squat.log" 2>&1 &
E2E_PIDS+=($!)
wait_until 10 grep -q bound "$E2E_WORK/squat.log" || fail "the other user could not bind $name"
start_as "$OWNER" "$OWN"
A_PID=$TOVRA_PID
A_BAR=$BAR
second_start "$OWNER" "$OWN" "$A_BAR"
kill -TERM "$A_PID"
TOVRA_PID=$A_PID
wait_exit 20 || fail "the bar still runs after SIGTERM"
[ "$TOVRA_RC" -eq 0 ] || fail "SIGTERM ended the bar with code $TOVRA_RC"
tr -d '\r' <"$OWN/tovra.ini" | grep -qx 'OnTop=[01]' || fail "the owner's settings were not saved beside the program"

step "two users on one read-only program folder: a bar each, with settings of their own"
chown -R root:root "$APP"
chmod -R go-w "$APP"
for u in "$OWNER" "$OTHER"; do
    home="$E2E_WORK/home-$u"
    mkdir -p -m 700 "$home/.config/tovra"
    seed_settings "$home/.config/tovra/tovra.ini" "$APP" "Cap-$u"
    chown -R "$u:$(id -gn "$u")" "$home/.config"
done
start_as "$OWNER" "$APP"
A_PID=$TOVRA_PID
A_BAR=$BAR
start_as "$OTHER" "$APP"
B_PID=$TOVRA_PID
B_BAR=$BAR
[ "$A_BAR" != "$B_BAR" ] || fail "one bar for two users"
second_start "$OTHER" "$APP" "$B_BAR"
second_start "$OWNER" "$APP" "$A_BAR"
kill -0 "$A_PID" && kill -0 "$B_PID" || fail "a bar ended"
for pid in "$A_PID" "$B_PID"; do
    kill -TERM "$pid"
    TOVRA_PID=$pid
    wait_exit 20 || fail "a bar still runs after SIGTERM"
    [ "$TOVRA_RC" -eq 0 ] || fail "SIGTERM ended a bar with code $TOVRA_RC"
done
for u in "$OWNER" "$OTHER"; do
    own="$E2E_WORK/home-$u/.config/tovra"
    tr -d '\r' <"$own/tovra.ini" | grep -qx 'OnTop=[01]' || fail "the settings of $u were not saved in $own"
    tr -d '\r' <"$own/tovra.ini" | grep -qxF "1=Cap-$u" || fail "the settings of $u lost their caption"
    cmp -s "$own/Items.txt" "$APP/Items.txt" || fail "$u has no section names of their own in $own"
done
[ ! -e "$APP/tovra.ini" ] && [ ! -e "$APP/tovra.ini.lock" ] || fail "files written in the program folder"
echo "PASS"
