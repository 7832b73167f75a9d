#!/usr/bin/env bash
# Converts a 10-minute 48 kHz 24-bit stereo file with s32conv-cli, sox and ffmpeg, the
# same-channel conversion and the four-channel one in each mode, and measures the I/O floor
# (the same reads and writes without work) in the same run. Prints the median wall time of
# RUNS runs of each, the ratios, and the peak memory.
# Usage: bench/run.sh [BUILD_DIR] [WORK_DIR]   (defaults: build, /dev/shm or /tmp)
# Environment: RUNS (default 5), MINUTES (default 10).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=${2:-$( [ -d /dev/shm ] && echo /dev/shm || echo /tmp )}/s32conv-bench
runs=${RUNS:-5}
minutes=${MINUTES:-10}

# Timing a debug build says nothing: refuse a build directory configured otherwise.
type=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
if [ "$type" != Release ]; then
  echo "bench/run.sh: $build is not a Release build (CMAKE_BUILD_TYPE='$type');" \
       "configure one with: cmake -S . -B $build -DCMAKE_BUILD_TYPE=Release" >&2
  exit 2
fi
cmake --build "$build" --target s32conv-cli io_floor measure >/dev/null
cli="$build/src/cli/s32conv-cli"
floor="$build/bench/io_floor"
measure="$build/bench/measure"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
in="$work/in.wav"
sox -n -r 48000 -c 2 -b 24 "$in" synth "$((minutes * 60))" whitenoise vol 0.5
short="$work/short.wav"
sox -n -r 48000 -c 2 -b 24 "$short" synth 60 whitenoise vol 0.5

# median wall time (and the largest peak memory) of $runs runs of a command
time_of() {
  local times=() peak=0 t kib
  for _ in $(seq "$runs"); do
    rm -f "$work"/out*.wav
    read -r t kib < <("$measure" "$@" 2>/dev/null | tail -n 1)
    times+=("$t")
    [ "$kib" -gt "$peak" ] && peak=$kib
  done
  printf '%s %s\n' "$(printf '%s\n' "${times[@]}" | sort -g | sed -n "$(((runs + 1) / 2))p")" "$peak"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
row() {  # name ours sox ffmpeg floor peak
  printf '%-22s %8.3f s  %6sx sox  %6sx ffmpeg  %6sx floor  %7s KiB\n' "$1" "$2" \
    "$(ratio "$2" "$3")" "$(ratio "$2" "$4")" "$(ratio "$2" "$5")" "$6"
}
peer() { printf '%-22s %8.3f s  %7s KiB\n' "$1" "$2" "$3"; }

echo "input: $minutes min, 48 kHz, 24-bit stereo, $(stat -c %s "$in") bytes, in $work; median of $runs runs"
ffmpeg_s32() { ffmpeg -nostdin -loglevel error -y -i "$in" "$@" -c:a pcm_s32le "$work/out_ff.wav"; }

read -r floor2 _ < <(time_of "$floor" "$in" "$work/out_floor.wav" 196608 262144)
read -r sox2 soxmem < <(time_of sox "$in" -b 32 "$work/out_sox.wav")
read -r ff2 ffmem < <(time_of bash -c "$(declare -f ffmpeg_s32); in=$in work=$work; ffmpeg_s32")
read -r ours2 ourmem < <(time_of "$cli" -q -y -o "$work/out.wav" "$in")
peer "floor (2 ch)" "$floor2" -
peer "sox -b 32" "$sox2" "$soxmem"
peer "ffmpeg pcm_s32le" "$ff2" "$ffmem"
row "s32conv-cli (3b)" "$ours2" "$sox2" "$ff2" "$floor2" "$ourmem"

read -r floor4 _ < <(time_of "$floor" "$in" "$work/out_floor.wav" 196608 524288)
peer "floor (4 ch)" "$floor4" -
declare -A remix=(
  [stereo]="1 2 1 2"
  [mono]="1 2 1v0.5,2v0.5 1v0.5,2v0.5"
  [mono-inverted]="1 2 1v0.5,2v0.5 1v-0.5,2v-0.5"
  [mono-inverted2]="1 2 1v-0.5,2v-0.5 1v0.5,2v0.5"
)
declare -A pan=(
  [stereo]="c2=c0|c3=c1"
  [mono]="c2=0.5*c0+0.5*c1|c3=0.5*c0+0.5*c1"
  [mono-inverted]="c2=0.5*c0+0.5*c1|c3=-0.5*c0-0.5*c1"
  [mono-inverted2]="c2=-0.5*c0-0.5*c1|c3=0.5*c0+0.5*c1"
)
for mode in stereo mono mono-inverted mono-inverted2; do
  # shellcheck disable=SC2086
  read -r sox4 _ < <(time_of sox "$in" -b 32 "$work/out_sox.wav" remix ${remix[$mode]})
  read -r ff4 _ < <(time_of ffmpeg -nostdin -loglevel error -y -i "$in" \
    -af "pan=4.0|c0=c0|c1=c1|${pan[$mode]}" -c:a pcm_s32le "$work/out_ff.wav")
  read -r ours4 mem4 < <(time_of "$cli" -q -y -4 --ch34 "$mode" -o "$work/out.wav" "$in")
  peer "sox remix ($mode)" "$sox4" -
  peer "ffmpeg pan ($mode)" "$ff4" -
  row "s32conv-cli -4 $mode" "$ours4" "$sox4" "$ff4" "$floor4" "$mem4"
  best=$(awk -v a="$sox4" -v b="$ff4" 'BEGIN { print (a < b ? a : b) }')
  echo "    vs the faster peer: $(ratio "$ours4" "$best")x"
done

read -r _ shortmem < <(time_of "$cli" -q -y -4 -o "$work/out.wav" "$short")
echo "peak memory of -4: $shortmem KiB for 1 minute, $mem4 KiB for $minutes minutes"
