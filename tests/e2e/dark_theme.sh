#!/usr/bin/env bash
# One palette under a dark desktop theme: each window of the program is shot
# under the default theme and under GTK's dark Adwaita through Qt's GTK
# platform theme: the bar, the configuration window's "Main" page (the check
# box "Authomatic Resize" checked, "Small Bar On Use" not) and with a list
# dropped down, the About box, the help viewer. In both, the checked box
# shows a dark tick on a light box (its darkest and lightest pixels far
# apart), and the check boxes, and every window, look the same under both
# themes (the help viewer: dark text on a light field in both, its face
# being the desktop's). The screenshots stay in the test's work folder (or
# SCREENSHOT_FOLDER).
#   dark_theme.sh PROGRAM_FOLDER [SCREENSHOT_FOLDER]
source "$(dirname "$0")/lib.sh"
e2e_init
shots=${2:-$E2E_WORK}
mkdir -p "$shots"
E2E_KEEP=1

# Where the check boxes are in the window's client area: the page starts
# below the notebook's three rows of 20-pixel tabs, and the boxes sit on the
# page at (224, 320) "Authomatic Resize" and (224, 296) "Small Bar On Use".
# The crop is the box's indicator, at the start of its 17-pixel row.
PAGE_TOP=60
CHECKED="14x14+224+$((PAGE_TOP + 320 + 1))"
UNCHECKED="14x14+224+$((PAGE_TOP + 296 + 1))"

start_x
copy_program "$1"
{
    printf '%s\r\n' "[Config]" "EditDir=$APP" "CheckImage=0" "BackColor1=-16" "BackColor2=8421376" \
        "ButtonsColor=-16" "Font1=MS Serif" "ColFont1=0" "Pos1=0" "Pos2=0" "Small=0" "Min=0" \
        "Uppercase=0" "Resize=1" ""
} >"$APP/tovra.ini"

# contrast IMAGE CROP: the darkest and lightest grey (0 to 100) in the crop.
contrast() {
    convert "$1" -crop "$2" +repage -colorspace Gray -format '%[fx:int(100*minima)] %[fx:int(100*maxima)]\n' info:
}

# shot NAME WID: the window's picture, once it is painted, as NAME.png.
shot() {
    settled "$2" || fail "$1 does not settle"
    import -window "$2" "$shots/$1.png"
}
shown() { [ -n "$(visible_windows "$1")" ]; }

# shoot THEME [VAR=VALUE...]: starts the bar with the variables set and
# shoots each of its windows as WINDOW-THEME.png: the bar; the configuration
# window's "Main" page, also with its "Horizontal" list dropped down (from
# the screen, the list being a window of its own); the About box; the help
# viewer. Then ends the bar.
shoot() {
    local theme=$1 wid
    shift
    step "$theme theme: the bar, the configuration window, the About box, the help viewer"
    (cd "$APP" && exec env "$@" ./tovra) >"$E2E_WORK/tovra.log" 2>&1 &
    TOVRA_PID=$!
    E2E_PIDS+=("$TOVRA_PID")
    wait_until 20 find_bar || fail "no window titled Tovra, 120 wide"
    xdotool mousemove 1000 700 # off the bar: no button under the pointer
    shot "bar-$theme" "$BAR"
    click "$BAR" 36 15 # Set Bar
    wait_until 10 cfg_visible || fail "Set Bar opened no configuration window"
    click "$CFG" 60 50 # the "Main" tab, in the row next to the page
    shot "cfg-$theme" "$CFG"
    click "$CFG" 110 $((PAGE_TOP + 186 + 20 + 10)) # the "Horizontal" list
    wait_until 10 dropdown_shown || fail "the list did not drop down"
    settled root || fail "the screen does not settle"
    geometry "$CFG"
    import -window root -crop "${W}x${H}+${X}+${Y}" +repage "$shots/list-$theme.png"
    xdotool key --clearmodifiers Escape
    wait_until 10 dropdown_gone || fail "Esc left the list open"
    close_window Configura || fail "the configuration window did not close"
    click "$BAR" 59 15 # Information
    wait_until 10 shown About || fail "no About box"
    wid=$(visible_windows About | head -1)
    shot "about-$theme" "$wid"
    close_window About || fail "the About box did not close"
    click "$BAR" 82 15 # Help
    wait_until 10 shown 'Tovra Help' || fail "no help viewer"
    wid=$(visible_windows 'Tovra Help' | head -1)
    shot "help-$theme" "$wid"
    close_window 'Tovra Help' || fail "the help viewer did not close"
    kill "$TOVRA_PID"
    wait_exit 20 || fail "the bar did not end"
}

shoot default
shoot dark QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark QT_DEBUG_PLUGINS=1
# A theme that did not load would leave the default one and prove nothing.
grep -q 'libqgtk3\.so" loaded library' "$E2E_WORK/tovra.log" ||
    fail "the GTK platform theme did not load: $(grep -i gtk3 "$E2E_WORK/tovra.log")"

step "the checked box shows a dark tick on a light box under both themes"
for name in default dark; do
    read -r darkest lightest < <(contrast "$shots/cfg-$name.png" "$CHECKED")
    echo "$name: darkest $darkest, lightest $lightest"
    [ "$darkest" -le 25 ] && [ "$lightest" -ge 90 ] ||
        fail "$name theme: the tick is not readable (darkest $darkest, lightest $lightest of 100)"
done

step "both check boxes, and every window, look the same under both themes"
for crop in "$CHECKED" "$UNCHECKED"; do
    convert "$shots/cfg-default.png" -crop "$crop" +repage "$E2E_WORK/a.png"
    convert "$shots/cfg-dark.png" -crop "$crop" +repage "$E2E_WORK/b.png"
    differ=$(compare -metric AE "$E2E_WORK/a.png" "$E2E_WORK/b.png" null: 2>&1 || true)
    [ "$differ" = 0 ] || fail "the box at $crop differs under the dark theme in $differ pixels"
done
for window in bar cfg list about; do
    differ=$(compare -metric AE "$shots/$window-default.png" "$shots/$window-dark.png" null: 2>&1 || true)
    [ "$differ" = 0 ] || fail "$window differs under the dark theme in $differ pixels"
done

# The help viewer's fixed-pitch face is the desktop's, so its size may
# differ; its colours may not: dark text on a light field.
step "the help viewer shows dark text on a light field under both themes"
for theme in default dark; do
    read -r darkest lightest mean < <(convert "$shots/help-$theme.png" -colorspace Gray \
        -format '%[fx:int(100*minima)] %[fx:int(100*maxima)] %[fx:int(100*mean)]\n' info:)
    echo "help, $theme: darkest $darkest, lightest $lightest, mean $mean"
    [ "$darkest" -le 25 ] && [ "$lightest" -ge 90 ] && [ "$mean" -ge 80 ] ||
        fail "$theme theme: the help is not dark on light (darkest $darkest, lightest $lightest, mean $mean)"
done
echo "PASS (screenshots in $shots)"
