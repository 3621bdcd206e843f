#!/usr/bin/env bash
# The game on Windows, checked under wine. The Windows build of the runner plays the demo (in a
# folder named in three scripts) and the stress input, and its trace, every dumped frame and every
# file it writes must be byte-identical to the Linux x86 runner's (tools/cpu/compare.sh names the
# first difference). Then what Windows does its own way, each run on both and compared the same
# way: a second run storing over the files of the first, with the leftovers of crashed stores
# beside them; a read-only save folder; a second copy on a save folder the first holds. Last the
# game itself, unpacked from the zip into such a folder: its --version, and a run in a window
# (wine on Xvfb) with its saves in the %APPDATA% of a user named in two scripts, shown at 3x,
# paused and quit from the pause, a second copy refused meanwhile; a screenshot of its title is
# kept in build-windows/window-3x.png. Then a shared game's bare code, from a folder without the
# game: cut short it is named a damaged link, whole it plays in a window captioned as a replay.
# Last, logging off while it plays: the session is let go and the settings are stored before
# Windows may end the game.
# Usage: tools/windows/check.sh    (as root on Debian 12; installs what it needs; CI runs it)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
cd "$root"
started=$SECONDS

prefix="$(tools/windows/setup.sh --xvfb | tail -1)"
set_up=$SECONDS
# The host build gives the x86 runner and the asset tools that the cross build runs.
tools/build.sh >/dev/null
if [[ ! -f build-windows/build.ninja ]] ||
  ! grep -qxF "VELMORINE_WINDOWS_PREFIX:PATH=$prefix" build-windows/CMakeCache.txt; then
  # New libraries: nothing found for the old ones may stay in the cache.
  rm -rf build-windows
  cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw64.cmake" -DVELMORINE_WINDOWS_PREFIX="$prefix" \
    -DVELMORINE_TESTS=OFF -DVELMORINE_HOST_TOOLS="$root/build/VelmorineHostTools.cmake" >/dev/null
fi
if ! cmake --build build-windows -j "$(nproc)" --target velmorine velmorine-run windows-zip \
  > build-windows/check-build.log 2>&1; then
  tail -20 build-windows/check-build.log >&2
  echo "Windows check: the cross build failed (whole log: build-windows/check-build.log)" >&2
  exit 1
fi
built=$SECONDS

failed=0
fail() {
  echo "Windows check: $*" >&2
  failed=1
}

# The cross build's game directory must hold the host build's very asset bytes.
assets=0
while IFS= read -r f; do
  assets=$((assets + 1))
  cmp -s "build/game/$f" "build-windows/game/$f" || fail "asset $f differs from the host build's"
done < <(cd build/game && find image sound -type f | sort)

# wine in a prefix of the check's own, without a display (the runner's video is SDL's dummy),
# quiet about what it does not implement, and with no sound drivers (SDL finds no sound card
# either way). wine reads Unix names in the locale's character set: with none set (LANG unset:
# plain ASCII) it cannot even enter the folder named in three scripts and starts the runner in
# the Windows folder instead. C.UTF-8 is on every Debian without the locales package.
export LC_ALL=C.UTF-8
export WINEPREFIX="$root/build-windows-wine" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml,winealsa.drv,winepulse.drv="
unset DISPLAY
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  wineboot --init >/dev/null 2>&1 || true
  wineserver --wait
fi
windows_runner=(wine "$root/build-windows/tools/velmorine-run.exe")
x86_runner=("$root/build/tools/velmorine-run")

work="$root/build-windows/check"
rm -rf "$work"
mkdir -p "$work"
# A folder name outside every ANSI code page: the demo runs inside it.
odd="Zoë Дарья 王"

for case in demo stress; do
  dir="$case"
  [[ "$case" == demo ]] && dir="$odd/demo"
  tools/cpu/play.sh "$case" "$work/x86/$dir" "${x86_runner[@]}"
  tools/cpu/play.sh "$case" "$work/windows/$dir" "${windows_runner[@]}"
done

