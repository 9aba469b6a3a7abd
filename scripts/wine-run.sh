#!/usr/bin/env bash
# Runs one Windows program under Wine for CTest and passes its exit code through.
#   wine-run.sh PROGRAM.exe [ARGS...]
# A 64-bit program runs with the 64-bit loader, a 32-bit one with the 32-bit loader in the same
# 64-bit prefix (WOW64), as on 64-bit Windows.
# The prefix lives in the build folder (found from the program's path) and is created once.
# VX_FRESH_PREFIX=1 gives the program a copy of the pristine prefix, removed afterwards
# (VX_KEEP_PREFIX=1 keeps it). VX_WINE_STATE overrides where prefix and display state live.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/wine-env.sh"

prog=$(readlink -f "$1"); shift
state=${VX_WINE_STATE:-}
if [ -z "$state" ]; then
  d=$(dirname "$prog")
  while [ "$d" != "/" ] && [ ! -f "$d/CMakeCache.txt" ]; do d=$(dirname "$d"); done
  [ "$d" = "/" ] && d=$(dirname "$prog")
  state=$d/wine
fi
vx_wine_setup "$state"
arch=$(vx_pe_arch "$prog") || { echo "wine-run: not a Windows program: $prog" >&2; exit 1; }
loader=$(vx_wine_loader "$arch")
if [ ! -x "$loader" ]; then
  echo "wine-run: no Wine loader for $arch programs ($loader): scripts/install-deps.sh installs it" >&2
  exit 1
fi
vx_ensure_display || exit 125
vx_ensure_pristine

prefix=$VX_PRISTINE
fresh=""
if [ "${VX_FRESH_PREFIX:-0}" = 1 ]; then
  fresh=$(mktemp -d "$VX_WINE_STATE/fresh.XXXXXX")
  prefix=$fresh/prefix
  vx_fresh_prefix "$prefix"
fi
export WINEPREFIX=$prefix
vx_start_server "$prefix"
export VX_WINEPREFIX_UNIX=$prefix

# The program's output goes through a file: Wine helpers it starts may live on after it.
out=$(mktemp "$VX_WINE_STATE/out.XXXXXX")
"$loader" "$prog" "$@" </dev/null >"$out" 2>&1
rc=$?
cat "$out"; rm -f "$out"

if [ -n "$fresh" ]; then
  vx_stop_server "$prefix"
  [ "${VX_KEEP_PREFIX:-0}" = 1 ] && echo "wine-run: kept $prefix" || rm -rf "$fresh"
fi
exit $rc
