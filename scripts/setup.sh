#!/usr/bin/env bash
# Installs what the build and the tests need (only what is missing), then configures and
# builds. Usage: scripts/setup.sh [--no-window]
#   --no-window  the headless build: s32conv-cli and its tests, without Qt, an X server or
#                fonts (nothing of them is installed or used)
# Builds into ./build, or into $S32CONV_BUILD_DIR when that is set.
set -euo pipefail
cd "$(dirname "$0")/.."

window=ON
case "${1:-}" in
  "") ;;
  --no-window) window=OFF ;;
  *) echo "usage: scripts/setup.sh [--no-window]" >&2; exit 2 ;;
esac
build=${S32CONV_BUILD_DIR:-build}

packages=(
  g++ cmake make
  libgtest-dev            # unit tests
  sox ffmpeg              # peers that write inputs and read our outputs in the tests
  desktop-file-utils appstream man-db bash-completion  # checks of the installed data files
  dpkg-dev file           # cpack's Debian packages: dpkg-shlibdeps finds their dependencies
                          # in the programs that file picks out
  exfatprogs exfat-fuse   # the fault tests' exFAT volume, mounted through FUSE
  strace dosfstools       # the fault tests' system-call traces and their FAT volume
  locales                 # de_DE.UTF-8: -t and Qt's texts under a comma decimal separator
)
if [ "$window" = ON ]; then
  packages+=(
    pkg-config
    qt6-base-dev            # the window (Qt 6 Widgets) and its offscreen tests
    qt6-translations-l10n   # Qt's own dialog and button texts in the user's language
    fonts-ipafont-gothic    # a Japanese Gothic face for the window's texts
    xvfb xauth xdotool      # the test that starts the real window
    imagemagick             # its screenshot of the keyboard's way through the window
  )
fi
scripts/install-packages.sh "${packages[@]}"
# The tests that need a locale skip without it; generate the one they use when it is missing.
if ! locale -a 2>/dev/null | grep -qx 'de_DE.utf8'; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  $sudo locale-gen
fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DS32CONV_WINDOW="$window" \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
cmake --build "$build" -j"$(nproc)"
