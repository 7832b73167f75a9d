#!/usr/bin/env bash
# Installs what the build needs (only what is missing), then configures and builds the
# programs. Usage: scripts/setup.sh [--no-window] [--tests]
#   --no-window  the headless build: s32conv-cli without Qt, an X server or fonts (nothing
#                of them is installed or used)
#   --tests      also what the tests need (GoogleTest, the peers sox, ffmpeg and flac, ...),
#                and build the tests (scripts/test.sh runs them); without it no test is built
# Builds into ./build, or into $S32CONV_BUILD_DIR when that is set. The compile runs as many
# jobs at once as the memory available holds, at most one per CPU.
set -euo pipefail
cd "$(dirname "$0")/.."

window=ON
tests=OFF
for arg in "$@"; do
  case $arg in
    --no-window) window=OFF ;;
    --tests) tests=ON ;;
    *) echo "usage: scripts/setup.sh [--no-window] [--tests]" >&2; exit 2 ;;
  esac
done
build=${S32CONV_BUILD_DIR:-build}

# The compiler and the build tools. What they recommend is not needed to build (the C
# library's development tools, say, bring an image library and X11's client library).
scripts/install-packages.sh --no-install-recommends g++ cmake make
# Decoding FLAC, Ogg, MP3, AIFF; tags read and written; resampling. Their recommends (a
# full build-essential, GnuPG) are not needed either.
scripts/install-packages.sh --no-install-recommends pkg-config libsndfile1-dev libtag1-dev \
  libsoxr-dev
packages=()
if [ "$window" = ON ]; then
  packages+=(
    qt6-base-dev            # the window (Qt 6 Widgets)
    libxcb1-dev             # the window's check that its X display answers before Qt starts
    qt6-translations-l10n   # Qt's own dialog and button texts in the user's language
    fonts-ipafont-gothic    # a Japanese Gothic face for the window's texts
  )
fi
if [ "$tests" = ON ]; then
  packages+=(
    libgtest-dev            # unit tests
    sox ffmpeg flac         # peers that write inputs and read our outputs in the tests
    libimage-exiftool-perl  # exiftool: the tags a decoded input's output carries
    alsa-utils sndfile-programs  # aplay, a bext writer and a tag reader: what players read
    desktop-file-utils appstream man-db bash-completion  # checks of the installed data files
    dpkg-dev file           # cpack's Debian packages: dpkg-shlibdeps finds their dependencies
                            # in the programs that file picks out
    exfatprogs exfat-fuse   # the fault tests' exFAT volume, mounted through FUSE
    strace dosfstools       # the system calls of a replace; the limit tests' FAT volume
    locales                 # de_DE.UTF-8: -t and Qt's texts under a comma decimal separator
  )
  if [ "$window" = ON ]; then
    packages+=(
      xvfb xauth xdotool    # the test that starts the real window
      imagemagick           # its screenshot of the keyboard's way through the window
    )
  fi
fi
[ ${#packages[@]} -eq 0 ] || scripts/install-packages.sh "${packages[@]}"
# The tests that need a locale skip without it; generate the one they use when it is missing.
if [ "$tests" = ON ] && ! locale -a 2>/dev/null | grep -qx 'de_DE.utf8'; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  $sudo locale-gen
fi

# One compile of a test file takes up to about 500 MB: a job per 600 MB of the memory
# available now (at least one, at most one per CPU) keeps a small board out of swap and
# out of the kernel's out-of-memory killer.
cpus=$(nproc)
available_mb=$(awk '/^MemAvailable:/ {print int($2 / 1024)}' /proc/meminfo 2>/dev/null || true)
jobs=$(( ${available_mb:-0} / 600 ))
[ "$jobs" -ge 1 ] || jobs=1
[ "$jobs" -le "$cpus" ] || jobs=$cpus

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DS32CONV_WINDOW="$window" \
  -DBUILD_TESTING="$tests" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
echo "Building with $jobs jobs at once ($cpus CPUs, ${available_mb:-an unknown number of} MB available)"
cmake --build "$build" -j"$jobs"

# Where the programs are, and the install that CMake's install rules make (the programs,
# their man pages and the rest; packaging/Install.cmake).
built=$(cd "$build" && pwd)
sudo="sudo "
[ "$(id -u)" -ne 0 ] || sudo=""
echo
echo "Built:"
[ "$window" = OFF ] || printf '  %-23s%q\n' "the window:" "$built/src/s32conv"
printf '  %-23s%q\n' "the command-line tool:" "$built/src/cli/s32conv-cli"
echo "To install (into /usr/local; with --prefix DIR, into DIR):"
printf '  %scmake --install %q\n' "$sudo" "$built"
