#!/usr/bin/env bash
# Compares two runs of one input (tools/cpu/play.sh): the trace, every frame dump, and every file
# the game wrote (settings, work saves, replay) must be byte-identical. Prints the first
# difference of each kind: the first differing frame and trace key, the first differing frame
# dump and pixel, each differing file and its first differing word; exits 1 on any.
# Usage: tools/cpu/compare.sh CASE REF_NAME REF_DIR NAME DIR
#   e.g. tools/cpu/compare.sh demo x86 build-cpu-check/x86/demo s390x build-cpu-check/s390x/demo
set -euo pipefail
[[ $# -eq 5 ]] || { sed -n '2,7p' "$0" >&2; exit 2; }
case="$1" rname="$2" r="$3" name="$4" d="$5"
failed=0
fail() {
  echo "$name: $case: $*" >&2
  failed=1
}

# The first trace line that differs, and its first differing key.
trace_difference() {
  awk -v rname="$rname" -v name="$name" '
    FNR == NR { ref[FNR] = $0; n = FNR; next }
    {
      last = FNR
      if (FNR > n) { print "the " name " trace runs on past frame " n; done = 1; exit }
      if ($0 == ref[FNR]) next
      split(ref[FNR], a, " "); split($0, b, " ")
      for (i = 1; i in a || i in b; ++i) {
        if (a[i] != b[i]) {
          split(a[i], ka, "="); split(b[i], kb, "="); split(a[1], frame, "=")
          # A line end of CR LF (a text-mode file on Windows) is shown, not printed as a return.
          gsub(/\r/, "\\r", ka[2]); gsub(/\r/, "\\r", kb[2])
          print "first differing frame " frame[2] ", key " ka[1] ": " rname " " ka[2] ", " name " " kb[2]
          done = 1
          exit
        }
      }
    }
    END { if (!done) print "the " name " trace ends after " last + 0 " of " n " frames" }
  ' "$1" "$2"
}

# The first byte (from 1) at which two files differ, or nothing when one ends before they do.
# cmp's own message says "byte" or "char" as the locale has it: its numbers are read instead.
first_difference() {
  (cmp -l "$1" "$2" 2>/dev/null || true) | awk 'NR == 1 { print $1; exit }'
}

# Where two frame dumps (8-bit BMPs, rows bottom-up) first differ.
dump_difference() {
  local byte offset width height
  byte="$(first_difference "$1" "$2")"
  offset="$(od -An -tu4 -j10 -N4 "$1" | tr -d ' ')"
  width="$(od -An -td4 -j18 -N4 "$1" | tr -d ' ')"
  height="$(od -An -td4 -j22 -N4 "$1" | tr -d ' ')"
  if [[ -z "$byte" || -z "$width" || "$width" -le 0 || "$byte" -le "$offset" ]]; then
    echo "header or palette, byte $byte"
  else
    local p=$((byte - 1 - offset)) pitch=$(((width + 3) / 4 * 4))
    echo "first at pixel ($((p % pitch)), $((height - 1 - p / pitch)))"
  fi
}

# A file's 32-bit little-endian word at a word index, in hex; "none" past its end.
word_at() {
  local w
  w="$(od -An -tx4 --endian=little -j $(($2 * 4)) -N4 "$1" | tr -d ' ')"
  if [[ -n "$w" ]]; then echo "0x$w"; else echo none; fi
}

for side in "$r" "$d"; do
  if grep -q '^exit status' "$side/output.txt"; then
    who="$rname"
    [[ "$side" == "$d" ]] && who="$name"
    fail "the $who runner failed: $(tail -3 "$side/output.txt" | tr '\n' ' ')"
  fi
done

if ! cmp -s "$r/trace.txt" "$d/trace.txt"; then
  fail "$(trace_difference "$r/trace.txt" "$d/trace.txt")"
fi

one_side="$(diff <(cd "$r/dumps" && ls) <(cd "$d/dumps" && ls) | grep '^[<>]' | head -3 |
  sed "s/^</$rname only:/; s/^>/$name only:/" | tr '\n' ' ' || true)"
[[ -z "$one_side" ]] || fail "frame dumps on one side only: $one_side..."
if ! diff -rq "$r/dumps" "$d/dumps" >/dev/null; then
  for f in $(cd "$r/dumps" && ls); do
    [[ -f "$d/dumps/$f" ]] || continue
    if ! cmp -s "$r/dumps/$f" "$d/dumps/$f"; then
      frame="${f#frame-}"
      fail "first differing frame dump: frame $((10#${frame%.bmp})), $(dump_difference "$r/dumps/$f" "$d/dumps/$f")"
      break
    fi
  done
fi

# Every file the game wrote: settings, work saves, replay.
files_r="$(cd "$r/game" && find save replay -type f | sort)"
files_d="$(cd "$d/game" && find save replay -type f | sort)"
[[ "$files_r" == "$files_d" ]] ||
  fail "written files differ: $rname [$(echo $files_r)], $name [$(echo $files_d)]"
for f in $files_r; do
  [[ -f "$d/game/$f" ]] || continue
  if ! cmp -s "$r/game/$f" "$d/game/$f"; then
    byte="$(first_difference "$r/game/$f" "$d/game/$f")"
    if [[ -z "$byte" ]]; then
      fail "$f: $rname $(stat -c %s "$r/game/$f") bytes, $name $(stat -c %s "$d/game/$f") bytes," \
        "equal as far as the shorter goes"
    else
      word=$(((byte - 1) / 4))
      fail "$f differs from byte $byte, word $word: $rname $(word_at "$r/game/$f" $word)," \
        "$name $(word_at "$d/game/$f" $word) (read little-endian)"
    fi
  fi
done

[[ $failed -eq 0 ]] || exit 1
echo "$name: $case: identical to $rname: $(wc -l < "$r/trace.txt") frames," \
  "$(ls "$r/dumps" | wc -l) frame dumps, files: $(echo $files_r)"
