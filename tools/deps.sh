#!/usr/bin/env bash
# Installs what building the game needs on Debian 12: with --web also the browser build, with
# --tests everything the tests need (the browser build and a headless browser included).
# Costs one dpkg query when everything is already there.
set -euo pipefail

packages=(g++ cmake ninja-build pkg-config libsdl1.2-compat-dev libsdl-mixer1.2-dev libvorbis-dev zlib1g-dev)
if [[ "${1:-}" == "--tests" ]]; then
  packages+=(libgtest-dev)
fi
# The browser build (emscripten), and for the tests a headless browser to play it in.
if [[ "${1:-}" == "--tests" || "${1:-}" == "--web" ]]; then
  packages+=(emscripten)
fi
if [[ "${1:-}" == "--tests" ]]; then
  packages+=(chromium chromium-driver python3-selenium)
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
