#!/usr/bin/env bash
# Writes the stress input for the runner to stdout: past the logo into a new game, a card
# called and answered in one frame every other frame, round the three answers, for the whole
# game; then the result is taken and the title's QUIT ends the run.
set -euo pipefail
cat <<'HEAD'
# Stress: a symbol thrown every other frame (written by tools/cpu/stress-input.sh).
60 B
62 -
100 B
102 -
HEAD
awk 'BEGIN {
  split("X B Y", answers, " ")
  n = 0
  for (f = 110; f < 1900; f += 2) {
    printf "%d RIGHT+%s\n%d -\n", f, answers[n % 3 + 1], f + 1
    ++n
  }
}'
cat <<'TAIL'
# Time is up at frame 1903; decide after the result's 60 frames, then LEFT to QUIT and decide.
1970 B
1972 -
2000 LEFT
2002 -
2030 B
2032 -
TAIL
