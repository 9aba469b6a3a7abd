#!/usr/bin/env bash
# Tells whether this machine's kernel runs 32-bit x86 programs, which the 32-bit Wine (and so the
# windows-x86 suite) needs. Runs a hand-made 32-bit program of 96 bytes that exits with 42.
# Exit code 0 when it ran; otherwise 1, with the reason on one line.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mkdir -p "$root/build"
probe=$(mktemp "$root/build/probe-32bit.XXXXXX")
trap 'rm -f "$probe"' EXIT
# ELF header, one loadable segment at 0x08048000, then: mov eax,1; mov ebx,42; int 0x80 (exit).
{
  printf '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00'
  printf '\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00'
  printf '\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00'
  printf '\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08'
  printf '\x00\x80\x04\x08\x60\x00\x00\x00\x60\x00\x00\x00\x05\x00\x00\x00'
  printf '\x00\x10\x00\x00\xb8\x01\x00\x00\x00\xbb\x2a\x00\x00\x00\xcd\x80'
} >"$probe"
chmod +x "$probe"
out=$("$probe" 2>&1)
rc=$?
if [ "$rc" -eq 42 ]; then exit 0; fi
reason=${out##*: }
echo "this kernel does not run 32-bit programs (${reason:-exit code $rc})"
exit 1
