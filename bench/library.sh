#!/usr/bin/env bash
# The library job: a folder of FLAC tracks (TRACKS of MINUTES each, 96 kHz 24-bit stereo,
# tagged) converted into 32-bit WAV files by s32conv-cli's folder walk (`-j N -d OUT LIB/`),
# against shell loops of sox, of ffmpeg and of `flac -dc | s32conv-cli -` over the same files
# at the same parallelism (`xargs -P N`), with N 1 and the machine's CPUs. The commands are
# interleaved run by run, so that a change of the machine's load falls on all of them alike;
# every output of ours is compared with the pipe's bytes before its time counts. Prints the
# median wall times, each against the fastest of the others, the CPU time and the peak
# memory of the largest single process (what one job holds, whatever the number of tracks).
# Usage: bench/library.sh [BUILD_DIR] [WORK_DIR]   (defaults: build, /dev/shm or /tmp)
# What it prints also goes to bench/results/library.txt (or the file RESULTS names).
# Environment: RUNS (default 3), TRACKS (default 40), MINUTES (default 3), JOBS (default:
# "1 $(nproc)").
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=${2:-$( [ -d /dev/shm ] && echo /dev/shm || echo /tmp )}/s32conv-library-bench
runs=${RUNS:-3}
tracks=${TRACKS:-40}
minutes=${MINUTES:-3}
parallel=${JOBS:-"1 $(nproc)"}

type=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
if [ "$type" != Release ]; then
  echo "bench/library.sh: $build is not a Release build (CMAKE_BUILD_TYPE='$type');" \
       "configure one with: cmake -S . -B $build -DCMAKE_BUILD_TYPE=Release" >&2
  exit 2
fi
for tool in sox ffmpeg flac metaflac; do
  command -v "$tool" >/dev/null ||
    { echo "bench/library.sh: $tool is needed (apt-get install sox ffmpeg flac)" >&2; exit 2; }
done
cmake --build "$build" --target s32conv-cli measure >/dev/null
cli=$(realpath "$build/src/cli/s32conv-cli")
measure=$(realpath "$build/bench/measure")
results=${RESULTS:-bench/results/library.txt}
mkdir -p "$work" "$(dirname "$results")"
trap 'rm -rf "$work"' EXIT
exec > >(tee "$results.partial")
echo "bench/library.sh on $(date -u +%Y-%m-%d), commit $(git rev-parse --short HEAD 2>/dev/null ||
  echo unknown); $(nproc) CPUs ($(sed -n 's/^model name[^:]*: //p' /proc/cpuinfo | head -n 1)," \
  "Linux $(uname -r)); work folder on $(df -T "$work" | awk 'NR == 2 { print $2 }');" \
  "RUNS=$runs TRACKS=$tracks MINUTES=$minutes JOBS='$parallel'"

# The library: albums of ten tracks, each a different mix of tones and pink noise (so that
# FLAC compresses it about as much as music), tagged.
lib="$work/Music"
make_track() {  # INDEX PATH
  local i=$1 path=$2
  sox -n -r 96000 -c 2 -b 24 "$path" synth "$((minutes * 60))" \
    sine $((200 + i * 37)) pinknoise sine $((3000 + i * 113)) remix 1,2v0.5 2,3v0.5 vol 0.25
  metaflac --set-tag="TITLE=Track $i" --set-tag="ARTIST=Bench" \
    --set-tag="ALBUM=Album $(((i - 1) / 10 + 1))" --set-tag="TRACKNUMBER=$i" "$path"
}
export -f make_track
export minutes
for i in $(seq "$tracks"); do
  album="$lib/Album $(((i - 1) / 10 + 1))"
  mkdir -p "$album"
  printf '%s\0%s\0' "$i" "$album/$(printf '%02d' "$i") Track.flac"