# A run laid out as tools/cpu/play.sh lays it out, in a game directory already made.
play_in() {  # play_in DIR RUNNER...
  local dir="$1"
  shift
  mkdir -p "$dir/dumps"
  (cd "$dir/game" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$@" --input ../input.txt \
    --trace ../trace.txt --dump ../dumps --frames 3000) > "$dir/output.txt" 2>&1 ||
    echo "exit status $?" >> "$dir/output.txt"
}

# The demo again, over the files its first run stored: the settings, the work saves and the
# record replay are each replaced (rename() on Windows would refuse, keeping the old files). Two
# crashed stores left their temporary files, which the run clears, and a file merely named like
# one, which it keeps.
again() {  # again SIDE RUNNER...
  local from="$work/$1/$odd/demo" to="$work/$1/again"
  shift
  mkdir -p "$to"
  cp -r "$from/game" "$from/input.txt" "$to/"
  echo "crashed" > "$to/game/save/config.4242-1.tmp"
  echo "crashed" > "$to/game/replay/0/replay_data_j0.dat.7-12.tmp"
  echo "kept" > "$to/game/save/config.tmp"
  play_in "$to" "$@"
}
again x86 "${x86_runner[@]}"
again windows "${windows_runner[@]}"

# A read-only save folder (mounted so: root may write to any folder its permissions close): every
# store fails with the same one-line message, the game plays on, and the run ends with the status
# of a failed store (3), said in its output.
read_only() {  # read_only SIDE RUNNER...
  local to="$work/$1/read-only"
  shift
  mkdir -p "$to/game/save" "$to/game/replay/0"
  cp -r build/game/image build/game/sound "$to/game/"
  cp tools/demo/demo.txt "$to/input.txt"
  # wine's server does some of the file work: it starts afresh inside the namespace.
  play_in "$to" unshare --mount -- sh -c \
    'mount --bind -o ro save save && "$@"; status=$?; wineserver -k 2>/dev/null
     [ $status -eq 3 ] && { echo "stores failed: status 3"; exit 0; }; exit $status' sh \
    "$@"
}
wineserver --kill 2>/dev/null || true
read_only x86 "${x86_runner[@]}"
read_only windows "${windows_runner[@]}"

# A second copy on a save folder the first holds: refused at once with one line, storing nothing.
# (The first paces in real time, so it is still playing when the second starts.)
two_copies() {  # two_copies SIDE RUNNER...
  local to="$work/$1/two-copies" i
  shift
  mkdir -p "$to/game/save" "$to/game/replay/0"
  cp -r build/game/image build/game/sound "$to/game/"
  local status
  (
    status=0
    cd "$to/game"
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$@" --realtime --frames 400 \
      --trace ../first-trace.txt > ../first.txt 2>&1 || status=$?
    echo "exit status $status" >> ../first.txt
  ) &
  for i in $(seq 600); do
    [[ -f "$to/first-trace.txt" && "$(wc -l < "$to/first-trace.txt")" -ge 2 ]] && break
    sleep 0.1
  done
  status=0
  (cd "$to/game" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$@" --frames 20) \
    > "$to/second.txt" 2>&1 || status=$?
  echo "exit status $status" >> "$to/second.txt"
  ls "$to/game/save" > "$to/saves-after-second.txt"
  wait
}
two_copies x86 "${x86_runner[@]}"
two_copies windows "${windows_runner[@]}"
played=$SECONDS

for case in "$odd/demo" stress again read-only; do
  tools/cpu/compare.sh "$case" x86 "$work/x86/$case" Windows "$work/windows/$case" ||
    fail "$case: the Windows runner differs from x86 (above)"
done
# What the runners said, line for line (Windows ends a console's lines with CR LF). SED, when
# given, is applied to what x86 said first.
said_the_same() {  # said_the_same CASE FILE [SED]
  local x86_said windows_said
  x86_said="$(sed -e "${3:-}" "$work/x86/$1/$2")"
  windows_said="$(tr -d '\r' < "$work/windows/$1/$2")"
  if [[ "$x86_said" != "$windows_said" ]]; then
    fail "$1: the runners said different things in $2:" \
      "$(diff <(echo "$x86_said") <(echo "$windows_said") | head -6)"
  fi
}
said_the_same again output.txt
# wine reports a read-only mount as access denied (ERROR_ACCESS_DENIED, not Windows' own
# ERROR_WRITE_PROTECT of a locked disk), so there the reason is "Permission denied".
said_the_same read-only output.txt "s/: Read-only file system$/: Permission denied/"
grep -q "^Couldn't write save/config: " "$work/windows/read-only/output.txt" ||
  fail "read-only: no message about the settings that were not stored"
tr -d '\r' < "$work/windows/read-only/output.txt" | grep -qx "stores failed: status 3" ||
  fail "read-only: the Windows runner did not end with the status of a failed store"
for f in first.txt second.txt saves-after-second.txt; do said_the_same two-copies "$f"; done
grep -q "already running" "$work/windows/two-copies/second.txt" &&
  grep -qx "exit status 1" "$work/windows/two-copies/second.txt" ||
  fail "two copies: the second Windows runner was not refused: $(tr -d '\r' < \
    "$work/windows/two-copies/second.txt" | tr '\n' ' ')"

# The game as a player gets it: unpacked from the zip into a folder named in three scripts.
zip="$(ls build-windows/velmorine-*-windows-x86_64.zip)"
mkdir -p "$work/$odd"
(cd "$work/$odd" && cmake -E tar xf "$root/$zip")
game="$(ls -d "$work/$odd"/velmorine-*/)velmorine.exe"
version="$(wine "$game" --version 2>&1 | tr -d '\r')"
expected="velmorine $(sed -n 's/^project(Velmorine VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
[[ "$version" == "$expected" ]] || fail "velmorine.exe --version said '$version', not '$expected'"

# A player whose name is in two scripts: %APPDATA% is under it.
user_folder="Дарья Zoë"
wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders' \
  /v AppData /t REG_EXPAND_SZ /d "C:\\users\\$user_folder\\AppData\\Roaming" /f >/dev/null 2>&1
wineserver --wait
saves="$WINEPREFIX/drive_c/users/$user_folder/AppData/Roaming/Velmorine"
rm -rf "$saves"
# The player's keys file beside the saves, with a line the game must name in its log.
mkdir -p "$saves"
echo "B = nosuchkey" > "$saves/keys.conf"
# A dump of the game's window, which must be its screen at 3x, as a PNG.
shot() {  # shot WINDOW WHAT PNG
  xwd -silent -id "$1" -out "$work/window.xwd"
  python3 "$here/window_shot.py" "$work/window.xwd" "$3" --scale 3 ||
    fail "the window ($2) is not the game's screen at 3x ($3)"
}
# Started from a folder without the game's data, in a window on a display of its own.
exec 8< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp -noreset 2>/dev/null)
xvfb=$!
read -r -t 60 display <&8 || true
export DISPLAY=":$display"
# Its messages go to velmorine.log when nobody takes them in a file of their own.
(cd "$work" && wine "$game" >/dev/null 2>&1; echo "exit status $?" > "$work/game-output.txt") &
window="$(timeout 180 xdotool search --sync --onlyvisible --name '^Velmorine$' 2>/dev/null |
  head -1 || true)"
