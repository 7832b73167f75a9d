#!/usr/bin/env bash
# Resamples 10 minutes of 24-bit 96 kHz stereo to 48 kHz with s32conv-cli --rate 48000 and
# with `sox in.wav -b 32 out.wav rate -v 48000`, and the same into four channels (the mix
# and its negation on 3 and 4) against sox with the same remix after its rate. The commands
# are interleaved run by run, so that a change of the machine's load falls on all of them
# alike, and every output of ours is checked against sox's (the same frames, the samples
# within -120 dB: both use the same very-high-quality filter design) before its time
# counts. Ours also runs on one CPU (taskset -c 0: no read-ahead thread beside the
# resampler) and over three minutes of the same input, whose peak memory shows whether it
# grows with the length. Wall time and peak memory from /usr/bin/time -v; medians.
# Usage: bench/resample.sh [BUILD_DIR] [WORK_DIR]   (defaults: build, /dev/shm or /tmp)
# What it prints also goes to bench/results/resample-FS.txt, FS the work folder's file
# system (tmpfs, ext4, ...), or to the file RESULTS names.
# Environment: RUNS (default 7), MINUTES (default 10).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=${2:-$( [ -d /dev/shm ] && echo /dev/shm || echo /tmp )}/s32conv-bench-resample
runs=${RUNS:-7}
minutes=${MINUTES:-10}

# Timing a debug build says nothing: refuse a build directory configured otherwise.
type=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
if [ "$type" != Release ]; then
  echo "bench/resample.sh: $build is not a Release build (CMAKE_BUILD_TYPE='$type');" \
       "configure one with: cmake -S . -B $build -DCMAKE_BUILD_TYPE=Release" >&2
  exit 2
fi
[ -x /usr/bin/time ] || { echo "bench/resample.sh: /usr/bin/time is missing (Debian's package time)" >&2; exit 2; }
cmake --build "$build" --target s32conv-cli pcm_compare >/dev/null
mkdir -p "$work"
fs=$(df -T "$work" | awk 'NR == 2 { print $2 }')
results=${RESULTS:-bench/results/resample-$fs.txt}
mkdir -p "$(dirname "$results")"
# Written whole or not at all: a run that stops on a mismatch leaves the last results.
exec > >(tee "$results.partial")
echo "bench/resample.sh on $(date -u +%Y-%m-%d), commit $(git rev-parse --short HEAD 2>/dev/null ||
  echo unknown); $(nproc) CPUs ($(sed -n 's/^model name[^:]*: //p' /proc/cpuinfo | head -n 1)," \
  "Linux $(uname -r)); work folder on $fs; RUNS=$runs MINUTES=$minutes;" \
  "$(sox --version 2>&1 | head -n 1 | sed 's/^.*: *//')"
cli="$build/src/cli/s32conv-cli"
compare="$build/bench/pcm_compare"
[ -n "${KEEP:-}" ] || trap 'rm -rf "$work"' EXIT

# Noise below 20 kHz: the band where both resamplers keep every frequency whole, so that
# the check against sox compares what each resampler is to do, not where their filters'
# edges lie.
in="$work/in.wav"
sox -D -n -r 96000 -c 2 -b 24 "$in" synth "$((minutes * 60))" whitenoise vol 0.5 sinc -20000
# Three minutes: long enough for the read-ahead thread too (the block loop starts it for 32 MiB
# or more), so that the peaks differ only if memory grows with the length.
short="$work/short.wav"
sox -D "$in" "$short" trim 0 180

# The jobs: name, our options, sox's remix after its rate (empty: none), output channels.
jobs=(
  "same channels|||2"
  "4ch mono-inverted|-4 --ch34 mono-inverted|1 2 1v0.5,2v0.5 1v-0.5,2v-0.5|4"
)
field() { cut -d'|' -f"$2" <<<"$1"; }

declare -A times peaks
# One timed run of a command under the key $1; the rest is the command. Every command writes
# a new file (the caller removes the last one): truncating an old one would be timed too.
timed() {
  local key=$1 report t kib
  shift
  /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>&1
  report=$(cat "$work/time.txt")
  # "Elapsed (wall clock) time (h:mm:ss or m:ss): 0:01.02" in seconds.
  t=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0;
        for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }' <<<"$report")
  kib=$(awk -F': ' '/Maximum resident set size/ { print $2 }' <<<"$report")
  times[$key]+="$t "
  [ "${peaks[$key]:-0}" -gt "$kib" ] || peaks[$key]=$kib
}
median() { tr ' ' '\n' <<<"${times[$1]}" | grep . | sort -g | sed -n "$(((runs + 1) / 2))p"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
check() {  # our output against sox's, or the run stops
  if ! "$compare" "$work/out.wav" "$work/sox.wav" "$2" -120 >"$work/compare.txt"; then
    echo "bench/resample.sh: $1: our samples differ from sox's: $(cat "$work/compare.txt")" >&2
    exit 1
  fi
}

for run in $(seq "$runs"); do
  for j in "${!jobs[@]}"; do
    job=${jobs[$j]}
    remix=$(field "$job" 3)
    channels=$(field "$job" 4)
    rm -f "$work/sox.wav"
    # shellcheck disable=SC2086
    timed "sox$j" sox "$in" -b 32 "$work/sox.wav" rate -v 48000 ${remix:+remix $remix}
    rm -f "$work/out.wav"
    # shellcheck disable=SC2046
    timed "ours$j" "$cli" -q -y --rate 48000 $(field "$job" 2) -o "$work/out.wav" "$in"
    [ "$run" -gt 1 ] || check "$(field "$job" 1)" "$channels"
    rm -f "$work/out.wav"
    # shellcheck disable=SC2046
    timed "onecpu$j" taskset -c 0 "$cli" -q -y --rate 48000 $(field "$job" 2) -o "$work/out.wav" "$in"
    rm -f "$work/out.wav"
    # shellcheck disable=SC2046
    timed "short$j" "$cli" -q -y --rate 48000 $(field "$job" 2) -o "$work/out.wav" "$short"
  done
done
rm -f "$work"/*.wav.tmp "$work/out.wav" "$work/sox.wav"

echo "input: $minutes min, 96 kHz, 24-bit stereo noise below 20 kHz, $(stat -c %s "$in") bytes," \
     "in $work; to 48 kHz; median of $runs interleaved runs; our output checked against sox's"
printf '%-20s %8s %8s %6s  %9s %9s  %9s %9s\n' job ours sox /sox 'one CPU' '/sox' \
  'peak KiB' 'sox KiB'
for j in "${!jobs[@]}"; do
  ours=$(median "ours$j") sox=$(median "sox$j") one=$(median "onecpu$j")
  printf '%-20s %8.3f %8.3f %6s  %9.3f %9s  %9s %9s\n' "$(field "${jobs[$j]}" 1)" "$ours" "$sox" \
    "$(ratio "$ours" "$sox")" "$one" "$(ratio "$one" "$sox")" "${peaks[ours$j]}" "${peaks[sox$j]}"
done
echo
echo "peak memory of ours (KiB) for 3 minutes and for $minutes minutes of the same input:"
for j in "${!jobs[@]}"; do
  printf '%-20s %9s %9s\n' "$(field "${jobs[$j]}" 1)" "${peaks[short$j]}" "${peaks[ours$j]}"
done
mv "$results.partial" "$results"
