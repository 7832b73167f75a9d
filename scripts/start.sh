#!/usr/bin/env bash
# Sets up, builds and starts the window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'MSG'
There is no display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so the window cannot
be shown. Start it from a desktop session, or with a virtual display:
    xvfb-run -a build/src/s32conv
On a machine without a display, use the command-line tool, which takes the same steps:
    build/src/cli/s32conv-cli --help
MSG
  exit 1
fi
exec build/src/s32conv
