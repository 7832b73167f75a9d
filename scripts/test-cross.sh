#!/usr/bin/env bash
# Cross-builds the headless configuration for ARM with Debian's cross compiler, GoogleTest
# included (from Debian's sources, with the same compiler), and runs under qemu-user what
# the ARM code decides: the kernels, the reader, the run layer, the form, the CLI's
# conversion tables and the media layer (not the rest of the CLI's tests, which test this
# machine's kernel). sox, ffmpeg, flac, exiftool, aplay and sndfile-metadata-set, which the
# CLI and media tests call, are the host's.
# Usage: scripts/test-cross.sh aarch64|armhf [CMAKE_ARG...]
#   aarch64  64-bit ARM (arm64)          armhf  32-bit ARM, hard float
# Builds into ./build-cross-<target>; the CMake arguments go to the configure step.
set -euo pipefail
cd "$(dirname "$0")/.."

target=${1:-}
case "$target" in
  aarch64) triple=aarch64-linux-gnu arch=arm64 qemu=qemu-user ;;
  armhf) triple=arm-linux-gnueabihf arch=armhf qemu=qemu-user ;;
  *) echo "usage: scripts/test-cross.sh aarch64|armhf [CMAKE_ARG...]" >&2; exit 2 ;;
esac
shift
build=build-cross-$target

# The media layer links the target's libsndfile, TagLib and libsoxr: Debian's packages of
# that architecture, which dpkg must be told of first.
if ! dpkg --print-foreign-architectures | grep -qxF "$arch"; then
  echo "Adding the architecture $arch to dpkg"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo dpkg --add-architecture "$arch"
fi
scripts/install-packages.sh cmake make pkg-config "g++-$triple" "$qemu" googletest sox ffmpeg \
    flac libimage-exiftool-perl alsa-utils sndfile-programs "libsndfile1-dev:$arch" \
    "libtag1-dev:$arch" "libsoxr-dev:$arch"

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="cmake/toolchains/$triple.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DS32CONV_WINDOW=OFF \
  -DS32CONV_GTEST_SOURCE_DIR=/usr/src/googletest "$@"
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 600 \
  -L '^(kernels|reader|vcl|run|form|cli-conversion|media)$'
