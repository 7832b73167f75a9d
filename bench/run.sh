#!/usr/bin/env bash
# Converts a 10-minute 48 kHz 24-bit stereo file with s32conv-cli, sox and ffmpeg, the
# same-channel conversion and the four-channel one in each mode, and measures the I/O floor
# (the same reads and writes without work, with and without the per-block header rewrite)
# in the same run. The commands are interleaved run by run, so that a change of the
# machine's load falls on all of them alike, and every output of ours is compared with
# sox's samples for the same job before its time counts. Prints the median wall times, the
# ratios, the system calls per block and the peak memory; for ours also the CPU time (user and
# system), and for the same-channel and the stereo four-channel job the block loop run on one
# thread (serial) and with its read-ahead thread (piped), each with its CPU time, over the
# long input and over a one-minute one (which the read-ahead threshold rests on).
# Usage: bench/run.sh [BUILD_DIR] [WORK_DIR]   (defaults: build, /dev/shm or /tmp)
# What it prints also goes to bench/results/FS.txt, FS the work folder's file system (tmpfs,
# ext4, ...), or to the file RESULTS names: the figures that the code's choices (read ahead or
# not, where, and from which length) rest on. Run it on tmpfs and on a disk folder.
# Then a batch (BATCH_FILES ten-second files with -j 1, 2, 4 and 8, each also forced onto one
# CPU with taskset -c 0, against a shell loop of sox over the same files) and a pipe (-o -
# into cat against the file output), interleaved too.
# Environment: RUNS (default 7), MINUTES (default 10), BATCH_FILES (default 40).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=${2:-$( [ -d /dev/shm ] && echo /dev/shm || echo /tmp )}/s32conv-bench
runs=${RUNS:-7}
minutes=${MINUTES:-10}
batch_files=${BATCH_FILES:-40}

# Timing a debug build says nothing: refuse a build directory configured otherwise.
type=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
if [ "$type" != Release ]; then
  echo "bench/run.sh: $build is not a Release build (CMAKE_BUILD_TYPE='$type');" \
       "configure one with: cmake -S . -B $build -DCMAKE_BUILD_TYPE=Release" >&2
  exit 2
fi
cmake --build "$build" --target s32conv-cli io_floor block_loop measure >/dev/null
mkdir -p "$work"
# ext4 shows as "ext2/ext3" to stat; df -T names it.
fs=$(df -T "$work" | awk 'NR == 2 { print $2 }')
results=${RESULTS:-bench/results/$fs.txt}
mkdir -p "$(dirname "$results")"
# Written whole or not at all: a run that stops on a mismatch leaves the last results.
exec > >(tee "$results.partial")
echo "bench/run.sh on $(date -u +%Y-%m-%d), commit $(git rev-parse --short HEAD 2>/dev/null ||
  echo unknown); $(nproc) CPUs ($(sed -n 's/^model name[^:]*: //p' /proc/cpuinfo | head -n 1)," \
  "Linux $(uname -r)); work folder on $fs; RUNS=$runs MINUTES=$minutes BATCH_FILES=$batch_files"
cli="$build/src/cli/s32conv-cli"
floor="$build/bench/io_floor"
loop="$build/bench/block_loop"
measure="$build/bench/measure"
trap 'rm -rf "$work"' EXIT
in="$work/in.wav"
sox -n -r 48000 -c 2 -b 24 "$in" synth "$((minutes * 60))" whitenoise vol 0.5
short="$work/short.wav"
sox -n -r 48000 -c 2 -b 24 "$short" synth 60 whitenoise vol 0.5

