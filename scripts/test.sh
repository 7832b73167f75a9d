#!/usr/bin/env bash
# Sets up, builds and runs every test. Usage: scripts/test.sh [--no-window]
#   --no-window  the headless build and its tests (conversion core, form, s32conv-cli)
# Uses ./build, or $S32CONV_BUILD_DIR when that is set.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh "$@"
ctest --test-dir "${S32CONV_BUILD_DIR:-build}" --output-on-failure -j"$(nproc)" --timeout 600
