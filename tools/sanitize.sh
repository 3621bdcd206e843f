#!/usr/bin/env bash
# The attack build: everything built with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/, the tests that run the real program (and the other
# game tests) under it, then every fuzz target for a fixed time (tools/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
if [[ ! -f build-asan/build.ninja ]]; then
  CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELMORINE_TESTS=ON -DVELMORINE_SANITIZE=ON -DVELMORINE_FUZZ=ON
fi
cmake --build build-asan
built=$SECONDS

# Full malloc stacks, so that the one suppressed leak is matched by its caller and no other.
export ASAN_OPTIONS=fast_unwind_on_malloc=0:check_initialization_order=1
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# Left to the normal build: the asset generator's own tests (they run the generator, which holds
# no game code, twice over, and the sanitizers only make that slow), the demo script's (it plays
# the demo the Demo tests already play here, three times over), the mix of the stress input (half
# a minute in real time, measuring the sounds rather than the code), the real window (the game on
# an X server, typed at and read back, where the waits matter rather than the code), and the
# checks that build trees of their own (the play build, the browser build).
(cd build-asan &&
  ctest --output-on-failure -j "$(nproc)" \
    -E '^(AssetGenerator|DemoScript|SoundMix|RealWindow|PlayBuild|Browser)\.')
tested=$SECONDS

tools/fuzz.sh
echo "Sanitizer build $((built - start)) s, tests under it $((tested - built)) s," \
  "fuzzing $((SECONDS - tested)) s"
