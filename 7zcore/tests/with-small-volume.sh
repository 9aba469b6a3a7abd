#!/usr/bin/env bash
# Runs a command with a small volume of its own, for the tests of a full disk and of a folder
# that may not be written (root may write anywhere else):
#   $VX7Z_SMALL_VOLUME/full     a folder on a 512 KiB volume
#   $VX7Z_SMALL_VOLUME/locked   an immutable folder: nothing can be created in it
# The volume lives in a private mount namespace, so it disappears with the command whatever
# happens. Where mounting is not allowed, the command runs without the variable and the tests
# that need it say they are skipped.
#   with-small-volume.sh MOUNT_POINT COMMAND [ARGS...]
set -uo pipefail
point=$1; shift
mkdir -p "$point"
if unshare -m --propagation private true 2>/dev/null; then
  exec unshare -m --propagation private bash -c '
    point=$1; shift
    if mount -t tmpfs -o size=512k vx7z-small "$point" 2>/dev/null; then
      mkdir -p "$point/full" "$point/locked"
      chattr +i "$point/locked" 2>/dev/null || rmdir "$point/locked"
      export VX7Z_SMALL_VOLUME=$point
    else
      echo "with-small-volume: cannot mount a volume here" >&2
    fi
    exec "$@"' bash "$point" "$@"
fi
echo "with-small-volume: no private mount namespace here" >&2
exec "$@"
