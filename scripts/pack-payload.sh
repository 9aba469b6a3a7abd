#!/usr/bin/env bash
# Packs a product folder as the installer's payload archive, the way the distribution build does.
#   pack-payload.sh FOLDER ARCHIVE
# The settings come from the folder (payload/tools/payload_plan.py chooses them): one 7z folder
# per branch filter (BCJ for x86 and x64 code, ARM64, ARM, ARMT, RISCV, none for data), one that
# holds more than half the payload cut in two so that the installer's two lanes decode it side by
# side, each folder one LZMA2 block when the 32-bit installer's memory budget holds it (else the
# fewest equal blocks it decodes in parallel), the dictionary as large as a block, the longest matches (packing time on the shipper's
# machine matters little; the download and the install do). Prints the archive's size, its
# block count and the settings chosen.
# Environment: SEVENZIP, the 7-Zip program (default 7zz); PYTHON (default python3).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [ $# -ne 2 ] || [ ! -d "$1" ]; then
  echo "usage: pack-payload.sh FOLDER ARCHIVE" >&2
  exit 1
fi
folder=$(cd "$1" && pwd)
archive=$(realpath -m "$2")
sevenzip=${SEVENZIP:-7zz}
python=${PYTHON:-python3}
tools=$here/../payload/tools

# The work folder lies beside the archive, away from whatever cleans the temporary folder while
# a long packing runs.
mkdir -p "$(dirname "$archive")"
work=$(mktemp -d "$archive.work.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$python" "$tools/payload_plan.py" "$folder" "$work/lists" >"$work/plan"
mapfile -t plan <"$work/plan"

# Match search: the longest matches LZMA allows (fb=273). A deeper search (mc=10000), pb=0 or
# lc=4 each changed the size of 64 MB of DLLs by 0.1 % or less: LZMA's defaults stay. Blocks
# stay independent with any thread count, so the packing machine's cores only change how long
# packing takes.
search=fb=273
threads=$(nproc 2>/dev/null || echo 2)
[ "$threads" -ge 2 ] || threads=2

part=$archive.part
rm -f "$part"
for line in "${plan[@]}"; do
  read -r _ list filter block dict files bytes <<<"$line"
  lzma2=LZMA2:d=${dict}b:c=${block}b:$search
  if [ "$filter" = none ]; then
    methods=(-m0=$lzma2)
  else
    methods=(-m0=$filter -m1=$lzma2)
  fi
  # -mqs: within a folder, files by extension, then by name (one library's builds for two
  # machines side by side), then by path.
  (cd "$folder" && "$sevenzip" a -t7z -bd -bso0 -bsp0 -mqs=on -mmt=$threads "${methods[@]}" "$part" "@$list")
  printf '  %-5s %5d files %12d bytes  LZMA2 blocks of %d KiB, dictionary %d KiB, %s\n' \
    "$filter" "$files" "$bytes" $((block / 1024)) $((dict / 1024)) "$search"
done

# Folders are stored as entries of their own (empty ones included): added from a copy of the
# tree that holds nothing else.
(cd "$folder" && find . -mindepth 1 -type d -printf '%P\n') >"$work/dirs.lst"
if [ -s "$work/dirs.lst" ]; then
  mkdir "$work/tree"
  (cd "$work/tree" && xargs -d '\n' mkdir -p <"$work/dirs.lst")
  while IFS= read -r d; do touch -r "$folder/$d" "$work/tree/$d"; done <"$work/dirs.lst"
  (cd "$work/tree" && "$sevenzip" a -t7z -bd -bso0 -bsp0 "$part" "@$work/dirs.lst")
fi
mv "$part" "$archive"

blocks=$("$python" "$tools/lzma2_blocks.py" "$archive" | sed -n 's/.* resets=\([0-9]*\).*/\1/p')
echo "payload $(basename "$archive"): $(stat -c %s "$archive") bytes, $blocks LZMA2 blocks, ${#plan[@]} 7z folders"
