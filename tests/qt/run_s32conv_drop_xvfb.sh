#!/usr/bin/env bash
# The built window program on a 1280x800 X server of its own, with files dragged onto it by
# a real drag source (s32conv_drag_source, standing in for a file manager) and the mouse
# moved by xdotool:
# - at QT_SCALE_FACTOR=2 the window, whose described place would run off the bottom, is
#   moved up just far enough to lie on the screen (SCALED.png shows it);
# - two files dropped on the window are refused;
# - one file dropped on the log is taken as (1)'s choice: "(2)" becomes usable, its save
#   dialog offers the default output name, and "(3)" then writes the file under that name
#   (DROPPED.png shows the window after the drop);
# - a file dropped while (2)'s dialog is open is refused.
#
# usage: run_s32conv_drop_xvfb.sh path/to/s32conv path/to/s32conv_drag_source
#                                 [SCALED.png [DROPPED.png]]
set -u

usage="usage: run_s32conv_drop_xvfb.sh path/to/s32conv path/to/s32conv_drag_source [SCALED.png [DROPPED.png]]"
binary=${1:?$usage}
drag_source=${2:?$usage}
scaled_png=${3:-}
dropped_png=${4:-}
# shellcheck source=xvfb_session.sh
source "$(dirname "$0")/xvfb_session.sh"
[[ -x $binary ]] || fail "no program at $binary"
[[ -x $drag_source ]] || fail "no drag source at $drag_source"
start_xvfb 1280x800
export LC_ALL=C.UTF-8

# At a scale factor of 2 the window is 950x644 device pixels; at its described place
# (314,210) it would end at 854, below the screen's 800.
mark_screen "$scaled_png"
start_program QT_SCALE_FACTOR=2
geometry=$(xdotool getwindowgeometry "$main")
grep -q 'Position: 314,156' <<<"$geometry" || fail "scaled window not moved to 314,156: $geometry"
grep -q 'Geometry: 950x644' <<<"$geometry" || fail "scaled window not 950x644: $geometry"
screenshot_when_drawn "$scaled_png"
xdotool mousemove --window "$main" 160 232 click 1  # the middle of "(4)終了", scaled
expect_exit "a click on (4)終了 at scale 2"

# A 16-bit stereo WAV file: the 44-byte header and four frames.
wav_header='RIFF\x34\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x02\x00\x44\xac\x00\x00'
wav_header+='\x10\xb1\x02\x00\x04\x00\x10\x00data\x10\x00\x00\x00'
mkdir "$work/takes"
for name in take1 take2 take3; do
    printf '%b' "$wav_header" >"$work/takes/$name.wav"
    head -c 16 /dev/urandom >>"$work/takes/$name.wav"
done

# Prints "more" when the drag source has said more than $1 answers.
more_answers() { (($(grep -c '^answer' "$work/drag.out") > $1)) && echo more; }

# Drags the given files from a new drag source at 900,600 to the point X,Y of the screen and
# drops them there; sets `taken` to what the target took ("copy", "ignore", ...). The
# pointer enters the window at 600,400 and goes on to X,Y in steps, each once the target's
# answer to the one before is back: while the source waits for an answer it sends no
# position, and the answer to the last one decides what the drop does.
drag_to() {
    local x=$1 y=$2 step answers
    shift 2
    "$drag_source" 900 600 "$@" >"$work/drag.out" 2>"$work/drag.log" &
    helper_pid=$!
    wait_for 300 find_window '^drag source$' >/dev/null || fail "no drag source window"
    xdotool mousemove --sync 960 630 mousedown 1
    wait_for 300 grep -x dragging "$work/drag.out" >/dev/null ||
        fail "no drag began: $(cat "$work/drag.log")"
    for step in 0 1 2 3 4; do
        answers=$(grep -c '^answer' "$work/drag.out")
        xdotool mousemove --sync $((600 + (x - 600) * step / 4)) $((400 + (y - 400) * step / 4))
        wait_for 300 more_answers "$answers" >/dev/null ||
            fail "the target did not answer move $step of the drag to $x,$y"
    done
    xdotool mouseup 1
    # The source ends once the target is done with the drop.
    wait_for 300 ended "$helper_pid" >/dev/null ||
        fail "the drag source did not end: $(cat "$work/drag.out" "$work/drag.log")"
    wait "$helper_pid"
    helper_pid=
    taken=$(grep -v -e '^answer' -e '^dragging$' "$work/drag.out" | tail -n 1)
}

start_program
# The window is at 157,105 with no frame; the log (16,168 385x81) has its middle at 365,313.
drag_to 500 150 "$work/takes/take2.wav" "$work/takes/take3.wav"
[[ $taken == ignore ]] || fail "two files dropped on the window were taken: '$taken'"
mark_screen "$dropped_png"
drag_to 365 313 "$work/takes/take1.wav"
[[ $taken == copy ]] || fail "one file dropped on the log was not taken as a copy: '$taken'"
screenshot_when_drawn "$dropped_png"

# "(2)" (16,40 129x25) is usable only if the drop was (1)'s choice; its dialog opens with
# the default output name, which Return accepts.
xdotool mousemove --window "$main" 80 52 click 1
dialog=$(wait_for 300 xdotool search --onlyvisible --name '^Save As$') ||
    fail "(2) did not open its dialog after the drop"
drag_to 365 313 "$work/takes/take3.wav"
[[ $taken == ignore ]] || fail "a file dropped while (2)'s dialog was open was taken: '$taken'"
xdotool windowfocus --sync "$dialog" key Return
wait_gone '^Save As$' || fail "(2)'s dialog stayed open after Return"
# "(3)" (16,72 129x25) converts into the default name.
xdotool windowfocus --sync "$main"
xdotool mousemove --window "$main" 80 84 click 1
output=$work/takes/take1_32bit_4ch.wav
# Prints "written" once the output has its 46-byte header and four frames of 16 bytes.
written() { [[ $(stat -c %s "$output" 2>/dev/null) == 110 ]] && echo written; }
wait_for 300 written >/dev/null
[[ -f $output ]] || fail "no output under the default name: $(ls "$work/takes")"
size=$(stat -c %s "$output")
[[ $size == 110 ]] || fail "the output has $size bytes, not the 46-byte header and 4x16"
channels=$(od -An -tu2 -j22 -N2 "$output" | tr -d ' ')
[[ $channels == 4 ]] || fail "the output has $channels channels, not 4"
[[ ! -e $work/takes/take2_32bit_4ch.wav && ! -e $work/takes/take3_32bit_4ch.wav ]] ||
    fail "a refused drop was converted: $(ls "$work/takes")"

xdotool mousemove --window "$main" 80 116 click 1
expect_exit "a click on (4)終了"
echo "PASS"
