#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need, the 32-bit Wine among
# them (from the i386 architecture, added here), which runs the shipping 32-bit installer.
# Idempotent: packages already present are left alone; apt-get update runs at most once, and only
# when something is missing. On a kernel that cannot run 32-bit programs the 32-bit Wine is left
# out, with one line saying so: the windows-x86 suite cannot run there anyway.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

packages=(
  cmake g++ make git python3 python3-pil
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools
  libz-mingw-w64-dev zlib1g-dev libstb-dev googletest
  wine64 xvfb xdotool imagemagick x11-utils
  fonts-wqy-microhei fonts-liberation fonts-noto-cjk
  7zip libarchive-tools zip unzip nsis
  clang-14 libclang-rt-14-dev icoutils time
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if why=$(bash "$here/probe-32bit.sh"); then
  packages+=(wine32:i386)
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "install-deps: adding the i386 architecture"
    $SUDO dpkg --add-architecture i386
  fi
else
  echo "install-deps: 32-bit Wine not installed: $why"
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
