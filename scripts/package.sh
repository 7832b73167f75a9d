#!/usr/bin/env bash
# Builds the Debian packages of one architecture into dist/:
#   scripts/package.sh [--no-window] [amd64|arm64|armhf]
# With no architecture, this machine's. This machine's architecture is built natively, arm64
# and armhf elsewhere with Debian's cross compilers (cmake/toolchains/). The packages are
# s32conv-cli and s32conv (the window, with Debian's Qt 6 of that architecture); with
# --no-window s32conv-cli alone, and no Qt is installed.
#
# Installs what is missing with apt-get (as root, or through sudo). A cross build adds the
# target architecture to dpkg (dpkg --add-architecture) and installs the target's libc6,
# libstdc++6 and libgcc-s1 (and Qt 6): dpkg-shlibdeps takes the packages' Depends from
# their files, as on a board.
# Builds into build-package-<arch>/ (Release, Debian's hardening flags, no tests) and
# replaces dist/*_<arch>.deb; prints each package's file, size and Depends.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: scripts/package.sh [--no-window] [amd64|arm64|armhf]" >&2
  exit 2
}
window=ON
arch=""
for arg in "$@"; do
  case $arg in
    --no-window) window=OFF ;;
    amd64 | arm64 | armhf) [ -z "$arch" ] || usage; arch=$arg ;;
    *) usage ;;
  esac
done

host=$(dpkg --print-architecture)
arch=${arch:-$host}

# The toolchain of a cross build, and what it needs of the target's packages.
toolchain=()
packages=(cmake make dpkg-dev file gzip)
if [ "$arch" = "$host" ]; then
  # The decoding, tag and resampling libraries that the configuration finds (src/media).
  packages+=(g++ pkg-config libsndfile1-dev libtag1-dev libsoxr-dev)
  [ "$window" = OFF ] || packages+=(qt6-base-dev)
else
  case $arch in
    arm64) triple=aarch64-linux-gnu ;;
    armhf) triple=arm-linux-gnueabihf ;;
    *) echo "scripts/package.sh: $arch packages are built on an $arch machine" >&2; exit 2 ;;
  esac
  toolchain=(-DCMAKE_TOOLCHAIN_FILE="cmake/toolchains/$triple.cmake")
  packages+=("g++-$triple" "libc6:$arch" "libstdc++6:$arch" "libgcc-s1:$arch" pkg-config
             "libsndfile1-dev:$arch" "libtag1-dev:$arch" "libsoxr-dev:$arch")
  [ "$window" = OFF ] || packages+=("qt6-base-dev:$arch")
  if ! dpkg --print-foreign-architectures | grep -qxF "$arch"; then
    echo "Adding the architecture $arch to dpkg"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo dpkg --add-architecture "$arch"
  fi
fi
scripts/install-packages.sh "${packages[@]}"

# Debian's compiler and linker flags for packages of that architecture: optimisation that
# Release raises to -O3, the stack protector, _FORTIFY_SOURCE, read-only relocations bound
# at start-up.
flags() {
  DEB_HOST_ARCH=$arch DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"
}
build=build-package-$arch
# The toolchain counts at the first configure only.
[ ! -f "$build/CMakeCache.txt" ] || toolchain=()
cmake -S . -B "$build" "${toolchain[@]}" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DS32CONV_WINDOW="$window" \
  -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)"
cmake --build "$build" -j"$(nproc)"

rm -rf "$build/cpack"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$build/cpack"
mkdir -p dist
rm -f dist/*_"$arch".deb
mv "$build/cpack"/*_"$arch".deb dist/
for deb in dist/*_"$arch".deb; do
  printf '%s  %s bytes  Depends: %s\n' "$deb" "$(stat -c %s "$deb")" "$(dpkg-deb -f "$deb" Depends)"
done
