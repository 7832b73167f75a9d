#!/usr/bin/env bash
# Builds the Debian packages of one architecture with scripts/package.sh and checks them as
# a board would take them, without installing them:
#  1. the control fields: Package, Version, Architecture, Section, and Depends naming only
#     packages of that architecture (or of all) that this machine has in a version that
#     satisfies them (never a cross toolchain's -cross package), libc6 and libstdc++6 among
#     them, for s32conv-cli the decoding and tag libraries (libsndfile1, libtag1v5), and for
#     the window a font with Japanese glyphs and no decoding or tag library of its own;
#  2. each program's ELF class, machine, float ABI and dynamic loader, and every library it
#     needs found by that loader (run under qemu-user for another architecture);
#  3. lintian: no error and no warning (overrides only with their reasons, shown);
#  4. the packaged s32conv-cli, run from the unpacked package (under qemu-user for another
#     architecture): --version, a small file to known samples, and for arm64 and armhf a
#     set of conversions (every --ch34 word, silent channels, a length limit, a pipe, the
#     header only) whose output files, logs and exit codes are byte for byte those of
#     the amd64 package's s32conv-cli (built first with scripts/package.sh amd64).
# Installs what is missing with apt-get (see scripts/package.sh), lintian, qemu-user and the
# window's font.
# Usage: scripts/check-packages.sh [--no-window] amd64|arm64|armhf
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: scripts/check-packages.sh [--no-window] amd64|arm64|armhf" >&2
  exit 2
}
window_arg=()
arch=""
for arg in "$@"; do
  case $arg in
    --no-window) window_arg=(--no-window) ;;
    amd64 | arm64 | armhf) [ -z "$arch" ] || usage; arch=$arg ;;
    *) usage ;;
  esac
done
[ -n "$arch" ] || usage

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
step() { echo "== $*"; }

# What a program of each architecture is (readelf -h -l) and how qemu-user runs it.
case $arch in
  amd64) class=ELF64 machine="Advanced Micro Devices X86-64" loader=/lib64/ld-linux-x86-64.so.2 qemu="" ;;
  arm64) class=ELF64 machine=AArch64 loader=/lib/ld-linux-aarch64.so.1 qemu=qemu-aarch64 ;;
  armhf) class=ELF32 machine=ARM loader=/lib/ld-linux-armhf.so.3 qemu=qemu-arm ;;
