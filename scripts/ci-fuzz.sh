#!/usr/bin/env bash
# CI: fuzzes every fuzz target of tests/fuzz (the form, the tag chunk walk, the stream source,
# the option parser, the file-type sniffing) for a bounded time in all. Builds them with clang
# in build-fuzz and runs them one after another, each on every core for its share of the time
# that is left, from a copy of its committed seed folders (which stay as they are). Fails on
# any finding in any target: a crash, a sanitizer report, a leak, a timeout, a failed check,
# or a file a target leaves behind. Prints how many inputs ran in each target, on how many
# cores. Usage: scripts/ci-fuzz.sh [seconds]   (default 120 in all; FUZZ_JOBS=n sets the
# number of workers, which is the number of cores otherwise)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-120}
cores=$(nproc)
jobs=${FUZZ_JOBS:-$cores}
build=$root/build-fuzz
findings=$build/fuzz-findings

# The headless build's needs and the
# fuzzer's: clang, its sanitizer and libFuzzer runtimes, the symbolizer for the reports.
scripts/install-packages.sh cmake make pkg-config libsndfile1-dev libtag1-dev libsoxr-dev \
    libgtest-dev clang libclang-rt-14-dev llvm-14

started=$(date +%s)
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DS32CONV_FUZZ=ON -DS32CONV_WINDOW=OFF --no-warn-unused-cli >/dev/null
cmake --build "$build" --target s32conv_fuzz -j"$cores"
built=$(date +%s)
# One line per target: its name, its longest input, its seed folders under tests/fuzz/corpus.
mapfile -t targets <"$build/fuzz-targets.txt"

# The targets write their files in a folder of each worker's own below TMPDIR: on tmpfs
# where there is one.
shm=/dev/shm
[ -d "$shm" ] && [ -w "$shm" ] || shm=${TMPDIR:-/tmp}
work=$(mktemp -d -p "$shm" s32conv-ci-fuzz.XXXXXX)
trap 'rm -rf "$work"' EXIT
rm -rf "$findings"
mkdir -p "$findings"
symbolizer=$(command -v llvm-symbolizer-14 || command -v llvm-symbolizer)

# The sum, or the largest, of a libFuzzer final stat over the worker logs given after it.
sum_stat() {
    local key=$1; shift
    cat "$@" | awk -v key="stat::$key:" '$1 == key { s += $2 } END { print s + 0 }'
}
max_stat() {
    local key=$1; shift
    cat "$@" | awk -v key="stat::$key:" '$1 == key && $2 > m { m = $2 } END { print m + 0 }'
}
per_second() { echo $(($1 / ($2 > 0 ? $2 : 1))); }

