#!/usr/bin/env bash
# CI: the whole ctest suite but the outputs past 4 GiB (ctest -L gigabytes, which write
# gigabytes through code the rest covers) and the descriptor-limit tests (see below) once
# under AddressSanitizer (with LeakSanitizer) and UndefinedBehaviorSanitizer, every target
# built with clang in build-sanitize, so the CLI
# that the tests start and the window program under Xvfb are the sanitized ones too. Every
# sanitizer report goes to a file of its own; any report, or any failing test, fails.
# Usage: scripts/ci-sanitize.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-sanitize
cores=$(nproc)

# What the build and the tests need (as scripts/test.sh installs it), and clang with its
# sanitizer runtimes and the symbolizer for the reports.
scripts/install-packages.sh g++ cmake make pkg-config libsndfile1-dev libtag1-dev libsoxr-dev \
    libgtest-dev qt6-base-dev fonts-ipafont-gothic xvfb xauth xdotool sox ffmpeg flac \
    libimage-exiftool-perl alsa-utils \
    sndfile-programs clang libclang-rt-14-dev llvm-14

reports=$(mktemp -d "${TMPDIR:-/tmp}/s32conv-sanitize.XXXXXX")
trap 'rm -rf "$reports"' EXIT
chmod 1777 "$reports"  # tests that drop to an unprivileged user write their reports here too
# Also set for the build: test discovery runs the test programs.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:print_stacktrace=1:detect_stack_use_after_return=1:check_initialization_order=1:log_path=$reports/report"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/report"
export LSAN_OPTIONS="suppressions=$root/tests/sanitize/lsan.supp:print_suppressions=0"
ASAN_SYMBOLIZER_PATH=$(command -v llvm-symbolizer-14 || command -v llvm-symbolizer)
export ASAN_SYMBOLIZER_PATH

sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=undefined"
started=$(date +%s)
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="$sanitizers -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" -DCMAKE_SHARED_LINKER_FLAGS="$sanitizers" >/dev/null
status=0
cmake --build "$build" -j"$cores" || status=$?
built=$(date +%s)
if [ "$status" -eq 0 ]; then
    # Not the tests that run the tool with no descriptor free: before UBSan reports a vptr
    # mismatch it checks that the vtable can be read by writing it into a pipe of its own,
    # and with no descriptor for that pipe it reports every virtual call as an "invalid
    # vptr" (a suppression does not help: the type is what it cannot read). The gcc steps
    # run them.
    ctest --test-dir "$build" --output-on-failure -j"$cores" --timeout 600 -LE gigabytes \
        -E DescriptorLimit </dev/null || status=$?
fi
finished=$(date +%s)
echo "Sanitized build $((built - started))s, tests $((finished - built))s"

found=("$reports"/*)
[ -e "${found[0]}" ] || found=()
if [ "$status" -eq 0 ] && [ ${#found[@]} -eq 0 ]; then
    echo "ASan+UBSan: no findings"
    exit 0
fi
echo "ASan+UBSan FAILED (build or tests status $status, ${#found[@]} sanitizer reports)" >&2
# The first few in full, then one line for each of the others.
shown=0
for report in "${found[@]}"; do
    program=$(grep -m1 -o '/[^ ]*build-sanitize/[^ +)]*' "$report" || true)
    if [ $shown -lt 3 ]; then
        echo "--- $(basename "$report") (${program:-?})" >&2
        head -n 80 "$report" >&2
    else
        echo "--- $(basename "$report") (${program:-?}): $(grep -m1 '^SUMMARY' "$report" || head -n 1 "$report")" >&2
    fi
    shown=$((shown + 1))
done
exit 1