if [[ -z "$window" ]]; then
  fail "the game showed no window"
else
  # The title comes after about three seconds of logo. Without a window manager the keys go
  # where the pointer is.
  sleep 8
  xdotool mousemove --window "$window" 100 100
  shot "$window" title build-windows/window-3x.png
  # A second copy on the same saves is refused (with no message box: its video is the dummy),
  # adding its line to the log of the one playing without wiping it.
  second=0
  (cd "$work" && SDL_VIDEODRIVER=dummy timeout 60 wine "$game" >/dev/null 2>&1) || second=$?
  [[ $second -eq 1 ]] || fail "a second copy of the game ended with status $second, not 1"
  # P pauses: the frame dimmed under the pause panel, shown through the same 3x present.
  xdotool key p
  sleep 2
  shot "$window" paused "$work/window-paused.png"
  cmp -s build-windows/window-3x.png "$work/window-paused.png" &&
    fail "the pause panel did not show"
  # Escape in the pause ends the game as the quit chord does, storing the settings.
  xdotool key Escape
fi
for _ in $(seq 120); do
  [[ -f "$work/game-output.txt" ]] && break
  sleep 1
done
kill "$xvfb" 2>/dev/null || true
exec 8<&-
unset DISPLAY
grep -qx 'exit status 0' "$work/game-output.txt" 2>/dev/null ||
  fail "the game did not end well: $(cat "$work/game-output.txt" 2>/dev/null || echo still running)"
[[ "$(stat -c %s "$saves/save/config" 2>/dev/null)" == 4096 ]] ||
  fail "the game stored no settings in $saves/save"
