#!/usr/bin/env bash
# The README's test command, as a user runs it on a fresh clone; gcc must not warn.
set -euo pipefail
log=$(mktemp)
trap 'rm -f "$log"' EXIT
scripts/test.sh 2>&1 | tee "$log"
if grep -n ': warning: ' "$log"; then
  echo "gcc warned while building (lines above)" >&2
  exit 1
fi
