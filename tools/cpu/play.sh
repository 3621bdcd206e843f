#!/usr/bin/env bash
# One run to compare with another: a runner plays one of the check's inputs in a fresh copy of
# the host build's game directory, writing a trace and a dump of every frame.
# Usage: tools/cpu/play.sh CASE DIR RUNNER [ARG...]
#   CASE    demo (tools/demo/demo.txt) or stress (tools/cpu/stress-input.sh, with the debug
#           display on, so its numbers and headings are compared too)
#   DIR     made afresh: game/ (the game directory the runner runs in), input.txt, trace.txt,
#           dumps/, and output.txt (what the runner printed; "exit status N" last if it failed)
#   RUNNER  the command that runs a velmorine-run (under an emulator, say); it starts in DIR/game
#           and is given paths relative to it
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
[[ $# -ge 3 ]] || { sed -n '4,11p' "$0" >&2; exit 2; }
case="$1" dir="$2"
shift 2

rm -rf "$dir"
mkdir -p "$dir/game/save" "$dir/game/replay/0" "$dir/dumps"
cp -r "$root/build/game/image" "$root/build/game/sound" "$dir/game/"
case "$case" in
  demo) cp "$root/tools/demo/demo.txt" "$dir/input.txt" ;;
  stress)
    "$root/tools/cpu/stress-input.sh" > "$dir/input.txt"
    echo "DebugDisp=1" > "$dir/game/debug.txt"
    ;;
  *) echo "play: unknown case '$case' (demo or stress)" >&2; exit 2 ;;
esac
# Both inputs quit from the title by themselves; the cap only stops a runner that fails to.
(cd "$dir/game" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$@" --input ../input.txt \
  --trace ../trace.txt --dump ../dumps --frames 3000) > "$dir/output.txt" 2>&1 ||
  echo "exit status $?" >> "$dir/output.txt"
