#!/usr/bin/env bash
# Runs a command as root inside the stand-in PortMaster device (build-portmaster-device/), its
# ARM64 programs through qemu-aarch64. Everything happens in namespaces of its own: its binfmt_misc
# (Linux 6.7 and later give each user namespace one), its mounts, its process ids; this machine's
# own settings are left alone. qemu-aarch64 is this machine's program, opened as it is registered,
# and finds its own libraries through read-only views of this machine's.
# Usage: tools/handhelds/in-device.sh DEVICE PORTS COMMAND...
#   PORTS is shown at /roms/ports in the device; COMMAND runs there in the device, as
#   `bash -c COMMAND...`.
set -euo pipefail
if [[ "${VELMORINE_IN_DEVICE:-}" != 1 ]]; then
  export VELMORINE_IN_DEVICE=1
  exec unshare --user --map-root-user --mount --pid --fork --mount-proc -- "$0" "$@"
fi
device="$1" ports="$2"
shift 2

mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
printf '%s' ':aarch64:M::\x7fELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\xb7\x00:\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-aarch64:F' \
  > /proc/sys/fs/binfmt_misc/register

view() {  # view FROM TO [ro]: FROM shown at TO inside the device
  mkdir -p "$device$2"
  mount --rbind "$1" "$device$2"
  [[ "${3:-}" != ro ]] || mount -o remount,bind,ro "$device$2"
}
# This machine's loader links into lib/ (merged into usr/ here, not in the device).
view /usr/lib/x86_64-linux-gnu /usr/lib/x86_64-linux-gnu ro
view /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu ro
view /usr/lib64 /lib64 ro
view /dev /dev
view "$ports" /roms/ports
mount -t proc proc "$device/proc"
exec chroot "$device" /bin/bash -c "$*"
