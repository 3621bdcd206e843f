#!/usr/bin/env bash
# Sets up cross builds on Debian 12 for each CPU named (Debian architecture names: armel, arm64,
# mipsel, s390x; all of them when none is named): Debian's cross compiler, qemu-user to run what
# it builds, and a sysroot (build-ARCH-sysroot/) holding that architecture's Debian SDL 1.2
# (sdl12-compat, as on the desktop), SDL_mixer 1.2 and zlib with everything they need.
#
# A sysroot is unpacked by mmdebstrap (no package scripts run, no emulator), not installed into
# this machine's dpkg as a second architecture: Debian's security archive carries no armel, so
# armel libraries from the main archive cannot sit beside amd64 ones that security updates have
# moved on (Multi-Arch: same needs equal versions), and the machine's packages are left alone.
# Usage: tools/cpu/setup.sh [--bench] [ARCH...]
#   --bench also unpacks build-armel-sysroot-classic (Debian's classic SDL 1.2, the library the
#   handheld's own SDL descends from, with the float and the integer Vorbis decoders) and installs
#   what building qemu plugins needs (tools/cpu/bench.sh).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
source "$here/cpus.sh"

bench=0
if [[ "${1:-}" == "--bench" ]]; then
  bench=1
  shift
fi
arches=("$@")
if [[ ${#arches[@]} -eq 0 ]]; then
  arches=("${cpu_all[@]}")
  [[ $bench -eq 0 ]] || arches=(armel)
elif [[ $bench -eq 1 ]] && [[ " ${arches[*]} " != *" armel "* ]]; then
  arches+=(armel)
fi

packages=(qemu-user mmdebstrap)
[[ $bench -eq 0 ]] || packages+=(gcc libglib2.0-dev xz-utils)
for arch in "${arches[@]}"; do
  cpu_describe "$arch"
  packages+=("g++-$cpu_triple")
done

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

# unpack ARCH DIR PACKAGE...: a sysroot, made again only when its package list changes.
unpack() {
  local arch="$1" sysroot="$2"
  shift 2
  local wanted="$*"
  if [[ -f "$sysroot/.velmorine-packages" && "$(cat "$sysroot/.velmorine-packages")" == "$wanted" ]]; then
    return 0
  fi
  local started=$SECONDS
  echo "Unpacking the $arch sysroot $(basename "$sysroot"): $wanted"
  rm -rf "$sysroot"
  mmdebstrap --quiet --mode=root --variant=extract --arch="$arch" --include="$(IFS=,; echo "$*")" \
    bookworm "$sysroot" "deb http://deb.debian.org/debian bookworm main" \
    "deb http://deb.debian.org/debian bookworm-updates main"
  echo "$wanted" > "$sysroot/.velmorine-packages"
  echo "Unpacked $(basename "$sysroot") in $((SECONDS - started)) s"
}

# The sysroots unpack side by side: most of their time is spent waiting on the archive.
pids=()
for arch in "${arches[@]}"; do
  unpack "$arch" "$root/build-$arch-sysroot" libsdl1.2-compat-dev libsdl-mixer1.2-dev zlib1g-dev \
    libstdc++6 &
  pids+=($!)
done
if [[ $bench -eq 1 ]]; then
  unpack armel "$root/build-armel-sysroot-classic" libsdl1.2-dev libsdl-mixer1.2-dev zlib1g-dev \
    libstdc++6 libvorbis-dev libvorbisidec-dev &
  pids+=($!)
fi
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
[[ $status -eq 0 ]] || { echo "setup: a sysroot failed to unpack" >&2; exit 1; }
