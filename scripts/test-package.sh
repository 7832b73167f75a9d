#!/usr/bin/env bash
# Installs the build as a user would and checks what lands where:
#  1. the data-file checks (ctest -L packaging: desktop entry, metainfo, man pages, completion);
#  2. `cmake --install` into a temporary prefix: exactly the expected files, icons of the sizes
#     their folders name, the completion found by bash-completion's loader there;
#  3. `cpack -G DEB`: the two packages, their dependencies (none on Qt for s32conv-cli, which
#     depends on libsndfile and TagLib) and files;
#  4. `apt-get install` of both packages, s32conv-cli run from PATH (--version, one conversion),
#     the menu entry and icons where desktops look, then `apt-get remove` and nothing left.
# Step 4 installs and then removes the packages s32conv-cli and s32conv on this machine.
# Needs a configured build folder with its tests (scripts/test.sh makes ./build) and root
# or sudo.
# Runs without a terminal and without standard input.
#
# Usage: scripts/test-package.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
[[ -f $build/CMakeCache.txt ]] || { echo "no configured build in $build (run scripts/test.sh)" >&2; exit 1; }
# The data-file checks are tests of that build: one without them (scripts/setup.sh's) checks nothing.
grep -qx 'BUILD_TESTING:BOOL=ON' "$build/CMakeCache.txt" ||
    { echo "$build is configured without its tests (run scripts/test.sh)" >&2; exit 1; }

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
step() { echo "== $*"; }

sudo=""
if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null || fail "run as root, or install sudo, to install the packages"
    sudo="sudo -n"
fi
apt_get() {
    # Waits for a dpkg lock that another apt-get holds instead of failing.
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -q "$@" </dev/null
}

work=$(mktemp -d)
# apt's download user must be able to read the .deb files.
chmod 755 "$work"
packages=()  # installed by this script, removed again on the way out
cleanup() {
    if [[ ${#packages[@]} -gt 0 ]]; then apt_get remove "${packages[@]}" >/dev/null 2>&1 || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

# Whether the build has the window (the S32CONV_WINDOW switch, ON unless set otherwise).
window=$(sed -n 's/^S32CONV_WINDOW:[A-Z]*=//p' "$build/CMakeCache.txt")
case ${window^^} in
    OFF | 0 | FALSE | NO | N | IGNORE | NOTFOUND | *-NOTFOUND) window=OFF ;;
    *) window=ON ;;
esac
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ -n $version ]] || fail "no project version in $build/CMakeCache.txt"

# Every installed file, relative to the prefix; the window's only with S32CONV_WINDOW.
icon_sizes=(16 32 48 64 128 256)
expected_cli=(
    bin/s32conv-cli
    share/bash-completion/completions/s32conv-cli
    share/man/man1/s32conv-cli.1.gz
    share/doc/s32conv-cli/copyright
    share/doc/s32conv-cli/changelog.gz
)
expected_window=(
    bin/s32conv
    share/applications/s32conv.desktop
    share/man/man1/s32conv.1.gz
    share/metainfo/io.github.s32conv.s32conv.metainfo.xml
    share/icons/hicolor/scalable/apps/s32conv.svg
    share/doc/s32conv/copyright
    share/doc/s32conv/changelog.gz
)
for size in "${icon_sizes[@]}"; do
    expected_window+=("share/icons/hicolor/${size}x${size}/apps/s32conv.png")
done
expected=("${expected_cli[@]}")
[[ $window == ON ]] && expected+=("${expected_window[@]}")
# An install into /usr, the packages', adds the Debian changelog and lintian's overrides.
debian_only() { printf '%s\n' "share/doc/$1/changelog.Debian.gz" "share/lintian/overrides/$1"; }
mapfile -t package_cli < <(printf '%s\n' "${expected_cli[@]}"; debian_only s32conv-cli)
mapfile -t package_window < <(printf '%s\n' "${expected_window[@]}"; debian_only s32conv)
packaged=("${package_cli[@]}")
[[ $window == ON ]] && packaged+=("${package_window[@]}")

