#!/usr/bin/env bash
# The headless build and its tests, as the README's --no-window commands make them, in a
# build folder of its own, less the outputs past 4 GiB (they test the kernel's file systems,
# with the same program as the first step's); then proof that nothing in it includes or links Qt.
set -euo pipefail
build=build-headless
S32CONV_BUILD_DIR=$build scripts/test.sh --no-window -- -LE gigabytes

if grep -q '^Qt6_DIR:' "$build/CMakeCache.txt"; then
  echo "the headless configuration looked for Qt" >&2
  exit 1
fi
if grep -Ei 'qt6|qtcore|qtwidgets|qtgui' "$build/compile_commands.json"; then
  echo "a headless compile command mentions Qt (lines above)" >&2
  exit 1
fi
for program in "$build/src/cli/s32conv-cli" "$build"/tests/*/*_tests; do
  if ldd "$program" | grep -i 'libqt'; then
    echo "$program links Qt" >&2
    exit 1
  fi
done
echo "headless: no Qt in the configuration, the compile commands or the programs"
