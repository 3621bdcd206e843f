#!/usr/bin/env bash
# Plays the scripted demo (demo.txt) headless through velmorine-run and writes a PNG
# screenshot of each scene: logo, title, stage select, game, result.
# Usage: tools/demo/run-demo.sh [OUT_DIR]    (needs a built tree)
# By default the screenshots go to build/screenshots, or, where the build tree is not ours to
# write (a checkout built by root, played by a user), to ~/.cache/velmorine/screenshots.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
if [[ -n "${1:-}" ]]; then
  out="$1"
elif [[ -w "$root/build" ]]; then
  out="$root/build/screenshots"
else
  out="${XDG_CACHE_HOME:-$HOME/.cache}/velmorine/screenshots"
fi
tools="$root/build/tools"
game="$root/build/game"
for needed in "$tools/velmorine-run" "$tools/velmorine-bmp2png" "$game/image/color.bmp"; do
  [[ -e "$needed" ]] || { echo "run-demo: $needed is missing; build first (tools/build.sh)" >&2; exit 1; }
done
mkdir -p "$out"
out="$(cd "$out" && pwd)"

# The demo plays in a scratch copy of the game directory, so it never touches the player's
# settings and records in build/game.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$game/image" "$game/sound" "$work/"
mkdir -p "$work/save" "$work/replay/0"
cd "$work"

"$tools/velmorine-run" --input "$root/tools/demo/demo.txt" --trace trace.txt

# One frame per scene, chosen from the trace so the pictures follow the game, not frame
# numbers written down once: the logo settled, the title, the stage-select screen, a moment
# of play with a card on show and a symbol in flight, and the result with the final score.
picks="$(awk '
  {
    delete v
    for (i = 1; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] }
    f = v["frame"]
    if (v["scene"] == 5 && ++logo == 40) print "01-logo", f
    if (v["scene"] == 1 && ++title == 30) print "02-title", f
    if (v["scene"] == 6) select = f
    if (v["scene"] == 2 && v["playState"] == 1 && v["symbolShown"] == 1 && v["slideIn"] <= 6 &&
        v["flying"] > 0 && v["score"] >= 10 && !game) { game = f; print "04-game", f }
    if (v["scene"] == 2 && v["playState"] == 2) { result = f; score = v["score"] }
  }
  END {
    if (select) print "03-stage-select", select
    if (result) print "05-result", result
    if (result) print "score", score
  }' trace.txt | sort)"

frames="$(awk '$1 != "score" { printf "%s%s", sep, $2; sep = "," }' <<<"$picks")"
[[ -n "$frames" ]] || { echo "run-demo: the demo showed no scene" >&2; exit 1; }
"$tools/velmorine-run" --input "$root/tools/demo/demo.txt" --dump dumps --dump-frames "$frames"

echo "Demo played: $(wc -l < trace.txt) frames headless."
while read -r name frame; do
  if [[ "$name" == score ]]; then
    echo "Final score: $frame"
    continue
  fi
  "$tools/velmorine-bmp2png" "$(printf 'dumps/frame-%06d.bmp' "$frame")" "$out/$name.png" 2
  echo "  $name (frame $frame): $out/$name.png"
done <<<"$picks"
echo "Screenshots of each scene are in $out"
