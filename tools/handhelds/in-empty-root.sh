#!/usr/bin/env bash
# Runs a MIPS program in a root of its own that holds nothing but what the check put there: no C
# library, no loader, none of this machine's files. The program runs under a static
# qemu-mipsel, which the kernel opens when it is registered (binfmt_misc's F flag), so nothing
# of qemu's needs to be in the root either. Everything happens in namespaces of its own (its
# binfmt_misc, which Linux 6.7 and later give each user namespace; its mounts; its process ids);
# this machine's own settings are left alone.
# Usage: tools/handhelds/in-empty-root.sh QEMU ROOT [--ro DIR] [--cd DIR] [--term SECONDS] \
#          PROGRAM ARGS...
#   QEMU      a statically linked qemu-mipsel on this machine;
#   ROOT      the folder the program sees as /; it gets /proc, nothing else;
#   --ro DIR  DIR (inside ROOT) is made read-only, as OpenDingux mounts a package;
#   --cd DIR  the program starts in DIR (inside ROOT), not in /;
#   --term S  after S seconds the system asks the program to end (SIGTERM), as a menu does.
# The program's environment is this one's. Prints "exit status N" once the program has ended.
set -euo pipefail
if [[ "${VELMORINE_IN_EMPTY_ROOT:-}" != 1 ]]; then
  export VELMORINE_IN_EMPTY_ROOT=1
  exec unshare --user --map-root-user --mount --pid --fork --mount-proc -- "$0" "$@"
fi
unset VELMORINE_IN_EMPTY_ROOT
qemu="$1" root="$2"
shift 2
readonly_dir="" start_dir=/ term=0
while [[ $# -gt 0 ]]; do
  case "$1" in
    --ro) readonly_dir="$2" && shift 2 ;;
    --cd) start_dir="$2" && shift 2 ;;
    --term) term="$2" && shift 2 ;;
    *) break ;;
  esac
done

mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
printf '%s' ':mipsel:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x08\x00:\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:'"$qemu"':F' \
  > /proc/sys/fs/binfmt_misc/register
if [[ -n "$readonly_dir" ]]; then
  mount --bind "$root$readonly_dir" "$root$readonly_dir"
  mount -o remount,bind,ro "$root$readonly_dir"
fi
mkdir -p "$root/proc"
mount -t proc proc "$root/proc"

# chroot(1) always starts in /: the root is entered, the folder changed and the program started
# by one small process instead.
python3 -c 'import os, sys
os.chroot(sys.argv[1]); os.chdir(sys.argv[2]); os.execv(sys.argv[3], sys.argv[3:])' \
  "$root" "$start_dir" "$@" &
program=$!
if ((term > 0)); then
  for ((i = 0; i < term * 10; ++i)); do
    sleep 0.1
    kill -0 "$program" 2>/dev/null || break
  done
  kill -TERM "$program" 2>/dev/null || true
fi
status=0
wait "$program" || status=$?
umount "$root/proc"
echo "exit status $status"
