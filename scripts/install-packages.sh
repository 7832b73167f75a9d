#!/usr/bin/env bash
# Installs the named Debian packages that are not installed yet, with apt-get (as root, or
# through sudo). Usage: scripts/install-packages.sh [--no-install-recommends] PACKAGE...
#   --no-install-recommends  what the packages depend on only, not what they recommend
# Waits for the package lock when another install (a second setup, say) holds it.
set -euo pipefail

apt_options=()
if [ "${1:-}" = --no-install-recommends ]; then
  apt_options+=("$1")
  shift
fi

# A name without ":ARCH" is this machine's package (or an "all" one): once dpkg knows other
# architectures, the same name may be installed for another one only.
native=$(dpkg --print-architecture)
missing=()
for p in "$@"; do
  case $p in
    *:*) want="${p##*:}" ;;
    *) want="$native|all" ;;
  esac
  dpkg-query -W -f='${Architecture} ${Status}\n' "${p%%:*}" 2>/dev/null |
    grep -qE "^($want) install ok installed$" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Run as root, or install sudo, to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
$sudo apt-get -o DPkg::Lock::Timeout=900 update -qq </dev/null
DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq "${apt_options[@]}" "${missing[@]}" </dev/null