esac
host=$(dpkg --print-architecture 2>/dev/null || echo none)
[ "$arch" = "$host" ] && qemu=""
tools=(lintian binutils perl)
[ -z "$qemu" ] || tools+=(qemu-user)
# The window package's font must be one this machine has, as every dependency's.
[ ${#window_arg[@]} -gt 0 ] || tools+=(fonts-ipafont-gothic)
[ "$host" = amd64 ] || [ "$arch" = amd64 ] || fail "the amd64 reference needs an amd64 machine"

step "scripts/package.sh ${window_arg[*]:+${window_arg[*]} }$arch"
scripts/package.sh "${window_arg[@]}" "$arch"
scripts/install-packages.sh "${tools[@]}"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "build-package-$arch/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in build-package-$arch/CMakeCache.txt"
package_version=$version-1
packages=(s32conv-cli)
[ ${#window_arg[@]} -gt 0 ] || packages+=(s32conv)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A program of the target run on this machine: itself, or behind qemu-user with the target's
# libraries from its Debian packages (the paths under /, not the cross toolchain's copies).
run_target() {
  if [ -n "$qemu" ]; then "$qemu" -L / "$@"; else "$@"; fi
}

# Checks one Depends entry: "name (op version)" with alternatives "a | b".
check_dependency() {
  local package=$1 entry=$2 alternative name relation found=""
  IFS='|' read -ra alternatives <<<"$entry"
  for alternative in "${alternatives[@]}"; do
    alternative=$(sed 's/^ *//; s/ *$//' <<<"$alternative")
    name=${alternative%% *}
    relation=$(sed -n 's/^[^ ]* *(\(.*\))$/\1/p' <<<"$alternative")
    [[ $name != *-cross ]] || fail "$package depends on the cross toolchain's $name"
    if [ "$name" = s32conv-cli ]; then
      [ "$relation" = "= $package_version" ] || fail "$package: $alternative is not s32conv-cli (= $package_version)"
      found=yes
      continue
    fi
    local installed
    # A package of every architecture ("all", a font say) is known by its bare name only.
    installed=$(dpkg-query -W -f='${Architecture} ${Version}' "$name:$arch" 2>/dev/null) ||
      installed=$(dpkg-query -W -f='${Architecture} ${Version}' "$name" 2>/dev/null) || continue
    [ "${installed%% *}" = "$arch" ] || [ "${installed%% *}" = all ] ||
      fail "$package: $name is $installed here, not of $arch"
    if [ -n "$relation" ]; then
      dpkg --compare-versions "${installed#* }" "${relation%% *}" "${relation#* }" ||
        fail "$package: $name ${installed#* } does not satisfy $alternative"
    fi
    found=yes
  done
  [ -n "$found" ] || fail "$package: no package of $arch here satisfies '$entry'"
}

# The ELF header and loader of a packaged program, and the libraries that loader finds.
check_program() {
  local program=$1 headers libraries
  headers=$(readelf -h -l "$program")
  grep -qE "^ *Class: +$class$" <<<"$headers" || fail "$program is not $class: $(grep Class: <<<"$headers")"
  grep -qE "^ *Machine: +$machine$" <<<"$headers" || fail "$program is not $machine: $(grep Machine: <<<"$headers")"
  if [ "$arch" = armhf ]; then
    grep -qE '^ *Flags:.*hard-float ABI' <<<"$headers" || fail "$program is not hard-float: $(grep Flags: <<<"$headers")"
  fi
  grep -qF "[Requesting program interpreter: $loader]" <<<"$headers" ||
    fail "$program does not ask for the loader $loader"
  libraries=$(run_target "$loader" --list "$program") || fail "$loader --list $program: $libraries"
  if grep -q 'not found' <<<"$libraries"; then fail "$program misses libraries: $libraries"; fi
  if grep -qE "/usr/[a-z0-9_]+-linux-gnu[a-z]*/lib/" <<<"$libraries"; then
    fail "$program loads a cross toolchain's library: $libraries"
  fi
  echo "  $program: $(grep -E '^ *(Class|Machine):' <<<"$headers" | sed 's/.*: *//' | paste -sd ' ')," \
    "$(grep -c '=>' <<<"$libraries") libraries found by $loader"
}

for package in "${packages[@]}"; do
  deb=dist/${package}_${package_version}_$arch.deb
  [ -f "$deb" ] || fail "no $deb: $(ls dist)"
  step "$deb ($(stat -c %s "$deb") bytes)"

  [ "$(dpkg-deb -f "$deb" Package)" = "$package" ] || fail "$deb: Package is $(dpkg-deb -f "$deb" Package)"
  [ "$(dpkg-deb -f "$deb" Version)" = "$package_version" ] || fail "$deb: Version is $(dpkg-deb -f "$deb" Version)"
  [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "$deb: Architecture is $(dpkg-deb -f "$deb" Architecture)"
  [ "$(dpkg-deb -f "$deb" Section)" = sound ] || fail "$deb: Section is not sound"
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "  Depends: $depends"
  IFS=',' read -ra entries <<<"$depends"
  names=" "
  for entry in "${entries[@]}"; do
    check_dependency "$package" "$entry"
    names+="$(sed 's/^ *//; s/[ (].*//' <<<"$entry") "
  done
  for needed in libc6 libstdc++6; do
    [[ $names == *" $needed "* ]] || fail "$package does not depend on $needed: $depends"
  done
  if [ "$package" = s32conv-cli ]; then
    [[ $depends != *qt* ]] || fail "s32conv-cli depends on Qt: $depends"
    for needed in libsndfile1 libtag1v5; do
      [[ $names == *" $needed "* ]] || fail "s32conv-cli does not depend on $needed: $depends"
    done
  else
    [[ $names == *" libqt6widgets6 "* && $names == *" s32conv-cli "* ]] ||
      fail "s32conv does not depend on s32conv-cli and libqt6widgets6: $depends"
    # The window's captions are Japanese: one entry is a choice among faces that have the
    # glyphs (each of them is one), or they show as boxes.
    font_entry=""
    for entry in "${entries[@]}"; do
      [[ $entry == *fonts-* ]] && font_entry=${entry# }
    done
    [ -n "$font_entry" ] || fail "s32conv depends on no font with Japanese glyphs: $depends"
    IFS='|' read -ra faces <<<"$font_entry"
    for face in "${faces[@]}"; do
      face=$(sed 's/^ *//; s/[ (].*//' <<<"$face")
      case $face in
        fonts-ipafont-gothic | fonts-noto-cjk | fonts-vlgothic | fonts-takao-gothic) ;;
        *) fail "s32conv's font entry '$font_entry' offers $face, which has no Japanese glyphs" ;;
      esac
    done
    echo "  a Japanese face: $font_entry"
  fi

  root=$work/$package
  dpkg-deb -x "$deb" "$root"
  for program in "$root"/usr/bin/*; do check_program "$program"; done
  # The window decodes nothing: it must not load the libraries s32conv-cli decodes with.
  if [ "$package" = s32conv ] && readelf -d "$root/usr/bin/s32conv" | grep -qE 'NEEDED.*(libsndfile|libtag)'; then
    fail "s32conv links a decoding or tag library: $(readelf -d "$root/usr/bin/s32conv" | grep NEEDED)"
  fi

  # Every tag down to the pedantic ones and the overrides with their reasons are shown; an
  # error or a warning (E:, W:) fails. (lintian's own --fail-on counts a shown override.)
  lintian_log=$work/lintian.log
  status=0
  lintian --display-info --pedantic --show-overrides "$deb" >"$lintian_log" 2>&1 || status=$?
  grep -v '^running with root privileges' "$lintian_log" | sed 's/^/  lintian: /' || true
  [ "$status" -eq 0 ] || [ "$status" -eq 2 ] || fail "lintian did not run on $deb (exit $status)"
  if grep -qE '^[EW]: ' "$lintian_log"; then fail "lintian finds errors or warnings in $deb"; fi
  echo "  lintian: no error, no warning"
done

step "s32conv-cli from the $arch package"
cli=$work/s32conv-cli/usr/bin/s32conv-cli
got=$(run_target "$cli" --version </dev/null | head -n 1)
[ "$got" = "s32conv-cli $version" ] || fail "--version: $got"

# A 16-bit stereo WAV of four frames, and what their samples become in 32 bits.
printf 'RIFF\x34\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x02\x00\x44\xac\x00\x00\x10\xb1\x02\x00\x04\x00\x10\x00data\x10\x00\x00\x00\x34\x12\xcd\xab\x00\x80\xff\x7f\x01\x00\xff\xff\x00\x00\x00\x00' >"$work/small.wav"
expected='00 00 34 12 00 00 cd ab 00 00 00 80 00 00 ff 7f 00 00 01 00 00 00 ff ff 00 00 00 00 00 00 00 00'
(cd "$work" && run_target "$cli" -q -o small_s32.wav small.wav </dev/null) || fail "the small file did not convert"
got=$(tail -c 32 "$work/small_s32.wav" | od -An -tx1 -v | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')
[ "$got" = "$expected" ] || fail "the small file's samples in 32 bits are $got"
echo "  --version: $version; a small 16-bit file converts to the expected 32-bit samples"

[ "$arch" != amd64 ] || { echo "PASS"; exit 0; }

# Stereo WAV files of BITS-bit samples: FRAMES frames from a fixed pseudo-random sequence,
# with full-scale frames (both channels at the minimum, or at the maximum) among them,
# where the mono mix and its negation reach their limits.
write_wav() {
  perl -e '
    my ($bits, $frames) = @ARGV;
    my $bytes = $bits / 8;
    my $size = $frames * 2 * $bytes;
    print pack("A4 V A4 A4 V v v V V v v A4 V", "RIFF", 36 + $size, "WAVE", "fmt ", 16, 1, 2,
               48000, 48000 * 2 * $bytes, 2 * $bytes, $bits, "data", $size);
    my ($x, $max) = (12345, 2 ** ($bits - 1));
    for my $frame (0 .. $frames - 1) {
      for my $channel (0, 1) {
        $x = ($x * 1103515245 + 12345) % 2147483648;
        my $v = ($x >> 4) % (2 * $max) - $max;
        $v = -$max if $frame % 1000 == 0;
        $v = $max - 1 if $frame % 1000 == 1;
        my $u = $v & (2 ** $bits - 1);
        print $bits == 24 ? pack("v C", $u & 0xffff, $u >> 16) : pack("v", $u);
      }
    }' "$@"
}
write_wav 24 100000 >"$work/in24.wav"  # three blocks of 32768 frames and a part of one
write_wav 16 70000 >"$work/in16.wav"

step "conversions against the amd64 package's"
scripts/package.sh "${window_arg[@]}" amd64 >"$work/package-amd64.log" 2>&1 ||
  { cat "$work/package-amd64.log" >&2; fail "the amd64 package"; }
dpkg-deb -x "dist/s32conv-cli_${package_version}_amd64.deb" "$work/amd64"
reference=$work/amd64/usr/bin/s32conv-cli

modes=$(run_target "$cli" --help </dev/null |
  awk '!NF {list = 0; next} /^ *-/ {list = ($1 == "--ch34"); next} list {print $1}')
[ -n "$modes" ] || fail "the --help of $arch lists no --ch34 words"
runs=("-o out.wav in.wav" "-4 --zero-ch12 -o out.wav in.wav" "-t 1 -o out.wav in.wav"
  "-n in.wav" "-4 --ch34 mono -o - -")
for mode in $modes; do runs+=("-4 --ch34 $mode -o out.wav in.wav"); done

# Runs s32conv-cli ARGS in a new folder with in.wav (also its standard input); keeps the
# output, the log, the messages and the exit status.
convert() {
  local dir=$1 input=$2 args=$3
  shift 3
  mkdir -p "$dir"
  cp "$input" "$dir/in.wav"
  # shellcheck disable=SC2086  # ARGS are words
  (cd "$dir" && status=0 && { LC_ALL=C.UTF-8 "$@" $args <in.wav >stdout 2>stderr || status=$?; } &&
    echo $status >status)
}
count=0
for input in in24 in16; do
  for args in "${runs[@]}"; do
    count=$((count + 1))
    convert "$work/runs/$count/amd64" "$work/$input.wav" "$args" "$reference"
    convert "$work/runs/$count/$arch" "$work/$input.wav" "$args" run_target "$cli"
    [ "$(cat "$work/runs/$count/amd64/status")" = 0 ] || fail "amd64 s32conv-cli $args ($input): $(cat "$work/runs/$count/amd64/stderr")"
    for file in status stdout stderr out.wav; do
      [ -e "$work/runs/$count/amd64/$file" ] || [ -e "$work/runs/$count/$arch/$file" ] || continue
      cmp "$work/runs/$count/amd64/$file" "$work/runs/$count/$arch/$file" ||
        fail "s32conv-cli $args on $input.wav: the $file of $arch differs from amd64's"
    done
    echo "  $input.wav: s32conv-cli $args: the same bytes"
  done
done
echo "PASS"
