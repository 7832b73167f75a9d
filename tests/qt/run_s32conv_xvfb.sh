#!/usr/bin/env bash
# The built window program on an X server of its own, driven as a user would: the warning
# box comes first and is answered with Return, then the main window appears at its place and
# size, and a click on "(4)終了" ends the program. A second run is driven by the keyboard
# alone: typing goes into the log, where the focus starts; Tab leaves it for "(1)", whose
# file dialog Space opens; Shift+Tab goes back into the log; Tab, Tab and Space press
# "(4)終了" (the disabled "(2)" is passed over). With SCREENSHOT, the screen before that last
# Space is saved there (ImageMagick's import).
#
# usage: run_s32conv_xvfb.sh path/to/s32conv [SCREENSHOT.png]
set -u

binary=${1:?usage: run_s32conv_xvfb.sh path/to/s32conv [SCREENSHOT.png]}
screenshot=${2:-}
# shellcheck source=xvfb_session.sh
source "$(dirname "$0")/xvfb_session.sh"
[[ -x $binary ]] || fail "no program at $binary"
start_xvfb 1024x768

start_program
geometry=$(xdotool getwindowgeometry "$main")
grep -q 'Position: 157,105' <<<"$geometry" || fail "main window not at 157,105: $geometry"
grep -q 'Geometry: 475x322' <<<"$geometry" || fail "main window not 475x322: $geometry"
# "(4)終了" is 129x25 at 16,104 within the window: click its middle.
xdotool mousemove --window "$main" 80 116 click 1
expect_exit "a click on (4)終了"

start_program
xdotool windowfocus --sync "$main"
xdotool type --delay 20 'abc'
xdotool key Tab space
dialog=$(wait_for 300 find_window '^Open a wav file$') || fail "Tab, Space did not press (1)"
xdotool windowfocus --sync "$dialog" key Escape
wait_gone '^Open a wav file$' || fail "the file dialog stayed open after Escape"
xdotool windowfocus --sync "$main"
xdotool key shift+Tab
xdotool type --delay 20 'd'
mark_screen "$screenshot"
xdotool key Tab Tab
screenshot_when_drawn "$screenshot"
# The program must still run: a Tab that went into the log pressed nothing.
kill -0 "$app_pid" 2>/dev/null || fail "the program ended before (4)終了 was pressed"
xdotool key space
expect_exit "Tab, Tab, Space from the log towards (4)終了"
echo "PASS"
