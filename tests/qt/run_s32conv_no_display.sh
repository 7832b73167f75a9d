#!/usr/bin/env bash
# The built window program without a display it can use: no display named at all (an
# environment of PATH alone), an X display with no server, a Wayland socket that is not
# there, and both; and, where Qt has no Wayland plugin, a Wayland socket that answers. Each
# time one line on stderr that says so, names what it tried and s32conv-cli, exit status 1,
# no abort.
#
# usage: run_s32conv_no_display.sh path/to/s32conv
set -u
binary=${1:?usage: run_s32conv_no_display.sh path/to/s32conv}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
err=$work/err

# A display number that no X server has: neither its socket (in the folder or abstract),
# nor its lock file.
free_display() {
    local n
    for ((n = 150; n < 400; n++)); do
        [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
        grep -q "@/tmp/.X11-unix/X$n\$" /proc/net/unix 2>/dev/null && continue
        echo ":$n"
        return 0
    done
    return 1
}
x=$(free_display) || { echo "FAIL: no free display number" >&2; exit 1; }

failed=0
# expect_refusal WHAT TEXT... -- NAME=VALUE...: the program in an environment of PATH and
# the variables; its line names every TEXT.
expect_refusal() {
    local what=$1
    shift
    local texts=()
    while [[ $1 != -- ]]; do
        texts+=("$1")
        shift
    done
    shift
    env -i PATH="$PATH" "$@" timeout 30 "$binary" >/dev/null 2>"$err"
    local status=$? problem=""
    [[ $status -eq 1 ]] || problem="exit status $status, not 1"
    [[ -z $problem && $(wc -l <"$err") -ne 1 ]] && problem="not one line on stderr"
    for text in display s32conv-cli "${texts[@]}"; do
        [[ -z $problem ]] && ! grep -qF -- "$text" "$err" && problem="the line does not name $text"
    done
    if [[ -n $problem ]]; then
        echo "FAIL ($what): $problem" >&2
        cat "$err" >&2
        failed=1
    fi
}

expect_refusal "nothing set" "neither DISPLAY nor WAYLAND_DISPLAY is set" --
expect_refusal "X display without a server" "X display $x named by DISPLAY" -- DISPLAY="$x"
expect_refusal "Wayland display without a socket" "Wayland display none-here" -- \
    WAYLAND_DISPLAY=none-here XDG_RUNTIME_DIR="$work"
expect_refusal "both, neither there" "X display $x" "Wayland display none-here" -- \
    DISPLAY="$x" WAYLAND_DISPLAY=none-here XDG_RUNTIME_DIR="$work"

# A socket that takes connections and never speaks: where Qt has no Wayland plugin, it is a
# display the program cannot use.
plugins=$(qtpaths6 --plugin-dir 2>/dev/null)
if [[ -z $plugins ]]; then
    echo "no qtpaths6 to find Qt's plugins: no case of a Wayland display without Qt's plugin"
elif compgen -G "$plugins/platforms/*qwayland*" >/dev/null; then
    echo "Qt's Wayland plugin is installed: no case of a Wayland display without it"
else
    python3 -c 'import socket, sys, time
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen(8)
time.sleep(120)' "$work/listening" &
    listener=$!
    for ((i = 0; i < 300; i++)); do
        [[ -S $work/listening ]] && break
        sleep 0.1
    done
    expect_refusal "Wayland display without Qt's plugin" "Wayland display listening" "qt6-wayland" -- \
        WAYLAND_DISPLAY=listening XDG_RUNTIME_DIR="$work"
    kill "$listener"
    wait "$listener" 2>/dev/null
fi
[[ $failed -eq 0 ]] || exit 1
echo "PASS"
