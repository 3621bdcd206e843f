#!/usr/bin/env bash
# Builds the game and starts it in a window (any arguments ask for full screen).
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh
tools/build.sh
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display here (neither DISPLAY nor WAYLAND_DISPLAY is set): the game needs a window."
  echo "Run ./play.sh from a desktop session, or ./test.sh to play the game headless under test."
  exit 0
fi
cd build/game
exec ./velmorine "$@"
