#!/usr/bin/env bash
# The built window program with no display at all (an environment of PATH alone): one line
# on stderr that says so and names s32conv-cli, exit status 1, no abort.
#
# usage: run_s32conv_no_display.sh path/to/s32conv
set -u
binary=${1:?usage: run_s32conv_no_display.sh path/to/s32conv}
err=$(mktemp)
trap 'rm -f "$err"' EXIT

env -i PATH="$PATH" "$binary" >/dev/null 2>"$err"
status=$?
fail() {
    echo "FAIL: $*" >&2
    cat "$err" >&2
    exit 1
}
[[ $status -eq 1 ]] || fail "exit status $status, not 1"
[[ $(wc -l <"$err") -eq 1 ]] || fail "not one line on stderr"
grep -q 'display' "$err" || fail "the line does not say that there is no display"
grep -q 's32conv-cli' "$err" || fail "the line does not name s32conv-cli"
echo "PASS"
