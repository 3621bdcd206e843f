#!/usr/bin/env bash
# Installs what building (and, with --tests, testing) the game needs on Debian 12.
# Costs one dpkg query when everything is already there.
set -euo pipefail

packages=(g++ cmake ninja-build pkg-config libsdl1.2-compat-dev libsdl-mixer1.2-dev libvorbis-dev zlib1g-dev)
if [[ "${1:-}" == "--tests" ]]; then
  # clang with its sanitizer and libFuzzer runtimes, and llvm's symbolizer for their reports.
  packages+=(libgtest-dev clang libclang-rt-14-dev llvm)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "Run as root (or install sudo) to install: ${missing[*]}" >&2; exit 1; }
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
