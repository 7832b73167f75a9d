#!/usr/bin/env bash
# Sets up, builds and runs every test. Usage: scripts/test.sh [--no-window] [-- CTEST_ARG...]
#   --no-window  the headless build and its tests (conversion core, form, s32conv-cli)
#   -- ...       passed to ctest, e.g. -LE gigabytes to leave out a group (ctest --print-labels)
# Uses ./build, or $S32CONV_BUILD_DIR when that is set. Prints what the set-up installs,
# the compiler's warnings and errors, a count per test program and every failed test's
# output in full; everything else (the whole build and every test's line) goes to the log
# it names, <build>/test.log. Exits 0 when everything built and passed.
set -euo pipefail
cd "$(dirname "$0")/.."
setup_args=()
ctest_args=()
while [ $# -gt 0 ]; do
  case $1 in
    --no-window) setup_args+=("$1") ;;
    --) shift; ctest_args=("$@"); break ;;
    *) echo "usage: scripts/test.sh [--no-window] [-- CTEST_ARG...]" >&2; exit 2 ;;
  esac
  shift
done
build=${S32CONV_BUILD_DIR:-build}
mkdir -p "$build"
log=$build/test.log
: >"$log"

# The compiler's diagnostics with their context, and CMake's and make's errors.
diagnostics() {
  grep -E -A6 ': (warning|error|fatal error):|undefined reference|CMake Error|Error [0-9]+' "$1" || true
}

echo "Setting up and building; the whole log: $log"
set +e
scripts/setup.sh "${setup_args[@]}" --tests 2>&1 | tee -a "$log" | grep --line-buffered -E '^(Installing: |Building with )'
status=${PIPESTATUS[0]}
set -e
diagnostics "$log"
if [ "$status" -ne 0 ]; then
  echo "--- the last lines of $log:"
  tail -n 25 "$log"
  echo "FAILED: the set-up or the build (exit $status)"
  exit "$status"
fi

# Which program each test runs, by its number (packaging checks run a script: by name).
programs=$(mktemp)
results=$(mktemp)
trap 'rm -f "$programs" "$results"' EXIT
ctest --test-dir "$build" -N -V 2>/dev/null |
  sed -n 's/^\([0-9]*\): Test command: \([^ ]*\).*/\1 \2/p' >"$programs"

status=0
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 600 "${ctest_args[@]}" >"$results" 2>&1 ||
  status=$?
cat "$results" >>"$log"

# A line per program (passed, failed, not run), then each failure's lines as ctest gave them.
awk -v programs="$programs" '
  BEGIN {
    while ((getline line < programs) > 0) {
      split(line, f, " ")
      n = split(f[2], path, "/")
      program[f[1]] = path[n]
    }
  }
  function suite_of(number, name) {
    if (program[number] != "" && program[number] !~ /^(bash|sh|cmake)$/) return program[number]
    sub(/\..*/, "", name)
    return name
  }
  /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
    capturing = 0
    number = $0; sub(/^ *[0-9]+\/[0-9]+ Test +#/, "", number); sub(/:.*/, "", number)
    name = $0; sub(/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /, "", name); sub(/ .*/, "", name)
    suite = suite_of(number, name)
    suite_at[number] = suite
    if (number + 0 > last) last = number + 0
    if ($0 ~ /   Passed /) passed[suite]++
    else if ($0 ~ /Not Run|Skipped|Disabled/) notrun[suite]++
    else {
      failed[suite]++
      failures = failures "--- " $0 "\n"
      capturing = 1
    }
    next
  }
  /^ +Start +[0-9]+: / { next }
  /^[0-9]+% tests passed/ { capturing = 0; total = $0 }
  capturing { failures = failures $0 "\n" }
  END {
    # In the order the build defines the tests, not the order they ended in.
    for (i = 1; i <= last; i++) {
      s = suite_at[i]
      if (s == "" || (s in shown)) continue
      shown[s] = 1
      printf "%-24s %5d passed %5d failed", s, passed[s], failed[s]
      if (notrun[s]) printf " %5d not run", notrun[s]
      printf "\n"
    }
    if (failures != "") printf "\nThe failed tests and their output:\n%s", failures
    if (total != "") print total
  }' "$results"

if [ "$status" -ne 0 ]; then
  echo "FAILED: ctest exited $status; the whole log: $log"
  exit "$status"
fi
echo "All tests passed; the whole log: $log"
