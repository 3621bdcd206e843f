#!/usr/bin/env bash
# Builds the browser version into build-web/site/ (index.html, page.js, velmorine.js, .wasm and
# .data, demo.txt) with Debian's emscripten, packing the pictures and sounds of a native game
# directory (default: build/game, which must be built already).
# Usage: tools/web/build.sh [--page URL] [--zip FILE] [GAME_DIR]
#   --page URL  the game's public page, which the page's Share links open (VELMORINE_PAGE_ADDRESS);
#               without it, the native build's own setting (none unless it was given one)
#   --zip FILE  also writes the site as a zip for a game host: index.html at its top, packed as
#               every package is (dist/pack_zip.py)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
page=() zip="" game=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --page) page=("$2"); shift 2 ;;
    --page=*) page=("${1#--page=}"); shift ;;
    --zip) zip="$2"; shift 2 ;;
    --zip=*) zip="${1#--zip=}"; shift ;;
    -*) echo "usage: tools/web/build.sh [--page URL] [--zip FILE] [GAME_DIR]" >&2; exit 2 ;;
    *) game="$1"; shift ;;
  esac
done
game="$(cd "${game:-$root/build/game}" && pwd)"
# One setting for the desktop's links and the page's: the native build's, unless told.
if [[ ${#page[@]} -eq 0 ]]; then
  page=("$(sed -n 's/^VELMORINE_PAGE_ADDRESS:STRING=//p' "$game/../CMakeCache.txt" 2>/dev/null || true)")
fi
out="$root/build-web"
# Debian's emcc finds its JavaScript tools' modules only on Debian's node path.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
# zlib, which reads a shared replay's link, built for the page from Debian's source.
zlib="$("$root/tools/web/zlib.sh" | tail -1)"
settings=(-DVELMORINE_ASSETS="$game" -DZLIB_INCLUDE_DIR="$zlib/include" -DZLIB_LIBRARY="$zlib/lib/libz.a"
  -DVELMORINE_PAGE_ADDRESS:STRING="${page[0]}")
if [[ ! -f "$out/build.ninja" ]]; then
  emcmake cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release "${settings[@]}"
elif ! grep -qx "VELMORINE_ASSETS:PATH=$game" "$out/CMakeCache.txt" ||
  ! grep -qx "ZLIB_LIBRARY:FILEPATH=$zlib/lib/libz.a" "$out/CMakeCache.txt" ||
  ! grep -qxF "VELMORINE_PAGE_ADDRESS:STRING=${page[0]}" "$out/CMakeCache.txt"; then
  cmake "$out" "${settings[@]}"
fi
cmake --build "$out"
if [[ -n "$zip" ]]; then
  [[ -f "$out/site/index.html" ]] || { echo "tools/web/build.sh: no site was built in $out/site" >&2; exit 1; }
  /usr/bin/python3 "$root/dist/pack_zip.py" "$out/site" "$zip"
  echo "$zip: $(stat -c %s "$zip") bytes"
fi