# The jobs: name, our options, sox's remix (empty: none), ffmpeg's pan (empty: none),
# and the floor's write size per block.
jobs=(
  "s32|||262144"
  "4ch stereo|-4 --ch34 stereo|1 2 1 2|c0=c0|c1=c1|c2=c0|c3=c1|524288"
  "4ch mono|-4 --ch34 mono|1 2 1v0.5,2v0.5 1v0.5,2v0.5|c0=c0|c1=c1|c2=0.5*c0+0.5*c1|c3=0.5*c0+0.5*c1|524288"
  "4ch mono-inverted|-4 --ch34 mono-inverted|1 2 1v0.5,2v0.5 1v-0.5,2v-0.5|c0=c0|c1=c1|c2=0.5*c0+0.5*c1|c3=-0.5*c0-0.5*c1|524288"
  "4ch mono-inverted2|-4 --ch34 mono-inverted2|1 2 1v-0.5,2v-0.5 1v0.5,2v0.5|c0=c0|c1=c1|c2=-0.5*c0-0.5*c1|c3=0.5*c0+0.5*c1|524288"
)
# Fields of a job line; the pan has '|' inside, so it is what lies between remix and size.
job_name() { cut -d'|' -f1 <<<"$1"; }
job_ours() { cut -d'|' -f2 <<<"$1"; }
job_remix() { cut -d'|' -f3 <<<"$1"; }
job_size() { awk -F'|' '{ print $NF }' <<<"$1"; }
job_pan() { awk -F'|' '{ s = ""; for (i = 4; i < NF; ++i) s = s (s ? "|" : "") $i; print s }' <<<"$1"; }

# Each job's reference samples: sox's own 32-bit conversion, raw.
for j in "${!jobs[@]}"; do
  remix=$(job_remix "${jobs[$j]}")
  # shellcheck disable=SC2086
  sox -D "$in" -t raw -b 32 -e signed-integer -L "$work/ref$j.raw" ${remix:+remix $remix}
done

declare -A times peaks cpus
# One timed run of a command under the key $1; the rest is the command.
timed() {
  local key=$1 t kib cpu
  shift
  # Every command writes a new file: truncating an old one would be timed too.
  rm -f "$work"/out*.wav
  read -r t kib cpu < <("$measure" "$@" 2>/dev/null | tail -n 1)
  times[$key]+="$t "
  cpus[$key]+="$cpu "
  [ "${peaks[$key]:-0}" -gt "$kib" ] || peaks[$key]=$kib
}
median() { tr ' ' '\n' <<<"${times[$1]}" | grep . | sort -g | sed -n "$(((runs + 1) / 2))p"; }
cpu_median() { tr ' ' '\n' <<<"${cpus[$1]}" | grep . | sort -g | sed -n "$(((runs + 1) / 2))p"; }
# The same-channel job (0) and the stereo four-channel one (1) also run the block loop alone,
# serial and piped; the options block_loop takes for them.
loop_jobs=(0 1)
loop_opts=("" "-4")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

for run in $(seq "$runs"); do
  for j in "${!jobs[@]}"; do
    job=${jobs[$j]}
    size=$(job_size "$job")
    remix=$(job_remix "$job")
    pan=$(job_pan "$job")
    rm -f "$work"/out*.wav
    timed "floor$j" "$floor" "$in" "$work/out_floor.wav" 196608 "$size"
    timed "floorrw$j" "$floor" "$in" "$work/out_floor.wav" 196608 "$size" rewrite
    # shellcheck disable=SC2086
    timed "sox$j" sox "$in" -b 32 "$work/out_sox.wav" ${remix:+remix $remix}
    if [ -n "$pan" ]; then
      timed "ff$j" ffmpeg -nostdin -loglevel error -y -i "$in" -af "pan=4.0|$pan" \
        -c:a pcm_s32le "$work/out_ff.wav"
    else
      timed "ff$j" ffmpeg -nostdin -loglevel error -y -i "$in" -c:a pcm_s32le "$work/out_ff.wav"
    fi
    # shellcheck disable=SC2046
    timed "ours$j" "$cli" -q -y $(job_ours "$job") -o "$work/out.wav" "$in"
    if ! tail -c +47 "$work/out.wav" | cmp -s - "$work/ref$j.raw"; then
      echo "bench/run.sh: run $run, $(job_name "$job"): our samples differ from sox's" >&2
      exit 1
    fi
    if [ "$j" -lt "${#loop_jobs[@]}" ]; then
      for way in serial piped; do
        # shellcheck disable=SC2086
        timed "$way$j" "$loop" "$in" "$work/out.wav" "$way" ${loop_opts[$j]}
        if ! tail -c +47 "$work/out.wav" | cmp -s - "$work/ref$j.raw"; then
          echo "bench/run.sh: run $run, $(job_name "$job"), $way: samples differ from sox's" >&2
          exit 1
        fi
        # And the one-minute input, where the read-ahead thread's start has to pay off sooner.
        # shellcheck disable=SC2086
        timed "short$way$j" "$loop" "$short" "$work/out.wav" "$way" ${loop_opts[$j]}
      done
    fi
  done
