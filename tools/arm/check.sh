#!/usr/bin/env bash
# The game on the handheld's CPU: the armel build of the runner plays the demo and a stress
# input under qemu-arm, and its trace, every dumped frame and every file it writes must be
# byte-identical to the host runner's on the same game directory. Any difference fails, naming
# the first differing frame and trace key, frame dump or file.
# Usage: tools/arm/check.sh    (as root on Debian 12; installs what it needs; CI runs it)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"
started=$SECONDS

tools/arm/setup.sh
# The host build gives the x86 runner and the tools that the cross build runs.
tools/build.sh >/dev/null
if [[ ! -f build-armel/build.ninja ]]; then
  cmake -S . -B build-armel -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/armel-debian.cmake" \
    -DVELMORINE_DEVICE=ON -DVELMORINE_TESTS=OFF \
    -DVELMORINE_HOST_TOOLS="$root/build/VelmorineHostTools.cmake" >/dev/null
fi
cmake --build build-armel >/dev/null
built=$SECONDS

failed=0
fail() {
  echo "ARM check: $*" >&2
  failed=1
}

# The cross build's game directory must hold the host build's very asset bytes.
assets=0
while IFS= read -r f; do
  assets=$((assets + 1))
  cmp -s "build/game/$f" "build-armel/game/$f" || fail "asset $f differs from the host build's"
done < <(cd build/game && find image sound -type f | sort)
extra="$(cd build-armel/game && find image sound -type f | sort |
  comm -13 <(cd "$root/build/game" && find image sound -type f | sort) -)"
[[ -z "$extra" ]] || fail "assets only the cross build has: $extra"

# qemu-arm's arm1136 (ARMv6): our code is ARMv4T, Debian's armel libraries ARMv5TE, but its
# SDL2 issues one ARMv6 CP15 barrier that the ARMv5 CPUs qemu offers reject.
sysroot="$root/build-armel-sysroot"
arm_runner=(qemu-arm -cpu arm1136 -L "$sysroot" "$root/build-armel/tools/velmorine-run")
x86_runner=("$root/build/tools/velmorine-run")

work="$root/build-armel/check"
rm -rf "$work"
mkdir -p "$work"
cp tools/demo/demo.txt "$work/demo.txt"
tools/arm/stress-input.sh > "$work/stress.txt"
# Both inputs quit from the title by themselves; the cap only stops a runner that fails to.
frame_cap=3000

play() {  # play SIDE CASE: runs one runner in a fresh copy of the host build's game directory
  local side="$1" case="$2"
  local dir="$work/$case/$side"
  mkdir -p "$dir/save" "$dir/replay/0"
  cp -r build/game/image build/game/sound "$dir/"
  # The stress run shows the debug display too, so its numbers and headings are compared.
  [[ "$case" == stress ]] && echo "DebugDisp=1" > "$dir/debug.txt"
  local runner=("${x86_runner[@]}")
  [[ "$side" == arm ]] && runner=("${arm_runner[@]}")
  local args=(--input "$work/$case.txt" --trace "$dir/trace.txt" --dump "$dir/dumps"
    --frames "$frame_cap")
  (cd "$dir" && SDL_AUDIODRIVER=dummy "${runner[@]}" "${args[@]}") > "$dir/output.txt" 2>&1 ||
    echo "exit status $?" >> "$dir/output.txt"
}

# The first trace line that differs, and its first differing key.
trace_difference() {
  awk -v name="$1" '
    FNR == NR { x86[FNR] = $0; n = FNR; next }
    {
      arm = FNR
      if (FNR > n) { print name ": the ARM trace runs on past frame " n; done = 1; exit }
      if ($0 == x86[FNR]) next
      split(x86[FNR], a, " "); split($0, b, " ")
      for (i = 1; i in a || i in b; ++i) {
        if (a[i] != b[i]) {
          split(a[i], ka, "="); split(b[i], kb, "="); split(a[1], frame, "=")
          print name ": first differing frame " frame[2] ", key " ka[1] ": x86 " ka[2] ", ARM " kb[2]
          done = 1
          exit
        }
      }
    }
    END { if (!done) print name ": the ARM trace ends after " arm + 0 " of " n " frames" }
  ' "$2" "$3"
}

# Where two frame dumps (8-bit BMPs, rows bottom-up) first differ.
dump_difference() {
  local byte offset width height
  byte="$( (cmp "$1" "$2" || true) | awk '{ sub(",", "", $5); print $5 }')"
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

compare() {  # compare CASE
  local case="$1" x="$work/$1/x86" a="$work/$1/arm"
  for side in x86 arm; do
    if grep -q '^exit status' "$work/$case/$side/output.txt"; then
      fail "$case: the $side runner failed: $(tail -3 "$work/$case/$side/output.txt")"
    fi
  done
  if ! cmp -s "$x/trace.txt" "$a/trace.txt"; then
    fail "$(trace_difference "$case" "$x/trace.txt" "$a/trace.txt")"
  fi
  local missing
  missing="$(diff <(cd "$x/dumps" && ls) <(cd "$a/dumps" && ls) | grep '^[<>]' | head -3 |
    sed 's/^</x86 only:/; s/^>/ARM only:/' | tr '\n' ' ' || true)"
  [[ -z "$missing" ]] || fail "$case: frame dumps on one side only: $missing..."
  local f
  if ! diff -rq "$x/dumps" "$a/dumps" >/dev/null; then
    for f in $(cd "$x/dumps" && ls); do
      [[ -f "$a/dumps/$f" ]] || continue
      if ! cmp -s "$x/dumps/$f" "$a/dumps/$f"; then
        local frame="${f#frame-}"
        fail "$case: first differing frame dump: frame $((10#${frame%.bmp})), $(dump_difference "$x/dumps/$f" "$a/dumps/$f")"
        break
      fi
    done
  fi
  # Every file the game wrote: settings, work saves, replay.
  local files_x files_a
  files_x="$(cd "$x" && find save replay -type f | sort)"
  files_a="$(cd "$a" && find save replay -type f | sort)"
  [[ "$files_x" == "$files_a" ]] ||
    fail "$case: written files differ: x86 [$(echo $files_x)], ARM [$(echo $files_a)]"
  for f in $files_x; do
    [[ -f "$a/$f" ]] || continue
    if ! cmp -s "$x/$f" "$a/$f"; then
      local byte
      byte="$( (cmp "$x/$f" "$a/$f" || true) | awk '{ sub(",", "", $5); print $5 }')"
      fail "$case: $f differs from byte ${byte:-?} (word $(((${byte:-1} - 1) / 4)))"
    fi
  done
  local n_frames n_dumps
  n_frames="$(wc -l < "$x/trace.txt")"
  n_dumps="$(ls "$x/dumps" | wc -l)"
  echo "ARM check: $case: $n_frames frames, $n_dumps frame dumps, files: $(echo $files_x)"
}

# The two inputs play side by side; the host runner takes a fraction of the emulated one's time.
for case in demo stress; do
  play x86 "$case"
  play arm "$case" &
done
wait
played=$SECONDS

compare demo
compare stress
echo "ARM check: $assets asset files identical to the host build's"
echo "ARM check: set-up and builds $((built - started)) s, runs $((played - built)) s," \
  "$((SECONDS - started)) s in all"
if [[ $failed -ne 0 ]]; then
  echo "ARM check FAILED: the ARM runner differs from x86 (runs kept in $work)" >&2
  exit 1
fi
rm -rf "$work"
echo "ARM check passed: the ARM runner matches x86 byte for byte"
