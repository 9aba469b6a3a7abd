#!/usr/bin/env bash
# The demo: builds the distribution folder of the shipping 32-bit installer, prepares a 64-bit Wine
# prefix and runs the installer there with 32-bit Wine, as 64-bit Windows runs it.
# With a display (DISPLAY set and reachable) the wizard opens there for you to click through; the
# demo ends once the installer and the product it started are closed.
# Without one it runs in Xvfb and performs a quick install as a user would, saving a screenshot
# of every page under build/windows-x86/demo/.
# Every Wine server and X display the demo started is stopped when it ends.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
. scripts/wine-env.sh
bash scripts/install-deps.sh || exit 1

preset=windows-x86
if ! why=$(bash scripts/probe-32bit.sh); then
  echo "demo: the 64-bit build instead of the shipping 32-bit one: $why"
  preset=windows-x64
fi
cmake --preset $preset >/dev/null && cmake --build --preset $preset || exit 1

build=$root/build/$preset
dist=$build/dist
if [ ! -f "$dist/OstrelSetup.exe" ]; then
  echo "demo: the distribution folder has no installer: $dist" >&2
  exit 1
fi
echo "Distribution folder: $dist"
ls -l "$dist"

vx_wine_setup "$build/wine"
trap 'vx_stop_session' EXIT

if [ -n "${DISPLAY:-}" ] && vx_display_alive "$DISPLAY"; then
  vx_ensure_pristine
  prefix=$build/demo/prefix
  vx_fresh_prefix "$prefix"
  setup=$prefix/drive_c/users/$(id -un)/Downloads/OstrelSetup
  mkdir -p "$setup" && cp "$dist"/* "$setup"/
  echo "Running the installer on $DISPLAY (prefix $prefix)"
  WINEPREFIX=$prefix "$(vx_wine_loader "$(vx_pe_arch "$setup/OstrelSetup.exe")")" "$setup/OstrelSetup.exe"
  echo "The installer ended with exit code $?; the demo ends when the product's window is closed."
  WINEPREFIX=$prefix "$WINESERVER" -w
  exit 0
fi

echo "No display: a quick install in Xvfb, with a screenshot of every page, then the same at 150 %."
unset DISPLAY
cmake --build --preset $preset --target lnkinfo >/dev/null || exit 1
lnkinfo=$(find "$build" -name lnkinfo.exe | head -n 1)
/usr/bin/python3 tests/journeys/journeys.py --dist "$dist" --build "$build" --out "$build/demo" \
  --lnkinfo "$lnkinfo" quick_install quick_install_dpi144 || exit 1
echo "Screenshots:"
ls "$build/demo/quick_install/"*.png
echo "At 144 DPI (150 %):"
ls "$build/demo/quick_install_dpi144/"*.png
