#!/usr/bin/env bash
# Builds the game and starts it in a window (arguments go to the game: ./play.sh --help, or
# --replay FILE to watch a replay); without a display it plays the scripted demo headless and
# writes a screenshot of each scene.
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh
tools/build.sh
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display here (neither DISPLAY nor WAYLAND_DISPLAY is set): playing the built-in demo"
  echo "headless instead. Run ./play.sh from a desktop session to play the game in a window."
  exec tools/demo/run-demo.sh
fi
cd build/game
exec ./velmorine "$@"
