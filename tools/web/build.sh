#!/usr/bin/env bash
# Builds the browser version into build-web/site/ (index.html, page.js, velmorine.js, .wasm and
# .data, demo.txt) with Debian's emscripten, packing the pictures and sounds of a native game
# directory (default: build/game, which must be built already).
# Usage: tools/web/build.sh [GAME_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
game="$(cd "${1:-$root/build/game}" && pwd)"
out="$root/build-web"
# Debian's emcc finds its JavaScript tools' modules only on Debian's node path.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
# zlib, which reads a shared replay's link, built for the page from Debian's source.
zlib="$("$root/tools/web/zlib.sh" | tail -1)"
zlib_args=(-DZLIB_INCLUDE_DIR="$zlib/include" -DZLIB_LIBRARY="$zlib/lib/libz.a")
if [[ ! -f "$out/build.ninja" ]]; then
  emcmake cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORINE_ASSETS="$game" \
    "${zlib_args[@]}"
elif ! grep -qx "VELMORINE_ASSETS:PATH=$game" "$out/CMakeCache.txt" ||
  ! grep -qx "ZLIB_LIBRARY:FILEPATH=$zlib/lib/libz.a" "$out/CMakeCache.txt"; then
  cmake "$out" -DVELMORINE_ASSETS="$game" "${zlib_args[@]}"
fi
cmake --build "$out"
