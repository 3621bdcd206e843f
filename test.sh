#!/usr/bin/env bash
# Builds the game and runs every test, headless (SDL's dummy video and audio drivers).
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh --tests
tools/build.sh --tests
cd build
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ctest --output-on-failure -j "$(nproc)"
cd ..
# The same tests under ASan and UBSan, then the fuzz targets (build-asan/).
tools/sanitize.sh
