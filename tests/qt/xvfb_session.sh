# shellcheck shell=bash
# Shared by the scripts that drive the built window program on an X server of their own:
# source it, then call start_xvfb WIDTHxHEIGHT. It keeps its files in $work, starts the
# program with start_program (which answers the warning box and sets $main to the main
# window) and checks its end with expect_exit; everything it started ends with the script.
# The sourcing script sets `binary`, the program to start.
# shellcheck disable=SC2034,SC2154  # main is the sourcing script's, and so is binary

work=$(mktemp -d)
xvfb_pid=
app_pid=
main=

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

# Waits until no mapped window's title matches the pattern.
wait_gone() {
    for ((i = 0; i < 50; i++)); do
        [[ -z $(find_window "$1") ]] && return 0
        sleep 0.1
    done
    return 1
}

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
        wait_for 50 xdotool getdisplaygeometry >/dev/null && return 0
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
    warning=$(wait_for 150 find_window '^ご注意$') || fail "no warning box"
    # The main window must not be there before the warning is answered.
    if [[ -n $(find_window '4chに変換$') ]]; then fail "main window shown before the warning"; fi
    # Give the box the focus directly and press its default button.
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

# Saves the whole screen to the file, when a name is given and ImageMagick is there.
screenshot() {
    if [[ -n $1 ]] && command -v import >/dev/null; then
        import -display "$DISPLAY" -window root "$1" || fail "no screenshot"
    fi
}