done

echo "input: $minutes min, 48 kHz, 24-bit stereo, $(stat -c %s "$in") bytes, in $work;" \
     "median of $runs interleaved runs; every output checked against sox"
printf '%-20s %8s %8s %8s %8s %8s  %6s %6s %6s %6s %8s\n' job ours sox ffmpeg floor floor+rw \
  /sox /ffmpeg /faster /fl+rw "peak KiB"
for j in "${!jobs[@]}"; do
  ours=$(median "ours$j") sox=$(median "sox$j") ff=$(median "ff$j")
  fl=$(median "floor$j") flrw=$(median "floorrw$j")
  best=$(awk -v a="$sox" -v b="$ff" 'BEGIN { print (a < b ? a : b) }')
  printf '%-20s %8.3f %8.3f %8.3f %8.3f %8.3f  %6s %6s %6s %6s %8s\n' "$(job_name "${jobs[$j]}")" \
    "$ours" "$sox" "$ff" "$fl" "$flrw" "$(ratio "$ours" "$sox")" "$(ratio "$ours" "$ff")" \
    "$(ratio "$ours" "$best")" "$(ratio "$ours" "$flrw")" "${peaks[ours$j]}"
done
echo
echo "wall and CPU (user + system) seconds of ours: the command line as it chooses, and the block"
echo "loop alone on one thread (serial) and with its read-ahead thread (piped)"
printf '%-20s %8s %8s  %8s %8s  %8s %8s  %7s %7s\n' job ours cpu serial cpu piped cpu \
  'p/s wall' 'p/s cpu'
for j in "${!jobs[@]}"; do
  if [ "$j" -lt "${#loop_jobs[@]}" ]; then
    printf '%-20s %8.3f %8.3f  %8.3f %8.3f  %8.3f %8.3f  %7s %7s\n' "$(job_name "${jobs[$j]}")" \
      "$(median "ours$j")" "$(cpu_median "ours$j")" "$(median "serial$j")" \
      "$(cpu_median "serial$j")" "$(median "piped$j")" "$(cpu_median "piped$j")" \
      "$(ratio "$(median "piped$j")" "$(median "serial$j")")" \
      "$(ratio "$(cpu_median "piped$j")" "$(cpu_median "serial$j")")"
  else
    printf '%-20s %8.3f %8.3f\n' "$(job_name "${jobs[$j]}")" "$(median "ours$j")" \
      "$(cpu_median "ours$j")"
  fi
done
for j in "${loop_jobs[@]}"; do
  printf '%-20s %8s %8s  %8.3f %8.3f  %8.3f %8.3f  %7s %7s\n' \
    "$(job_name "${jobs[$j]}"), 1 min" "" "" "$(median "shortserial$j")" \
    "$(cpu_median "shortserial$j")" "$(median "shortpiped$j")" "$(cpu_median "shortpiped$j")" \
    "$(ratio "$(median "shortpiped$j")" "$(median "shortserial$j")")" \
    "$(ratio "$(cpu_median "shortpiped$j")" "$(cpu_median "shortserial$j")")"
done

# --- A batch and a pipe ----------------------------------------------------------------------
batch="$work/batch"
mkdir -p "$batch/in" "$batch/ours" "$batch/sox"
for i in $(seq -w "$batch_files"); do
  sox -n -r 48000 -c 2 -b 24 "$batch/in/take$i.wav" synth 10 whitenoise vol 0.5