done | xargs -0 -n 2 -P "$(nproc)" bash -c 'make_track "$1" "$2"' _
flacs=("$lib"/*/*.flac)
echo "library: ${#flacs[@]} FLAC tracks, $minutes min each, 96 kHz 24-bit stereo," \
     "$(du -sb "$lib" | cut -f1) bytes"

declare -A times peaks cpus
timed() {  # KEY CMD...: one timed run into a fresh output folder
  local key=$1 t kib cpu
  shift
  rm -rf "$work/out"
  mkdir -p "$work/out"
  read -r t kib cpu < <("$measure" "$@" 2>/dev/null | tail -n 1)
  times[$key]+="$t "
  cpus[$key]+="$cpu "
  [ "${peaks[$key]:-0}" -gt "$kib" ] || peaks[$key]=$kib
}
median() { tr ' ' '\n' <<<"${times[$1]}" | grep . | sort -g | sed -n "$(((runs + 1) / 2))p"; }
cpu_median() { tr ' ' '\n' <<<"${cpus[$1]}" | grep . | sort -g | sed -n "$(((runs + 1) / 2))p"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# The loops: each input's output goes to out/ under the input's file name.
loop() {  # P COMMAND-TEXT (sh, with $1 the input and $2 the output)
  printf '%s\0' "${flacs[@]}" |
    xargs -0 -P "$1" -I{} sh -c "$2" _ {} "$work/out"
}
sox_job='sox "$1" -b 32 "$2/$(basename "$1" .flac).wav"'
ffmpeg_job='ffmpeg -nostdin -loglevel error -y -i "$1" -c:a pcm_s32le "$2/$(basename "$1" .flac).wav"'
pipe_job="flac -dcs \"\$1\" | '$cli' -q -y -o \"\$2/\$(basename \"\$1\" .flac).wav\" -"

# Our outputs against the pipe's, byte for byte: the same samples, the same header.
check() {  # KEEP-DIR LABEL
  local f name
  for f in "${flacs[@]}"; do
    name=$(basename "$f" .flac)
    album=$(basename "$(dirname "$f")")
    if ! cmp -s "$1/$album/${name}_32bit.wav" "$work/out/$name.wav"; then
      echo "bench/library.sh: $2: our output of $name differs from flac -dc | s32conv-cli's" >&2
      exit 1
    fi
  done
}

export PIPE_JOB=$pipe_job
for run in $(seq "$runs"); do
  for p in $parallel; do
    timed "ours$p" "$cli" -q -y -j "$p" -d "$work/out" "$lib/"
    [ "$run" -eq 1 ] && { rm -rf "$work/ours"; mv "$work/out" "$work/ours"; }
    timed "sox$p" bash -c "$(declare -f loop); flacs=(\"\$@\"); work='$work'; loop $p '$sox_job'" \
      _ "${flacs[@]}"
    timed "ffmpeg$p" bash -c \
      "$(declare -f loop); flacs=(\"\$@\"); work='$work'; loop $p '$ffmpeg_job'" _ "${flacs[@]}"
    timed "pipe$p" bash -c \
      "$(declare -f loop); flacs=(\"\$@\"); work='$work'; loop $p \"\$PIPE_JOB\"" _ "${flacs[@]}"
    [ "$run" -eq 1 ] && check "$work/ours" "-j $p"
  done
done
rm -rf "$work/ours" "$work/out"

echo "median of $runs interleaved runs; ours checked against the pipe's bytes"
printf '%-10s %-26s %9s %9s %9s %9s\n' parallel command wall cpu "peak KiB" "/fastest"
for p in $parallel; do
  best=
  for k in sox ffmpeg pipe; do
    t=$(median "$k$p")
    best=$(awk -v a="${best:-$t}" -v b="$t" 'BEGIN { print (a < b ? a : b) }')
  done
  for k in ours sox ffmpeg pipe; do
    case $k in
      ours) label="s32conv-cli -j $p -d" ;;
      sox) label="sox, xargs -P $p" ;;
      ffmpeg) label="ffmpeg, xargs -P $p" ;;
      pipe) label="flac -dc | s32conv-cli -P $p" ;;
    esac
    printf '%-10s %-26s %9.3f %9.3f %9s %9s\n' "$p" "$label" "$(median "$k$p")" \
      "$(cpu_median "$k$p")" "${peaks[$k$p]}" "$(ratio "$(median "$k$p")" "$best")"
  done
done
mv "$results.partial" "$results"