# Compares the sorted lines of two texts; prints what is missing and what is extra.
same_list() {
    local what=$1 want=$2 got=$3
    if [[ $want != "$got" ]]; then
        echo "$what differs (< expected, > found):" >&2
        diff <(printf '%s\n' "$want") <(printf '%s\n' "$got") >&2 || true
        return 1
    fi
}
sorted() { printf '%s\n' "$@" | LC_ALL=C sort; }

# The width and height in a PNG's IHDR chunk.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{printf "%dx%d", $1*2^24+$2*2^16+$3*2^8+$4, $5*2^24+$6*2^16+$7*2^8+$8}'; }

bash_completion_main=/usr/share/bash-completion/bash_completion
# Whether bash-completion's own loader, looking in the XDG data folders given, finds the
# completion of s32conv-cli and binds it.
completion_loads() {
    XDG_DATA_DIRS=$1 BASH_COMPLETION_USER_DIR=$work/none bash --norc --noprofile -c '
        source "$0" || exit 1
        __load_completion s32conv-cli || exit 1
        [[ $(complete -p s32conv-cli) == *"-F _s32conv_cli"* ]]' "$bash_completion_main"
}

# A 16-bit stereo WAV of four frames, and what their samples become in 32 bits.
write_small_wav() {
    printf 'RIFF\x34\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x02\x00\x44\xac\x00\x00'
    printf '\x10\xb1\x02\x00\x04\x00\x10\x00data\x10\x00\x00\x00'
    printf '\x34\x12\xcd\xab\x00\x80\xff\x7f\x01\x00\xff\xff\x00\x00\x00\x00'
}
expected_s32_samples='00 00 34 12 00 00 cd ab 00 00 00 80 00 00 ff 7f 00 00 01 00 00 00 ff ff 00 00 00 00 00 00 00 00'
hex() { od -An -tx1 -v | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }
le16() { od -An -tu2 -j"$2" -N2 "$1" | tr -d ' '; }

# Converts the small WAV with the given s32conv-cli and checks the output's format and samples.
check_conversion() {
    local cli=$1 dir
    dir=$(mktemp -d -p "$work")
    write_small_wav >"$dir/in.wav"
    (cd "$dir" && "$cli" -q -o out.wav in.wav </dev/null) || fail "$cli could not convert a 16-bit WAV"
    [[ $(le16 "$dir/out.wav" 22) == 2 ]] || fail "$cli: the output does not have 2 channels"
    [[ $(le16 "$dir/out.wav" 34) == 32 ]] || fail "$cli: the output does not have 32-bit samples"
    [[ $(tail -c 32 "$dir/out.wav" | hex) == "$expected_s32_samples" ]] ||
        fail "$cli: the output's samples are not the input's in 32 bits: $(tail -c 32 "$dir/out.wav" | hex)"
}

step "build"
cmake --build "$build" -j"$(nproc)" >"$work/build.log" 2>&1 || { tail -n 50 "$work/build.log" >&2; fail "build"; }

step "data-file checks"
ctest --test-dir "$build" -L packaging --output-on-failure </dev/null >"$work/ctest.log" ||
    { cat "$work/ctest.log" >&2; fail "data-file checks"; }
tail -n +2 "$work/ctest.log" | grep -E 'Test +#' || true

step "cmake --install into a temporary prefix"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
same_list "installed files" "$(sorted "${expected[@]}")" \
    "$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)" ||
    fail "cmake --install did not install the expected files"
[[ -x $prefix/bin/s32conv-cli ]] || fail "bin/s32conv-cli is not executable"
check_conversion "$prefix/bin/s32conv-cli"
completion_loads "$prefix/share" || fail "bash-completion does not load s32conv-cli's completion from $prefix/share"
if [[ $window == ON ]]; then
    [[ -x $prefix/bin/s32conv ]] || fail "bin/s32conv is not executable"
    for size in "${icon_sizes[@]}"; do
        got=$(png_size "$prefix/share/icons/hicolor/${size}x${size}/apps/s32conv.png")
        [[ $got == "${size}x${size}" ]] || fail "the ${size}x${size} icon is $got"
    done
