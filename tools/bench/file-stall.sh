#!/usr/bin/env bash
# How long the game's file work holds up the game itself while another program writes heavily
# to the same disk. The runner plays the demo in real time (start with stored settings, a game's
# start and end, shut-down) twice, on a quiet disk and beside a writer that keeps rewriting
# WRITER_MB megabytes (default 2048), under strace. Every call of the game's own thread that
# touches a file, flushes the disk or waits for another thread (the store thread) is timed, and
# calls less than 100 ms apart count as one moment of the game; the store thread's flushes are
# shown beside, as they cost no frame. A benchmark, not a test: the figures depend on the disk.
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
stop_writer() {
  kill "$writer" 2>/dev/null || true
  wait "$writer" 2>/dev/null || true
  writer=""
}
cleanup() {
  if [[ -n "$writer" ]]; then stop_writer; fi
  rm -rf "$work"
}
trap cleanup EXIT
cp -r "$game/image" "$game/sound" "$work/"
cp "$root/tools/demo/demo.txt" "$work/demo.txt"
cd "$work"

# What file work calls, and the wait for another thread; not the event pump's poll. In real time,
# so that the moments of the game lie as far apart as a player sees them.
calls=openat,read,write,close,lseek,newfstatat,fstat,fcntl,fchmod,getdents64,readlink
calls+=,rename,renameat,renameat2,unlink,unlinkat,fsync,fdatasync,sync,syncfs,futex
for disk in quiet busy; do
  rm -rf save replay
  mkdir -p save replay/0
  # Settings from an earlier run, so that the start reads them.
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$runner" --frames 1
  if [[ "$disk" == busy ]]; then
    # Written over and over, so that the disk stays busy for the whole game.
    # Stopped, it stops its dd too.
    WRITER_FILE="$work/writer.bin" WRITER_MB="$megabytes" bash -c '
      trap "kill \$dd 2>/dev/null; wait \$dd; exit 0" TERM
      while :; do
        dd if=/dev/zero of="$WRITER_FILE" bs=1M count="$WRITER_MB" status=none &
        dd=$!
        wait $dd
      done' &
    writer=$!
    sleep 2  # the writer's dirty pages pile up first
  fi
  started=$(date +%s%N)
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy strace -f -tt -T \
    -e trace="$calls" -o calls.txt "$runner" --realtime --input demo.txt >/dev/null
  ended=$(date +%s%N)
  if [[ -n "$writer" ]]; then
    stop_writer
    rm -f writer.bin
  fi
  echo "== $disk disk: the demo took $(((ended - started) / 1000000)) ms in all"
  [[ -n "${SHOW_CALLS:-}" ]] && cat calls.txt
  python3 - calls.txt <<'PY'
import re, sys
# "PID HH:MM:SS.micro call(...) = result <seconds>", or the end of an interrupted call:
# "PID HH:MM:SS.micro <... call resumed>...) = result <seconds>" (its start is end - seconds).
line_re = re.compile(
    r'(\d+)\s+(\d+):(\d+):([\d.]+) (?:<\.\.\. (\w+) resumed>|(\w+)\().*<([\d.]+)>$')
DISK = {'sync', 'syncfs', 'fsync', 'fdatasync'}
game_thread = None
game, worker = [], []
for line in open(sys.argv[1]):
    m = line_re.match(line.strip())
    if not m:
        continue
    pid, h, mi, s, resumed, name, took = m.groups()
    at, took = int(h) * 3600 + int(mi) * 60 + float(s), float(took)
    if resumed:
        name, at = resumed, at - took
    if game_thread is None:
        game_thread = pid  # the program's first call is its own thread's
    if pid == game_thread:
        game.append((at, name, took))
    elif name in DISK:
        worker.append((at, name, took))
moments = []
first = min(at for at, name, took in game) if game else 0
for at, name, took in sorted(game):
    if moments and at - moments[-1]['end'] < 0.1:
        moment = moments[-1]
    else:
        moment = {'start': at, 'calls': {}, 'waited': 0.0, 'longest': (0.0, '')}
        moments.append(moment)
    moment['end'] = max(moment.get('end', at), at + took)
    moment['waited'] += took
    moment['longest'] = max(moment['longest'], (took, name))
    moment['calls'][name] = moment['calls'].get(name, 0) + 1
if not moments:
    print('   the game thread made no file call')
for n, moment in enumerate(moments, 1):
    flushes = [took for at, name, took in worker
               if moment['start'] - 0.05 <= at <= moment['end'] + 1.0]
    beside = ''
    if flushes:
        beside = f'; the store thread flushed {len(flushes)} times, {sum(flushes) * 1000:.1f} ms'
    longest, name = moment['longest']
    print(f'   moment {n}, {moment["start"] - first:5.1f} s in: the game waited '
          f'{moment["waited"] * 1000:8.1f} ms in {sum(moment["calls"].values())} calls '
          f'(longest {longest * 1000:.1f} ms, {name}){beside}')
PY
done
