#!/usr/bin/env bash
# The program folder as the run command builds it, started once on a real
# desktop: the bar maps, and once the first start's questions are answered
# the exit button ends the program with code 0. A copy is started, so the
# folder itself keeps no settings of the test.
#   program_start.sh PROGRAM_FOLDER
source "$(dirname "$0")/lib.sh"
e2e_init
start_x
copy_program "$1"
rm -f "$APP/tovra.ini"
start_tovra

step "the bar maps"
wait_until 20 find_bar || fail "no bar: $(cat "$E2E_WORK/tovra.log")"

step "the first start's error boxes are answered"
n=0
while sleep 1 && box=$(error_boxes | head -1) && [ -n "$box" ]; do
    n=$((n + 1))
    [ "$n" -le 4 ] || fail "error boxes keep coming"
    geometry "$box"
    click "$box" $((W - 52)) $((H - 24)) # OK
done

step "the exit button ends the program with code 0"
click "$BAR" 105 15
wait_exit 20 || fail "tovra still runs after the exit button"
[ "$TOVRA_RC" -eq 0 ] || fail "tovra ended with code $TOVRA_RC"
echo "PASS"
