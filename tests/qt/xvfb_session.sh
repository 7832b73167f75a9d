# shellcheck shell=bash
# Shared by the scripts that drive the built window program on an X server of their own:
# source it, then call start_xvfb WIDTHxHEIGHT. It keeps its files in $work, starts the
# program with start_program (which answers the warning box and sets $main to the main
# window) and checks its end with expect_exit; everything it started ends with the script,
# and so does a helper whose pid the sourcing script keeps in `helper_pid`. The sourcing
# script sets `binary`, the program to start. Every wait is for something the script can
# see, bounded only so that a thing that never comes fails the test.
# shellcheck disable=SC2034,SC2154  # main is the sourcing script's, and so is binary

work=$(mktemp -d)
xvfb_pid=
app_pid=
helper_pid=
main=

cleanup() {
    local pid
    for pid in "$app_pid" "$helper_pid" "$xvfb_pid"; do
        if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then kill "$pid"; fi
    done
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
    local tries=$1 i out
    shift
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

# Waits until no mapped window's title matches the pattern.
wait_gone() {
    local i
    for ((i = 0; i < 300; i++)); do
        [[ -z $(find_window "$1") ]] && return 0
        sleep 0.1
    done
    return 1
}

# Prints "ended" when the process has ended.
ended() { kill -0 "$1" 2>/dev/null || echo ended; }

# Starts Xvfb with one screen of the given size; exports DISPLAY. There is no window
# manager: windows have no frame and take the focus only when given it.
start_xvfb() {
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY
    # Xvfb picks a free display itself and writes its number once it accepts clients. On a
    # loaded machine a server has been seen to write it and then take no client: the
    # display is used once a client has talked to it, else a second server is started.
    # -noreset: by default the server resets when its last client leaves, and a client that
    # connects meanwhile (the program, after the check's xdotool) is refused.
    local display attempt
    for attempt in 1 2; do
        : >"$work/display"
        Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp -noreset 3>"$work/display" \
            2>"$work/xvfb.log" &
        xvfb_pid=$!
        display=$(wait_for 100 cat "$work/display") || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
        export DISPLAY=":$display"
        wait_for 100 xdotool getdisplaygeometry >/dev/null && return 0
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
        echo "Xvfb on $DISPLAY took no client (attempt $attempt): $(cat "$work/xvfb.log")" >&2
    done
    fail "no X server took a client"
}

# Starts the program (with the environment given as NAME=VALUE arguments), answers the
# warning and sets `main` to the main window.
start_program() {
    env "$@" "$binary" >"$work/app.log" 2>&1 &
    app_pid=$!
    local warning
    warning=$(wait_for 300 find_window '^ご注意$') || fail "no warning box"
    # The main window must not be there before the warning is answered.
    if [[ -n $(find_window '4chに変換$') ]]; then fail "main window shown before the warning"; fi
    # Give the box the focus directly and press its default button.
    xdotool windowfocus --sync "$warning" key Return
    main=$(wait_for 300 find_window '^ S24_3LE\(3バイト\) から S32_LE\(4バイト\)4chに変換$') ||
        fail "no main window after the warning"
    if [[ -n $(find_window '^ご注意$') ]]; then fail "warning box still open"; fi
}

# Waits for the program to end by itself, and checks that it ended well.
expect_exit() {
    wait_for 300 ended "$app_pid" >/dev/null || fail "the program did not end after $1"
    wait "$app_pid"
    local status=$?
    app_pid=
    [[ $status -eq 0 ]] || fail "the program ended with status $status"
}

# Screenshots, when a name is given and ImageMagick is there: mark_screen NAME remembers
# the screen as it is, and screenshot_when_drawn NAME saves the whole screen to NAME once
# the program has drawn what changed since then: the screen differs from the marked one
# and two looks in a row agree. (The picture is for a person to look at; a screen that
# never changes is saved as it is after 30 s.)
wants_screenshot() { [[ -n $1 ]] && command -v import >/dev/null; }

screen_pixels() { import -display "$DISPLAY" -window root rgb:"$1" || fail "no screenshot"; }

mark_screen() {
    if wants_screenshot "$1"; then screen_pixels "$work/marked.rgb"; fi
}

screenshot_when_drawn() {
    wants_screenshot "$1" || return 0
    local i
    screen_pixels "$work/last.rgb"
    for ((i = 0; i < 300; i++)); do
        sleep 0.1
        screen_pixels "$work/now.rgb"
        if ! cmp -s "$work/now.rgb" "$work/marked.rgb" &&
            cmp -s "$work/now.rgb" "$work/last.rgb"; then
            break
        fi
        mv "$work/now.rgb" "$work/last.rgb"
    done
    import -display "$DISPLAY" -window root "$1" || fail "no screenshot"
}
