#!/usr/bin/env bash
# Installs what building and playing the game needs on Debian 12; with --web, also what the
# browser build needs; with --tests, also what the tests need. Costs one dpkg query when
# everything is already there.
#   tools/deps.sh [--web] [--tests]          install what is missing
#   tools/deps.sh --list [--web] [--tests]   print the package names only
set -euo pipefail

# Building and playing: compiler and build tools, SDL 1.2 and SDL_mixer 1.2, the Vorbis encoder
# for the generated music, zlib (the game reads a shared replay's link with it; the demo's
# screenshots and the icons are written with it), libwebp for the desktop's clips of a replay
# (--clip).
play_packages=(g++ cmake ninja-build pkg-config libsdl1.2-compat-dev libsdl-mixer1.2-dev
  libvorbis-dev zlib1g-dev libwebp-dev)
# The browser build (tools/web/serve.sh): Debian's emscripten, with its own SDL 1.2; dpkg-dev
# unpacks Debian's zlib source, which tools/web/zlib.sh builds for the page.
web_packages=(emscripten dpkg-dev)
# Only the tests: the browser test plays the browser build in three engines: a headless Chromium
# (through its driver), Firefox (through its own WebDriver BiDi, over websockets, sounding into a
# PulseAudio null sink) and WebKitGTK (its WebKitWebDriver and MiniBrowser, on an Xvfb display);
# the install checks use Debian's validators for the launcher and the AppStream file, and
# dpkg-shlibdeps (dpkg-dev) and file, with which CPack names the .deb's library dependencies;
# clang with its sanitizer and libFuzzer runtimes, and llvm's symbolizer for their reports, make
# the attack build. The real-window check plays the desktop game on Xvfb under openbox, typing
# with xdotool and reading the window with xwd (xlogo, from x11-apps too, takes the focus away).
# The version check reads the packages it makes with unsquashfs (squashfs-tools) and unzip.
test_packages=(libgtest-dev chromium chromium-driver python3-selenium firefox-esr python3-websockets
  pulseaudio webkit2gtk-driver xvfb desktop-file-utils appstream dpkg-dev file clang
  libclang-rt-14-dev llvm xdotool openbox x11-apps squashfs-tools unzip)

list=0 web=0 tests=0
for arg in "$@"; do
  case "$arg" in
    --list) list=1 ;;
    --web) web=1 ;;
    --tests) tests=1 ;;
    *) echo "usage: tools/deps.sh [--list] [--web] [--tests]" >&2; exit 2 ;;
  esac
done
packages=("${play_packages[@]}")
[[ $web -eq 1 || $tests -eq 1 ]] && packages+=("${web_packages[@]}")
[[ $tests -eq 1 ]] && packages+=("${test_packages[@]}")
if [[ $list -eq 1 ]]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(sudo)
# The browsers' drivers are reached at "localhost", which a bare root (a debootstrap chroot, a
# minimal container) cannot resolve: it has no /etc/hosts.
if [[ $tests -eq 1 ]] && ! getent hosts localhost >/dev/null; then
  echo "Naming localhost in /etc/hosts"
  printf '127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback\n' |
    "${as_root[@]}" tee -a /etc/hosts >/dev/null
fi

installed="$(dpkg-query -W -f='${Package}:${Status}\n' "${packages[@]}" 2>/dev/null |
  sed -n 's/:install ok installed$//p' || true)"
missing=()
for p in "${packages[@]}"; do
  grep -qxF "${p%%:*}" <<<"$installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "Run as root (or install sudo) to install: ${missing[*]}" >&2; exit 1; }
fi
export DEBIAN_FRONTEND=noninteractive
# Another install running at the same moment (an unattended upgrade) is waited for, not fatal.
apt_get=("${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600)
"${apt_get[@]}" update -q
"${apt_get[@]}" install -y -q --no-install-recommends "${missing[@]}"