log="$(tr -d '\r' < "$saves/velmorine.log" 2>/dev/null || echo "no velmorine.log in $saves")"
# Each copy names the bad line of keys.conf; then the second says why it ends.
keys_line="velmorine: C:\\users\\$user_folder\\AppData\\Roaming\\Velmorine\\keys.conf:1: no key called 'nosuchkey'; B keeps its keys"
expected_log="$keys_line
$keys_line
velmorine: Velmorine is already running with this save folder: only one copy can play at a time."
[[ "$log" == "$expected_log" ]] ||
  fail "the game's log is not the two copies' lines about keys.conf and the second's end:" \
    "$(head -4 <<< "$log")"

# A shared game's bare code, given as a player pastes it, from a folder without the game (the
# saves in %APPDATA%): it names no file there, so it is read as a code, not made into a path. Cut
# short, it is named as a damaged link; whole, it plays, and the window says it is a replay.
code="$("${x86_runner[@]}" --share "$work/x86/$odd/demo/game/replay/0/replay_data_j0.dat" \
  --page "" 2>/dev/null)"
said=0
damaged="$(cd "$work" && SDL_VIDEODRIVER=dummy wine "$game" --replay "${code:0:30}" 2>&1)" ||
  said=$?
# (Its first line may be the keys.conf warning the saves' bad key earns every start.)
[[ $said -eq 2 ]] && grep -q '^velmorine: this link is damaged: ' <<< "$(tr -d '\r' <<< "$damaged")" ||
  fail "a damaged code ended with status $said, saying: $(tr -d '\r' <<< "$damaged")"
exec 8< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp -noreset 2>/dev/null)
xvfb=$!
read -r -t 60 display <&8 || true
export DISPLAY=":$display"
rm -f "$work/replay-status.txt"
(cd "$work" && wine "$game" --replay "$code" > "$work/replay-output.txt" 2>&1
  echo "exit status $?" > "$work/replay-status.txt") &
window="$(timeout 180 xdotool search --sync --onlyvisible --name '^Velmorine \(replay\)$' \
  2>/dev/null | head -1 || true)"
if [[ -z "$window" ]]; then
  fail "the shared game's code showed no replay's window: $(tr -d '\r' < "$work/replay-output.txt")"
else
  # Escape pauses, and Escape in the pause quits.
  xdotool mousemove --window "$window" 100 100
  xdotool key Escape
  sleep 2
  xdotool key Escape
fi
for _ in $(seq 60); do
  [[ -f "$work/replay-status.txt" ]] && break
  sleep 1
done
grep -qx 'exit status 0' "$work/replay-status.txt" 2>/dev/null ||
  fail "the shared game's code did not play to a good end: $(tr -d '\r' < \
    "$work/replay-output.txt" | tr '\n' ' ')"
kill "$xvfb" 2>/dev/null || true
exec 8<&-
unset DISPLAY

# Logging off: Windows asks the game's window, tells it the session ends, and may end the game the
# moment it has answered. The session must be let go, and the settings stored by then.
x86_64-w64-mingw32-g++ -std=c++20 -O2 -static-libgcc -static-libstdc++ \
  -o "$work/end_session.exe" "$here/end_session.cpp"
rm -f "$saves/save/config"
exec 8< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp -noreset 2>/dev/null)
xvfb=$!
read -r -t 60 display <&8 || true
export DISPLAY=":$display"
(cd "$work" && wine "$game" >/dev/null 2>&1) &
if [[ -z "$(timeout 180 xdotool search --sync --onlyvisible --name '^Velmorine$' 2>/dev/null |
  head -1 || true)" ]]; then
  fail "the game showed no window to log off from"
else
  sleep 4
  ended="$(wine "$work/end_session.exe" 2>&1 | tr -d '\r' || true)"
  [[ "$ended" == $'may end: yes\nended' ]] || fail "logging off: $(tr '\n' ' ' <<< "$ended")"
  [[ "$(stat -c %s "$saves/save/config" 2>/dev/null)" == 4096 ]] ||
    fail "logging off ended the game before it stored its settings"
fi
kill "$xvfb" 2>/dev/null || true
exec 8<&-
unset DISPLAY
wineserver --kill 2>/dev/null || true

echo "Windows check: $assets asset files identical to the host build's; $zip" \
  "($(du -k "$zip" | cut -f1) KiB)"
echo "Windows check: set-up $((set_up - started)) s, builds $((built - set_up)) s," \
  "runs $((played - built)) s, $((SECONDS - started)) s in all"
if [[ $failed -ne 0 ]]; then
  echo "Windows check FAILED (runs kept in $work)" >&2
  exit 1
fi
rm -rf "$work"
echo "Windows check passed: the Windows runner matches x86 byte for byte"
