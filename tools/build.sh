#!/usr/bin/env bash
# Builds into build/: the game directory is build/game.
#   tools/build.sh           what ./play.sh needs: the program with its game directory, the
#                            headless runner and the screenshot converter (no tests)
#   tools/build.sh --tests   everything, tests included
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ "${1:-}" == "--tests" ]]; then
  # Turning the option on is a no-op when the tree already has it.
  if [[ ! -f build/build.ninja ]] || ! grep -q '^VELMORINE_TESTS:BOOL=ON$' build/CMakeCache.txt; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORINE_TESTS=ON
  fi
  cmake --build build
else
  # A tree configured for the tests keeps its option: playing just builds less of it.
  if [[ ! -f build/build.ninja ]]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  fi
  cmake --build build --target play
fi