fi
printf '  %s\n' "${expected[@]}"

step "cpack -G DEB"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/debs" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack"; }
debs=("$work/debs/s32conv-cli_${version}-1_"*.deb)
[[ -f ${debs[0]} ]] || fail "no s32conv-cli package: $(ls "$work/debs")"
if [[ $window == ON ]]; then
    debs+=("$work/debs/s32conv_${version}-1_"*.deb)
    [[ -f ${debs[1]} ]] || fail "no s32conv package: $(ls "$work/debs")"
fi
for deb in "${debs[@]}"; do
    package=$(dpkg-deb -f "$deb" Package)
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "  $(basename "$deb"): Depends: $depends"
    [[ $(dpkg-deb -f "$deb" Section) == sound ]] || fail "$package is not in section sound"
    [[ $depends == *libc6* ]] || fail "$package: no dependencies from its binaries"
    if [[ $package == s32conv-cli ]]; then
        want=("${package_cli[@]}")
        [[ $depends != *qt* ]] || fail "s32conv-cli depends on Qt: $depends"
        [[ $depends == *libsndfile1* && $depends == *libtag1v5* ]] ||
            fail "s32conv-cli does not depend on the decoding and tag libraries: $depends"
    else
        want=("${package_window[@]}")
        [[ $depends == *"s32conv-cli (= ${version}-1)"* ]] || fail "s32conv does not depend on s32conv-cli"
        [[ $depends == *libqt6widgets6* ]] || fail "s32conv does not depend on Qt Widgets"
    fi
    same_list "files of $package" "$(sorted "${want[@]/#/usr/}")" \
        "$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' | LC_ALL=C sort)" ||
        fail "$package does not hold the expected files"
done

step "apt-get install"
for deb in "${debs[@]}"; do packages+=("$(dpkg-deb -f "$deb" Package)"); done
apt_get install "${debs[@]}" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get install"; }
hash -r
[[ $(command -v s32conv-cli) == /usr/bin/s32conv-cli ]] || fail "s32conv-cli is not /usr/bin/s32conv-cli on PATH"
[[ $(s32conv-cli --version </dev/null | head -n 1) == "s32conv-cli $version" ]] ||
    fail "s32conv-cli --version: $(s32conv-cli --version </dev/null)"
check_conversion s32conv-cli
completion_loads /usr/local/share:/usr/share || fail "bash-completion does not load the installed completion"
for file in "${package_cli[@]}"; do
    dpkg -L s32conv-cli | grep -qx "/usr/$file" || fail "dpkg does not list /usr/$file"
done
if [[ $window == ON ]]; then
    [[ $(command -v s32conv) == /usr/bin/s32conv ]] || fail "s32conv is not /usr/bin/s32conv on PATH"
    if ldd /usr/bin/s32conv | grep -q 'not found'; then fail "s32conv misses libraries: $(ldd /usr/bin/s32conv)"; fi
    desktop-file-validate /usr/share/applications/s32conv.desktop || fail "the installed desktop entry"
    for size in "${icon_sizes[@]}"; do
        [[ -f /usr/share/icons/hicolor/${size}x${size}/apps/s32conv.png ]] || fail "no ${size}x${size} icon"
    done
    [[ -f /usr/share/icons/hicolor/scalable/apps/s32conv.svg ]] || fail "no scalable icon"
    [[ -f /usr/share/metainfo/io.github.s32conv.s32conv.metainfo.xml ]] || fail "no metainfo"
fi
echo "  s32conv-cli from PATH: $(s32conv-cli --version </dev/null | head -n 1), one conversion checked"

step "apt-get remove"
apt_get remove "${packages[@]}" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get remove"; }
removed=("${packages[@]}")
packages=()
for package in "${removed[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ $status != *" installed" ]] || fail "$package is still installed: $status"
done
for file in "${packaged[@]}"; do
    [[ ! -e /usr/$file ]] || fail "/usr/$file is left after apt-get remove"
done
echo "PASS"