done
batch_inputs=("$batch"/in/*.wav)
sox_loop() {  # the same files, one sox after the other
  for f in "$batch"/in/*.wav; do sox "$f" -b 32 "$batch/sox/$(basename "$f")"; done
}
sox_parallel() {  # and eight at once, as -j 8 does
  printf '%s\0' "$batch"/in/*.wav |
    xargs -0 -P 8 -I{} sh -c 'sox "$1" -b 32 "$2/$(basename "$1")"' _ {} "$batch/sox"
}
# Every output of the batch against sox's samples of its input, and the pipe's bytes
# against the file output's.
check_batch() {
  for f in "${batch_inputs[@]}"; do
    out="$batch/ours/$(basename "$f" .wav)_32bit.wav"  # the same-channel default name
    if ! tail -c +47 "$out" | cmp -s - <(sox -D "$f" -t raw -b 32 -e signed-integer -L -); then
      echo "bench/run.sh: $1: our samples of $(basename "$f") differ from sox's" >&2
      exit 1
    fi
  done
}
for run in $(seq "$runs"); do
  for jobs_at_once in 1 2 4 8; do
    rm -f "$batch"/ours/*
    timed "batch$jobs_at_once" "$cli" -q -y -j "$jobs_at_once" -d "$batch/ours" "${batch_inputs[@]}"
    [ "$run" -eq 1 ] && check_batch "-j $jobs_at_once"
    rm -f "$batch"/ours/*
    timed "onecpu$jobs_at_once" taskset -c 0 "$cli" -q -y -j "$jobs_at_once" -d "$batch/ours" \
      "${batch_inputs[@]}"
    [ "$run" -eq 1 ] && check_batch "taskset -c 0, -j $jobs_at_once"
  done
  rm -f "$batch"/sox/*
  timed soxloop bash -c "$(declare -f sox_loop); batch=$batch; sox_loop"
  rm -f "$batch"/sox/*
  timed soxpar bash -c "$(declare -f sox_parallel); batch=$batch; sox_parallel"
  rm -f "$work"/out*.wav
  timed pipe bash -c "'$cli' -q -o - '$in' | cat > /dev/null"
  timed file bash -c "'$cli' -q -y -o '$work/out.wav' '$in'"
  if [ "$run" -eq 1 ] && ! "$cli" -q -o - "$in" | cmp -s - "$work/out.wav"; then
    echo "bench/run.sh: the bytes on standard output differ from the file output's" >&2
    exit 1
  fi
done
echo
echo "batch: $batch_files ten-second files (48 kHz, 24-bit stereo), median of $runs runs"
for jobs_at_once in 1 2 4 8; do
  printf '%-28s %8.3f s  cpu %7.3f s  (-j 1 / -j %d: %sx)\n' "s32conv-cli -j $jobs_at_once -d" \
    "$(median "batch$jobs_at_once")" "$(cpu_median "batch$jobs_at_once")" "$jobs_at_once" \
    "$(ratio "$(median batch1)" "$(median "batch$jobs_at_once")")"
  printf '%-28s %8.3f s  cpu %7.3f s  (its wall / one CPU\x27s: %sx)\n' "  the same, taskset -c 0" \
    "$(median "onecpu$jobs_at_once")" "$(cpu_median "onecpu$jobs_at_once")" \
    "$(ratio "$(median "batch$jobs_at_once")" "$(median "onecpu$jobs_at_once")")"
done
printf '%-28s %8.3f s\n' "sox, a shell loop" "$(median soxloop)" "sox, xargs -P 8" "$(median soxpar)"
echo "    -j 1 / sox loop: $(ratio "$(median batch1)" "$(median soxloop)")x;" \
     "-j 8 / sox loop: $(ratio "$(median batch8)" "$(median soxloop)")x;" \
     "-j 8 / -j 1: $(ratio "$(median batch8)" "$(median batch1)")x;" \
     "-j 8 / sox -P 8: $(ratio "$(median batch8)" "$(median soxpar)")x"
echo "pipe: $minutes min to standard output through cat: $(median pipe) s; to a file:" \
     "$(median file) s; pipe / file: $(ratio "$(median pipe)" "$(median file)")x"
echo

# System calls per block, counted by strace over a whole conversion (every thread).
if command -v strace >/dev/null; then
  blocks=$(( ($(stat -c %s "$in") - 44 + 196607) / 196608 ))
  for opts in "" "-4"; do
    # shellcheck disable=SC2086
    strace -f -c -o "$work/strace.txt" "$cli" -q -y $opts -o "$work/out.wav" "$in"
    calls=$(awk '$NF ~ /^(read|pread64|write|pwrite64|lseek)$/ { n += $(NF-1 - ($(NF-1) !~ /^[0-9]+$/)) } END { print n }' "$work/strace.txt")
    echo "system calls per block (${opts:-same channels}): $(ratio "$calls" "$blocks")" \
         "($calls reads, writes and seeks for $blocks blocks)"
  done
fi

read -r _ shortmem _ < <("$measure" "$cli" -q -y -4 -o "$work/out.wav" "$short" | tail -n 1)
echo "peak memory of -4: $shortmem KiB for 1 minute, ${peaks[ours1]} KiB for $minutes minutes"
mv "$results.partial" "$results"
