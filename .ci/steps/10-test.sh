#!/usr/bin/env bash
# The README's test command, as a user runs it on a fresh clone; gcc must not warn.
# scripts/test.sh prints the warnings, the failures and a summary; its whole log is checked.
set -euo pipefail
scripts/test.sh
if grep -n ': warning: ' build/test.log; then
  echo "gcc warned while building (lines above, from build/test.log)" >&2
  exit 1
fi
# CI's other steps pick tests by their group's label: a test without one would run in none.
unlabelled=$(ctest --test-dir build -N -LE . | sed -n 's/^ *Test *#[0-9]*: //p')
if [ -n "$unlabelled" ]; then
  echo "tests without a group label (see tests/CMakeLists.txt):" >&2
  echo "$unlabelled" >&2
  exit 1
fi
# The set-up ends by saying where the programs are (paths that exist) and how to install them.
for program in $(sed -n 's/^  the \(window\|command-line tool\): *//p' build/test.log); do
  [ -x "$program" ] || { echo "the set-up named a program that is not there: $program" >&2; exit 1; }
done
[ "$(grep -c '^  the \(window\|command-line tool\): ' build/test.log)" -eq 2 ] &&
  grep -q '^  \(sudo \)\?cmake --install ' build/test.log ||
  { echo "the set-up did not end with the programs' paths and the install command" >&2; exit 1; }
