#!/usr/bin/env bash
# Installs what the build and the tests need (only what is missing), then configures and
# builds into ./build. Usage: scripts/setup.sh
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  g++ cmake make pkg-config
  libgtest-dev            # unit tests
  qt6-base-dev            # the window (Qt 6 Widgets) and its offscreen tests
  fonts-ipafont-gothic    # a Japanese Gothic face for the window's texts
  xvfb xauth xdotool      # the test that starts the real window
  sox ffmpeg              # peers that write inputs and read our outputs in the tests
  qt6-translations-l10n   # Qt's own dialog and button texts in the user's language
  desktop-file-utils appstream man-db bash-completion  # checks of the installed data files
  dpkg-dev                # cpack's Debian packages: dpkg-shlibdeps finds their dependencies
  librsvg2-bin            # data/icons/render-pngs.sh: the icon's PNGs from its SVG
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Run as root, or install sudo, to install: ${missing[*]}" >&2; exit 1; }
    sudo="sudo"
  fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"
