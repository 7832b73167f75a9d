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
work=$(mktemp -d)
xvfb_pid=
app_pid=

cleanup() {
    if [[ -n $app_pid ]] && kill -0 "$app_pid" 2>/dev/null; then kill "$app_pid"; fi
    if [[ -n $xvfb_pid ]] && kill -0 "$xvfb_pid" 2>/dev/null; then kill "$xvfb_pid"; fi
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    if [[ -s $work/app.log ]]; then
        echo "--- program output" >&2
        cat "$work/app.log" >&2
    fi
    exit 1
}

# Polls `command...` every 0.1 s, up to `tries` times, until it prints something.
wait_for() {
    local tries=$1
    shift
    local out
    for ((i = 0; i < tries; i++)); do
        out=$("$@" 2>/dev/null | head -n 1)
        if [[ -n $out ]]; then
            printf '%s\n' "$out"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# Mapped windows whose title matches the pattern.
find_window() { xdotool search --onlyvisible --name "$1"; }

[[ -x $binary ]] || fail "no program at $binary"

# Xvfb picks a free display itself and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
display=$(wait_for 100 cat "$work/display") || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$display"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

# Starts the program, answers the warning and sets `main` to the main window.
start_program() {
    "$binary" >"$work/app.log" 2>&1 &
    app_pid=$!
    local warning
    warning=$(wait_for 150 find_window '^ご注意$') || fail "no warning box"
    # The main window must not be there before the warning is answered.
    if [[ -n $(find_window '4chに変換$') ]]; then fail "main window shown before the warning"; fi
    # There is no window manager: give the box the focus directly and press its default button.
    xdotool windowfocus --sync "$warning" key Return
    main=$(wait_for 150 find_window '^ S24_3LE\(3バイト\) から S32_LE\(4バイト\)4chに変換$') ||
        fail "no main window after the warning"
    if [[ -n $(find_window '^ご注意$') ]]; then fail "warning box still open"; fi
}

# Waits for the program to end by itself, and checks that it ended well.
expect_exit() {
    for ((i = 0; i < 100; i++)); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$app_pid" 2>/dev/null; then fail "the program did not end after $1"; fi
    wait "$app_pid"
    local status=$?
    app_pid=
    [[ $status -eq 0 ]] || fail "the program ended with status $status"
}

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
dialog=$(wait_for 100 find_window '^Open a wav file$') || fail "Tab, Space did not press (1)"
xdotool windowfocus --sync "$dialog" key Escape
for ((i = 0; i < 50; i++)); do
    [[ -z $(find_window '^Open a wav file$') ]] && break
    sleep 0.1
done
[[ -z $(find_window '^Open a wav file$') ]] || fail "the file dialog stayed open after Escape"
xdotool windowfocus --sync "$main"
xdotool key shift+Tab
xdotool type --delay 20 'd'
xdotool key Tab Tab
sleep 0.3
if [[ -n $screenshot ]] && command -v import >/dev/null; then
    import -display "$DISPLAY" -window root "$screenshot" || fail "no screenshot"
fi
# The program must still run: a Tab that went into the log pressed nothing.
kill -0 "$app_pid" 2>/dev/null || fail "the program ended before (4)終了 was pressed"
xdotool key space
expect_exit "Tab, Tab, Space from the log towards (4)終了"
echo "PASS"
