#!/usr/bin/env bash
# Sets up, builds and starts the window (no test is built: scripts/test.sh builds them).
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  "") ;;
  --no-window)
    echo "scripts/start.sh starts the window; without it, run scripts/setup.sh --no-window and then build/src/cli/s32conv-cli" >&2
    exit 2 ;;
  *) echo "usage: scripts/start.sh" >&2; exit 2 ;;
esac
scripts/setup.sh
build=${S32CONV_BUILD_DIR:-build}
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<MSG
There is no display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so the window cannot
be shown. Start it from a desktop session, or with a virtual display:
    xvfb-run -a $build/src/s32conv
MSG
  # xvfb-run comes with the X server it starts, and needs xauth.
  if ! command -v xvfb-run >/dev/null || ! command -v xauth >/dev/null; then
    sudo="sudo "
    [ "$(id -u)" -ne 0 ] || sudo=""
    echo "To get xvfb-run (Debian's package xvfb) and the xauth it needs: ${sudo}apt-get install xvfb xauth" >&2
  fi
  cat >&2 <<MSG
On a machine without a display, use the command-line tool, which takes the same steps:
    $build/src/cli/s32conv-cli --help
MSG
  exit 1
fi
exec "$build/src/s32conv"
