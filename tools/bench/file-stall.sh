#!/usr/bin/env bash
# How long the game's file work holds it up while another program writes heavily to the same
# disk. The runner plays the demo (start with stored settings, a game's start and end, shut-down)
# twice, on a quiet
# disk and beside a writer of WRITER_MB megabytes (default 2048), under strace; every call that
# waits for the disk (sync, syncfs, fsync, fdatasync) is timed, and calls less than 100 ms apart
# count as one moment of the game. A benchmark, not a test: the figures depend on the disk.
#   tools/bench/file-stall.sh [RUNNER]      (default build/tools/velmorine-run; needs strace)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
runner="$(realpath "${1:-$root/build/tools/velmorine-run}")"
game="$root/build/game"
megabytes="${WRITER_MB:-2048}"
for needed in "$runner" "$game/image/color.bmp"; do
  [[ -e "$needed" ]] || { echo "file-stall: $needed is missing; build first" >&2; exit 1; }
done
command -v strace >/dev/null || { echo "file-stall: needs strace" >&2; exit 1; }

# The saves and the writer share the build tree's disk.
work="$(mktemp -d "$root/build/file-stall.XXXXXX")"
writer=""
cleanup() {
  if [[ -n "$writer" ]]; then kill "$writer" 2>/dev/null || true; wait "$writer" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
cp -r "$game/image" "$game/sound" "$work/"
cp "$root/tools/demo/demo.txt" "$work/demo.txt"
cd "$work"

for disk in quiet busy; do
  rm -rf save replay
  mkdir -p save replay/0
  # Settings from an earlier run, so that the start reads them.
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$runner" --frames 1
  if [[ "$disk" == busy ]]; then
    dd if=/dev/zero of="$work/writer.bin" bs=1M count="$megabytes" status=none &
    writer=$!
    sleep 2  # the writer's dirty pages pile up first
  fi
  started=$(date +%s%N)
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy strace -f -tt -T \
    -e trace=sync,syncfs,fsync,fdatasync -o calls.txt "$runner" --input demo.txt >/dev/null
  ended=$(date +%s%N)
  if [[ -n "$writer" ]]; then
    kill "$writer" 2>/dev/null || true
    wait "$writer" 2>/dev/null || true
    writer=""
    rm -f writer.bin
  fi
  echo "== $disk disk: the demo took $(((ended - started) / 1000000)) ms in all"
  [[ -n "${SHOW_CALLS:-}" ]] && cat calls.txt
  python3 - calls.txt <<'PY'
import re, sys
calls = []
for line in open(sys.argv[1]):
    m = re.match(r'\d+\s+(\d+):(\d+):([\d.]+) (\w+)\(.*<([\d.]+)>$', line.strip())
    if m:
        h, mi, s, name, took = m.groups()
        calls.append((int(h) * 3600 + int(mi) * 60 + float(s), name, float(took)))
moments = []
for at, name, took in calls:
    if moments and at - moments[-1]['end'] < 0.1:
        moment = moments[-1]
    else:
        moment = {'calls': {}, 'waited': 0.0}
        moments.append(moment)
    moment['end'] = at + took
    moment['waited'] += took
    moment['calls'][name] = moment['calls'].get(name, 0) + 1
if not moments:
    print('   no call waited for the disk')
for n, moment in enumerate(moments, 1):
    what = ', '.join(f'{count} {name}' for name, count in sorted(moment['calls'].items()))
    print(f'   moment {n}: {moment["waited"] * 1000:8.1f} ms waiting ({what})')
PY
done
