#!/usr/bin/env bash
# Download size and install time of a payload packed by scripts/pack-payload.sh, against an NSIS
# installer of the same files (solid LZMA, 16 MB dictionary), both run under Wine on the shipping
# build (windows-x86), each run in a fresh prefix, alternating. Prints per run and medians,
# the goals beside them, and where our time goes. A benchmark: it asserts nothing.
#   bench.sh [WORK_DIR]   (default /tmp/vx-payload-bench; archives are kept there between runs)
# Environment: MB (the product's size, default 240: real PE DLLs that Wine ships, x86 and x64
# builds of the same libraries), RUNS (default 3), PRESET (default windows-x86).
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
work=${1:-/tmp/vx-payload-bench}
mb=${MB:-240}
runs=${RUNS:-3}
preset=${PRESET:-windows-x86}
build=$repo/build/$preset
. "$repo/scripts/wine-env.sh"

if ! command -v makensis >/dev/null; then
  echo "bench: makensis is missing (Debian's nsis package; scripts/install-deps.sh installs it): no NSIS figures" >&2
  exit 1
fi
for f in "$build/dist/OstrelSetup.exe" "$build/dist/7zCore.dll" "$build/7zcore/vx7z.exe"; do
  if [ ! -f "$f" ]; then
    echo "bench: $f is missing: build the $preset preset first" >&2
    exit 1
  fi
done
mkdir -p "$work"

# The product: DLLs that Wine ships, both builds of each library, until MB megabytes, and the
# demo's two programs, which the installer expects.
product=$work/product-$mb
if [ ! -d "$product" ]; then
  /usr/bin/python3 - "$product.part" "$mb" <<'PY'
import os, shutil, sys
out, limit = sys.argv[1], int(sys.argv[2]) * 10**6
x86 = "/usr/lib/i386-linux-gnu/wine/i386-windows"
x64 = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows"
names = sorted(n for n in set(os.listdir(x86)) & set(os.listdir(x64)) if n.endswith((".dll", ".exe")))
total = 0
for sub in ("bin32", "bin64"):
    os.makedirs(os.path.join(out, sub))
for n in names:
    if total >= limit:
        break
    for src, sub in ((x86, "bin32"), (x64, "bin64")):
        shutil.copy2(os.path.join(src, n), os.path.join(out, sub, n))
        total += os.path.getsize(os.path.join(src, n))
PY
  cp "$build/payload/stage/VXApp.exe" "$build/payload/stage/VXUnInstall.exe" "$product.part/"
  mv "$product.part" "$product"
fi
echo "product: $(du -sb "$product" | cut -f1) bytes in $(find "$product" -type f | wc -l) files"

# Ours, packed as the distribution build packs; the same names with no bytes, for the cost of
# creating the files alone.
if [ ! -f "$work/vx-$mb.7z" ]; then
  start=$(date +%s.%N)
  bash "$repo/scripts/pack-payload.sh" "$product" "$work/vx-$mb.7z" || exit 1
  echo "packed in $(echo "$(date +%s.%N) - $start" | bc) s"
fi
if [ ! -f "$work/names-$mb.7z" ]; then
  rm -rf "$work/names" && mkdir -p "$work/names"
  (cd "$product" && find . -mindepth 1 -type d -printf '%P\n' | (cd "$work/names" && xargs -d '\n' mkdir -p))
  (cd "$product" && find . -type f -printf '%P\n' | (cd "$work/names" && xargs -d '\n' touch))
  (cd "$work/names" && 7zz a -t7z -bd -bso0 -bsp0 "$work/names-$mb.7z" .) || exit 1
  rm -rf "$work/names"
fi

# NSIS: every file into the same install folder and the desktop link, as our wizard does.
if [ ! -f "$work/nsis-$mb.exe" ]; then
  cat >"$work/nsis-$mb.nsi" <<NSI
Unicode true
SetCompressor /SOLID lzma
SetCompressorDictSize 16
Name "Ostrel"
OutFile "$work/nsis-$mb.exe"
InstallDir "\$PROGRAMFILES\\Kestvane\\Kestvane"
RequestExecutionLevel admin
Section
  SetOutPath "\$INSTDIR"
  File /r "$product/*"
  CreateShortcut "\$DESKTOP\\Ostrel.lnk" "\$INSTDIR\\VXApp.exe"
SectionEnd
NSI
  start=$(date +%s.%N)
  makensis -V2 "$work/nsis-$mb.nsi" || exit 1
  echo "NSIS installer built in $(echo "$(date +%s.%N) - $start" | bc) s"
fi

vx_wine_setup "$build/wine"
trap 'vx_stop_session' EXIT
/usr/bin/python3 "$here/install_bench.py" --dist "$build/dist" --build "$build" --out "$work/runs" \
  --payload "$work/vx-$mb.7z" --nsis "$work/nsis-$mb.exe" --vx7z "$build/7zcore/vx7z.exe" \
  --names-only "$work/names-$mb.7z" --product "$product" --runs "$runs"
