#!/usr/bin/env bash
# Sets up the armel cross build on Debian 12: Debian's arm-linux-gnueabi compiler, qemu-user to
# run what it builds, and a sysroot (build-armel-sysroot/) holding Debian's armel SDL 1.2
# (sdl12-compat, as on the desktop) and SDL_mixer 1.2 with everything they need.
#
# The sysroot is unpacked by mmdebstrap (no package scripts run, no emulator), not installed
# into this machine's dpkg as a second architecture: Debian's security archive carries no armel,
# so armel libraries from the main archive cannot sit beside amd64 ones that security updates
# have moved on (Multi-Arch: same needs equal versions), and the machine's packages are left
# alone.
# Usage: tools/arm/setup.sh [--bench]
#   --bench also unpacks build-armel-sysroot-classic (Debian's classic SDL 1.2, the library the
#   handheld's own SDL descends from, with the float and the integer Vorbis decoders) and installs
#   what building qemu plugins needs (tools/arm/bench.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"

packages=(g++-arm-linux-gnueabi qemu-user mmdebstrap)
bench=0
if [[ "${1:-}" == "--bench" ]]; then
  bench=1
  packages+=(gcc libglib2.0-dev xz-utils)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [[ ${#missing[@]} -gt 0 ]]; then
  [[ $(id -u) -eq 0 ]] || { echo "setup: run as root to install: ${missing[*]}" >&2; exit 1; }
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get -o DPkg::Lock::Timeout=900 update -q
  apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}"
fi

# unpack DIR PACKAGE...: a sysroot, made again only when its package list changes.
unpack() {
  local sysroot="$1"
  shift
  local wanted="$*"
  if [[ -f "$sysroot/.velmorine-packages" && "$(cat "$sysroot/.velmorine-packages")" == "$wanted" ]]; then
    return 0
  fi
  echo "Unpacking the armel sysroot $(basename "$sysroot"): $wanted"
  rm -rf "$sysroot"
  mmdebstrap --quiet --mode=root --variant=extract --arch=armel --include="$(IFS=,; echo "$*")" \
    bookworm "$sysroot" "deb http://deb.debian.org/debian bookworm main" \
    "deb http://deb.debian.org/debian bookworm-updates main"
  echo "$wanted" > "$sysroot/.velmorine-packages"
}

unpack "$root/build-armel-sysroot" libsdl1.2-compat-dev libsdl-mixer1.2-dev libstdc++6
if [[ $bench -eq 1 ]]; then
  unpack "$root/build-armel-sysroot-classic" libsdl1.2-dev libsdl-mixer1.2-dev libstdc++6 \
    libvorbis-dev libvorbisidec-dev
fi
