#!/usr/bin/env bash
# CI: fuzzes the form (tests/fuzz) for a bounded time on every core. Builds the target with
# clang in build-fuzz, starts each run from a copy of the committed seed corpus (which stays
# as it is), and fails on any finding: a crash, a sanitizer report, a leak, a timeout, a failed
# output check. Prints how many inputs ran, on how many cores.
# Usage: scripts/ci-fuzz.sh [seconds]   (default 120; FUZZ_JOBS=n sets the number of workers)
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
scripts/install-packages.sh cmake make libgtest-dev clang libclang-rt-14-dev llvm-14

started=$(date +%s)
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DS32CONV_FUZZ=ON -DS32CONV_WINDOW=OFF --no-warn-unused-cli >/dev/null
cmake --build "$build" --target s32conv_fuzz -j"$cores"
built=$(date +%s)

# The conversions write their files in a folder of each worker's own below TMPDIR: on tmpfs
# where there is one.
shm=/dev/shm
[ -d "$shm" ] && [ -w "$shm" ] || shm=${TMPDIR:-/tmp}
work=$(mktemp -d -p "$shm" s32conv-ci-fuzz.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/logs" "$work/tmp"
cp -r tests/fuzz/corpus "$work/corpus"
rm -rf "$findings"
mkdir -p "$findings"
seeds=$(find "$work/corpus" -type f | wc -l)

echo "Fuzzing for ${seconds}s with $jobs workers on $cores cores, from $seeds seeds"
status=0
(
    cd "$work/logs"
    TMPDIR=$work/tmp \
        ASAN_OPTIONS=detect_leaks=1:print_stacktrace=1 \
        UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        ASAN_SYMBOLIZER_PATH=$(command -v llvm-symbolizer-14 || command -v llvm-symbolizer) \
        "$build/tests/fuzz/s32conv_fuzz" -jobs="$jobs" -workers="$jobs" \
        -max_total_time="$seconds" -max_len=65536 -timeout=20 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$findings/" "$work/corpus"
) >"$work/launcher.log" 2>&1 || status=$?
finished=$(date +%s)

logs=("$work"/logs/fuzz-*.log)
sum_stat() { cat "${logs[@]}" | awk -v key="stat::$1:" '$1 == key { s += $2 } END { print s + 0 }'; }
max_stat() { cat "${logs[@]}" | awk -v key="stat::$1:" '$1 == key && $2 > m { m = $2 } END { print m + 0 }'; }
executions=$(sum_stat number_of_executed_units)
fuzz_seconds=$((finished - built))
echo "Fuzzing done: $executions executions in ${fuzz_seconds}s on $cores cores ($jobs workers)," \
    "$((executions / (fuzz_seconds > 0 ? fuzz_seconds : 1))) per second;" \
    "corpus $seeds -> $(find "$work/corpus" -type f | wc -l) files;" \
    "slowest input $(max_stat slowest_unit_time_sec)s, peak RSS $(max_stat peak_rss_mb) MB" \
    "per worker (build $((built - started))s)"

# Any report in any worker's log, any saved input, or a failed launcher is a finding.
reported=()
for log in "${logs[@]}"; do
    if grep -qE '^(==[0-9]+==ERROR|SUMMARY: |s32conv_fuzz: |.*runtime error: )' "$log"; then
        reported+=("$log")
    fi
done
saved=("$findings"/*)
[ -e "${saved[0]}" ] || saved=()
if [ "$status" -eq 0 ] && [ ${#reported[@]} -eq 0 ] && [ ${#saved[@]} -eq 0 ]; then
    echo "Fuzzing: no findings"
    exit 0
fi

echo "Fuzzing FAILED (launcher status $status)" >&2
first_report='/^==[0-9]*==ERROR\|^s32conv_fuzz: \|runtime error: \|^SUMMARY: /'
for log in "${reported[@]}"; do
    if [ "$log" = "${reported[0]}" ]; then
        echo "--- $(basename "$log"), from its first report" >&2
        sed -n "$first_report,\$p" "$log" | head -n 60 >&2
    else
        echo "--- $(basename "$log"): $(sed -n "${first_report}p" "$log" | head -n 1)" >&2
    fi
done
for input in "${saved[@]}"; do
    echo "--- saved input $input ($(stat -c %s "$input") bytes);" \
        "rerun: $build/tests/fuzz/s32conv_fuzz $input" >&2
    [ "$(stat -c %s "$input")" -le 4096 ] && od -A d -t x1 "$input" >&2
done
if [ ${#reported[@]} -eq 0 ]; then tail -n 40 "$work/launcher.log" >&2; fi
exit 1