first_report='/^==[0-9]*==ERROR\|^s32conv_fuzz: \|runtime error: \|^SUMMARY: /'
# Prints to stderr what target $1 (run in $2, which its launcher left with status $3) found,
# as its first report, its saved inputs and what it left behind; returns 1 when there is any.
report_findings() {
    local name=$1 dir=$2 status=$3 log input
    local logs=("$dir"/logs/fuzz-*.log) reported=() saved=("$findings/$name"/*) left=()
    [ -e "${logs[0]}" ] || logs=()
    [ -e "${saved[0]}" ] || saved=()
    for log in "${logs[@]}"; do
        if grep -qE '^(==[0-9]+==ERROR|SUMMARY: |s32conv_fuzz: |.*runtime error: )' "$log"; then
            reported+=("$log")
        fi
    done
    # Each worker removes its folder as it ends; libFuzzer writes only its logs here.
    mapfile -t left < <(find "$dir/tmp" -mindepth 1
        find "$dir/logs" -mindepth 1 ! -name 'fuzz-*.log')
    if [ "$status" -eq 0 ] && [ ${#reported[@]} -eq 0 ] && [ ${#saved[@]} -eq 0 ] &&
        [ ${#left[@]} -eq 0 ]; then
        return 0
    fi
    {
        echo "Fuzzing $name FAILED (launcher status $status)"
        for log in "${reported[@]}"; do
            if [ "$log" = "${reported[0]}" ]; then
                echo "--- $name $(basename "$log"), from its first report"
                sed -n "$first_report,\$p" "$log" | head -n 60
            else
                echo "--- $name $(basename "$log"): $(sed -n "${first_report}p" "$log" | head -n 1)"
            fi
        done
        for input in "${saved[@]}"; do
            echo "--- saved input $input ($(stat -c %s "$input") bytes);" \
                "rerun: $build/tests/fuzz/s32conv_fuzz_$name $input"
            [ "$(stat -c %s "$input")" -le 4096 ] && od -A d -t x1 "$input"
        done
        # Files that a crashed worker could not remove are no finding of their own.
        if [ ${#reported[@]} -eq 0 ] && [ ${#saved[@]} -eq 0 ]; then
            for input in "${left[@]}"; do echo "--- $name left behind: ${input#"$dir"/}"; done
        fi
        if [ ${#reported[@]} -eq 0 ]; then tail -n 40 "$dir/launcher.log"; fi
    } >&2
    return 1
}

echo "Fuzzing ${#targets[@]} targets for ${seconds}s in all with $jobs workers on $cores cores"
deadline=$((built + seconds))
left=${#targets[@]}
total=0
failed=()
for entry in "${targets[@]}"; do
    read -r name max_len folders <<<"$entry"
    dir=$work/$name
    mkdir -p "$dir/logs" "$dir/tmp" "$dir/corpus" "$findings/$name"
    for folder in $folders; do
        for seed in tests/fuzz/corpus/"$folder"/*; do
            cp "$seed" "$dir/corpus/$folder-${seed##*/}"
        done
    done
    seeds=$(find "$dir/corpus" -type f | wc -l)
    # What is left of the time, shared among the targets still to run.
    now=$(date +%s)
    share=$(((deadline - now) / left))
    [ "$share" -ge 1 ] || share=1
    status=0
    (
        cd "$dir/logs"
        TMPDIR=$dir/tmp \
            ASAN_OPTIONS=detect_leaks=1:print_stacktrace=1 \
            UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
            ASAN_SYMBOLIZER_PATH=$symbolizer \
            "$build/tests/fuzz/s32conv_fuzz_$name" -jobs="$jobs" -workers="$jobs" \
            -max_total_time="$share" -max_len="$max_len" -timeout=20 -rss_limit_mb=2048 \
            -print_final_stats=1 -artifact_prefix="$findings/$name/" "$dir/corpus"
    ) >"$dir/launcher.log" 2>&1 || status=$?
    took=$(($(date +%s) - now))
    logs=("$dir"/logs/fuzz-*.log)
    [ -e "${logs[0]}" ] || logs=(/dev/null)
    executions=$(sum_stat number_of_executed_units "${logs[@]}")
    total=$((total + executions))
    echo "Fuzzing $name: $executions executions in ${took}s ($jobs workers)," \
        "$(per_second "$executions" "$took") per second;" \
        "corpus $seeds -> $(find "$dir/corpus" -type f | wc -l) files;" \
        "slowest input $(max_stat slowest_unit_time_sec "${logs[@]}")s," \
        "peak RSS $(max_stat peak_rss_mb "${logs[@]}") MB per worker"
    report_findings "$name" "$dir" "$status" || failed+=("$name")
    left=$((left - 1))
done
finished=$(date +%s)

fuzz_seconds=$((finished - built))
echo "Fuzzing done: $total executions in ${fuzz_seconds}s on $cores cores ($jobs workers)," \
    "$(per_second "$total" "$fuzz_seconds") per second (build $((built - started))s)"
if [ ${#failed[@]} -eq 0 ]; then
    echo "Fuzzing: no findings"
    exit 0
fi
echo "Fuzzing FAILED in: ${failed[*]}" >&2
exit 1
