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
