#!/usr/bin/env bash
# Installs what building (and, with --tests, testing) the game needs on Debian 12.
# Costs one dpkg query when everything is already there.
set -euo pipefail

packages=(g++ cmake ninja-build pkg-config libsdl1.2-compat-dev libsdl-mixer1.2-dev libvorbis-dev zlib1g-dev)
if [[ "${1:-}" == "--tests" ]]; then
  packages+=(libgtest-dev)
  # The install checks: Debian's validators for the launcher and the AppStream file, and
  # dpkg-shlibdeps, with which CPack names the .deb's library dependencies.
  packages+=(desktop-file-utils appstream dpkg-dev)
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
