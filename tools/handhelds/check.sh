#!/usr/bin/env bash
# Today's handhelds, checked without one. The port is built from the CPU check's arm64 cross build
# (tools/cpu/), the OpenDingux package from a static mipsel build of its own; then:
# - the PortMaster port (velmorine.zip) is unpacked into a stand-in device (an arm64 Debian 12 root
#   with SDL 2 but neither SDL 1.2 nor SDL_mixer) beside a stand-in control.txt; its Velmorine.sh
#   runs there under qemu-aarch64 and starts the game with only the bundled libraries, headless,
#   which shows its title at the largest whole factor, centred, and quits with its settings stored
#   when the system asks; the runner built the same way plays the demo in a fresh port folder
#   with those libraries, byte for byte as the x86 runner; no library needs glibc above 2.34;
#   port.json is read and its items are there;
# - the OpenDingux package (velmorine.opk) is unpacked: its launcher entries, icon, manual and
#   how it was packed; its program asks for no loader and no library; it starts under
#   qemu-mipsel in a root that holds nothing but the unpacked package (read-only) and a stand-in
#   $HOME, and stores its settings there past the title when the system asks it to end, looking
#   for no library on the way; the runner, built the same way, plays the demo in such a root on
#   the package's own pictures and sounds byte for byte as the x86 runner.
# Any failure is named. Usage: tools/handhelds/check.sh   (as root on Debian 12; CI runs it)
#   VELMORINE_CHECK_OPK=FILE checks that package instead of the one built here.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
cd "$root"
source "$here/frames.sh"
started=$SECONDS

"$here/setup.sh"
tools/build.sh >/dev/null
set_up=$SECONDS

failed=0
fail() {
  echo "Handhelds check: $*" >&2
  failed=1
}

# stored_and_shown DIR WHO WHERE SCREEN: a run left its settings in DIR/save/config with a play
# time past the title, and the last frame SDL 2's dummy display saved in DIR is a frame of the
# x86 runner's demo at a whole factor; those frames are then removed.
stored_and_shown() {
  local dir="$1" who="$2" where="$3" screen="$4" config="$1/save/config" shown f s m h frames
  if [[ "$(stat -c %s "$config" 2>/dev/null)" != 4096 ]]; then
    fail "$who stored no settings $where"
  else
    # The play time, counted in frames: past the logo's 182 means the title was reached.
    read -r f s m h <<< "$(od -An -td4 --endian=little -j 428 -N 16 "$config")"
    frames=$((((h * 60 + m) * 60 + s) * 60 + f))
    ((frames > 200)) || fail "$who stored its settings after $frames frames, before the title"
  fi
  shown="$(ls "$dir"/SDL_window*.bmp 2>/dev/null | tail -1 || true)"
  if [[ -z "$shown" ]]; then
    fail "$screen showed no frame"
  else
    python3 "$here/screen_check.py" "$shown" "$work/x86/dumps" || fail "$screen's screen is wrong (above)"
  fi
  rm -f "$dir"/SDL_window*.bmp
}

# The CPU check's cross builds, configured as it configures them when it has not run yet.
build_for() {  # build_for ARCH TARGET...
  local arch="$1" build="$root/build-$1"
  shift
  if [[ ! -f "$build/build.ninja" ]]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$arch-debian.cmake" -DVELMORINE_DEVICE=OFF \
      -DVELMORINE_TESTS=OFF -DVELMORINE_HOST_TOOLS="$root/build/VelmorineHostTools.cmake" >/dev/null
  fi
  if ! cmake --build "$build" -j "$(nproc)" --target "$@" > "$build/handhelds-build.log" 2>&1; then
    tail -20 "$build/handhelds-build.log" >&2
    echo "Handhelds check: the $arch build failed (whole log: $build/handhelds-build.log)" >&2
    exit 1
  fi
}
build_for arm64 velmorine-run portmaster-zip
# The OpenDingux package's build: everything linked in (cmake/opendingux-static.cmake).
build_opendingux() {  # build_opendingux TARGET...
  local build="$root/build-opendingux"
  if [[ ! -f "$build/build.ninja" ]]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/opendingux-static.cmake" -DVELMORINE_DEVICE=OFF \
      -DVELMORINE_TESTS=OFF -DVELMORINE_HOST_TOOLS="$root/build/VelmorineHostTools.cmake" >/dev/null
  fi
  if ! cmake --build "$build" -j "$(nproc)" --target "$@" > "$build/handhelds-build.log" 2>&1; then
    tail -20 "$build/handhelds-build.log" >&2
    echo "Handhelds check: the OpenDingux build failed (whole log: $build/handhelds-build.log)" >&2
    exit 1
  fi
}
build_opendingux velmorine-run opk
built=$SECONDS

work="$root/build-handhelds-check"
rm -rf "$work"
mkdir -p "$work"
zip="$root/build-arm64/velmorine.zip"
opk="${VELMORINE_CHECK_OPK:-$root/build-opendingux/velmorine.opk}"
device="$root/build-portmaster-device"

# The x86 runner's demo: what both packages' runners must match, and the frames a screen shows.
tools/cpu/play.sh demo "$work/x86" "$root/build/tools/velmorine-run"

# ---- The PortMaster port ----
ports="$work/ports"
mkdir -p "$ports/.check" "$ports/PortMaster"
(cd "$ports" && cmake -E tar xf "$zip")
port="$ports/velmorine"

# port.json: read as PortMaster reads it, its items in the zip.
python3 - "$port/port.json" "$ports" <<'PY' || fail "port.json is not what PortMaster reads"
import json, os, sys
info = json.load(open(sys.argv[1]))
attr = info["attr"]
problems = []
if info.get("version") != 2: problems.append("version is not 2")
if info.get("name") != "velmorine.zip": problems.append("name is not velmorine.zip")
for item in info.get("items", []):
    if not os.path.exists(os.path.join(sys.argv[2], item)): problems.append(f"no item {item}")
if not info.get("items"): problems.append("no items")
for key in ("title", "desc", "inst", "genres"):
    if not attr.get(key): problems.append(f"attr.{key} is empty")
if attr.get("inst") != "Ready to run.": problems.append("attr.inst is not 'Ready to run.'")
if attr.get("rtr") is not True: problems.append("attr.rtr is not true")
if attr.get("arch") != ["aarch64"]: problems.append("attr.arch is not [\"aarch64\"]")
for p in problems: print(f"port.json: {p}", file=sys.stderr)
sys.exit(1 if problems else 0)
PY
for f in Velmorine.sh velmorine/velmorine velmorine/gameinfo.xml velmorine/README.md \
  velmorine/screenshot.png velmorine/licenses/LICENSE.velmorine.txt velmorine/save; do
  [[ -e "$ports/$f" ]] || fail "the zip has no $f"
done
[[ -x "$ports/Velmorine.sh" && -x "$port/velmorine" ]] || fail "the launcher or the program is not executable"
shot_size="$(od -An -tu1 -j16 -N8 "$port/screenshot.png" | awk '{ print $3 * 256 + $4, $7 * 256 + $8 }')"
read -r shot_w shot_h <<< "$shot_size"
((shot_w >= 640 && shot_h >= 480)) || fail "the screenshot is ${shot_w}x${shot_h}, under 640x480"

# The glibc ceiling: the highest symbol version the program and each bundled library need.
ceiling=2.34
highest=0
for f in "$port/velmorine" "$port"/libs.aarch64/*; do
  need="$(aarch64-linux-gnu-objdump -p "$f" | sed -n 's/.*GLIBC_\([0-9.]*\)$/\1/p' | sort -V | tail -1)"
  [[ -n "$need" ]] || continue
  if [[ "$(printf '%s\n' "$need" "$ceiling" | sort -V | tail -1)" != "$ceiling" ]]; then
    fail "$(basename "$f") needs glibc $need, above the port's ceiling of $ceiling"
  fi
  [[ "$(printf '%s\n' "$need" "$highest" | sort -V | tail -1)" == "$need" ]] && highest="$need"
  # What it needs must be bundled or the device's own: SDL 2 and the C library's.
  for lib in $(aarch64-linux-gnu-objdump -p "$f" | awk '$1 == "NEEDED" { print $2 }'); do
    case "$lib" in
      libc.so.6 | libm.so.6 | ld-linux-aarch64.so.1 | libSDL2-2.0.so.0) ;;
      *) [[ -f "$port/libs.aarch64/$lib" ]] || fail "$(basename "$f") needs $lib, which the port lacks" ;;
    esac
  done
done

# The stand-in device has SDL 2 and no SDL 1.2 of its own.
[[ -n "$(find "$device/usr/lib" -name 'libSDL2-2.0.so.0*' | head -1)" ]] || fail "the stand-in device has no SDL 2"
[[ -z "$(find "$device/usr/lib" -name 'libSDL-1.2*' -o -name 'libSDL_mixer*' | head -1)" ]] ||
  fail "the stand-in device has an SDL 1.2 of its own"

# A stand-in for PortMaster's control.txt: what it sets for a port, for a device with SDL 2's pad
# of this GUID (a Nintendo-style handheld, by PortMaster's positional names).
cat > "$ports/PortMaster/control.txt" <<'CONTROL'
# Stand-in for PortMaster's control folder (the handhelds check).
directory=roms
ESUDO=""
DEVICE_ARCH=aarch64
CFW_NAME=StandIn
get_controls() {
  ANALOGSTICKS=2
  LOWRES=N
  DEVICE=19000000010000000100000000010000
  sdl_controllerconfig="19000000010000000100000000010000,Stand-in handheld,a:b0,b:b1,x:b2,y:b3,back:b8,start:b9,leftshoulder:b4,rightshoulder:b5,dpup:b12,dpdown:b13,dpleft:b14,dpright:b15,leftx:a0,lefty:a1,platform:Linux,"
}
pm_platform_helper() { echo "$1" > /roms/ports/.check/helped; }
pm_finish() { echo finished > /roms/ports/.check/finished; }
CONTROL

# The launcher as PortMaster starts it, headless; once the title has been on the screen a while,
# the system asks the game to end (SIGTERM), as a device's menu does.
{ declare -f until_frame; cat <<'DRIVE'; } > "$ports/.check/drive.sh"
cd /roms/ports
export HOME=/root SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy SDL_VIDEO_DUMMY_SAVE_FRAMES=1
bash ./Velmorine.sh > .check/launcher.txt 2>&1 &
launcher=$!
# The logo lasts 182 frames; the title follows.
if until_frame velmorine "$launcher" 260; then
  for stat in /proc/[0-9]*/stat; do
    read -r pid _ _ parent _ < "$stat" || continue
    [[ "$parent" == "$launcher" ]] && kill -TERM "$pid"
  done
else
  echo "the title never showed" >> .check/launcher.txt
fi
wait "$launcher"
echo "exit status $?" >> .check/launcher.txt
DRIVE
launched=$SECONDS
"$here/in-device.sh" "$device" "$ports" "bash /roms/ports/.check/drive.sh" \
  > "$work/in-device.txt" 2>&1 || fail "the stand-in device did not run: $(tail -3 "$work/in-device.txt")"
launcher_said="$(cat "$ports/.check/launcher.txt" 2>/dev/null)"
grep -qx 'exit status 0' <<< "$launcher_said" ||
  fail "Velmorine.sh did not end well: $(tr '\n' ' ' <<< "$launcher_said")" \
    "$(tail -3 "$port/log.txt" 2>/dev/null | tr '\n' ' ')"
[[ -f "$ports/.check/finished" ]] || fail "Velmorine.sh did not call pm_finish"
[[ "$(cat "$ports/.check/helped" 2>/dev/null)" == /roms/ports/velmorine/velmorine ]] ||
  fail "Velmorine.sh did not hand the program to pm_platform_helper"
stored_and_shown "$port" "the game" "in the port's folder (save/config)" "the port"
port_ran=$((SECONDS - launched))

# The runner, built as the program is, in a fresh port folder with the port's libraries.
play="$work/port-demo"
mkdir -p "$play/dumps" "$play/unpacked"
(cd "$play/unpacked" && cmake -E tar xf "$zip")
mv "$play/unpacked/velmorine" "$play/game"
cp tools/demo/demo.txt "$play/input.txt"
cp build-arm64/tools/velmorine-run "$play/game/"
"$here/in-device.sh" "$device" "$play" "cd /roms/ports/game &&
  LD_LIBRARY_PATH=/roms/ports/game/libs.aarch64 SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  ./velmorine-run --input ../input.txt --trace ../trace.txt --dump ../dumps --frames 3000 \
  > ../output.txt 2>&1 || echo exit status \$? >> ../output.txt" || fail "the port's runner did not run"
tools/cpu/compare.sh demo x86 "$work/x86" "PortMaster port" "$play" ||
  fail "the port's runner differs from x86 (above)"

# ---- The OpenDingux package ----
# Unpacked into what becomes the root its program runs in.
od_root="$work/opk-root"
image="$od_root/opk"
mkdir -p "$od_root"
unsquashfs -q -n -d "$image" "$opk" > /dev/null || fail "unsquashfs cannot read $opk"
squash="$(unsquashfs -s "$opk" 2>&1)"
grep -q 'Compression gzip' <<< "$squash" || fail "the package is not compressed with gzip"
grep -qi 'not exportable' <<< "$squash" || fail "the package keeps an NFS export table"
grep -qi 'xattrs.*not stored\|no xattrs' <<< "$squash" || fail "the package stores extended attributes"
[[ -z "$(unsquashfs -lln "$opk" | awk 'NR > 3 && $2 != "root/root" && $2 != "0/0"')" ]] ||
  fail "files in the package are not all root's"
for family in gcw0 lepus; do
  entry="$image/default.$family.desktop"
  if [[ ! -f "$entry" ]]; then
    fail "the package has no default.$family.desktop"
    continue
  fi
  [[ "$(head -1 "$entry")" == "[Desktop Entry]" ]] || fail "default.$family.desktop: no [Desktop Entry] first"
  key() { sed -n "s/^$1=//p" "$entry"; }
  [[ "$(key Type)" == Application ]] || fail "default.$family.desktop: Type is not Application"
  [[ -n "$(key Name)" && -n "$(key Comment)" ]] || fail "default.$family.desktop: no Name or Comment"
  [[ "$(key Terminal)" == false ]] || fail "default.$family.desktop: Terminal is not false"
  [[ "$(key Categories)" == "games;" ]] || fail "default.$family.desktop: Categories is not games;"
  exec_name="$(key Exec)"
  [[ -n "$exec_name" && -x "$image/$exec_name" ]] ||
    fail "default.$family.desktop: Exec '$exec_name' is not a program in the package"
  icon="$(key Icon)"
  [[ -f "$image/$icon.png" ]] || fail "default.$family.desktop: no icon $icon.png in the package"
  manual="$(key X-OD-Manual)"
  [[ -n "$manual" && -s "$image/$manual" ]] || fail "default.$family.desktop: no manual '$manual' in the package"
done
icon_size="$(od -An -tu1 -j16 -N8 "$image/velmorine.png" 2>/dev/null | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }')"
[[ "$icon_size" == 32x32 ]] || fail "the package's icon is ${icon_size:-missing}, not 32x32"

# Nothing from the device but its kernel: no program interpreter (loader) and no NEEDED entry,
# for the package's program and the runner built the same way.
od_runner="$root/build-opendingux/tools/velmorine-run"
needs_nothing() {  # needs_nothing FILE NAME
  local interpreter needed
  interpreter="$(mipsel-linux-gnu-readelf -lW "$1" |
    sed -n 's/.*Requesting program interpreter: \(.*\)]$/\1/p')"
  needed="$(mipsel-linux-gnu-readelf -dW "$1" | awk '$2 == "(NEEDED)" { printf "%s ", $NF }' |
    tr -d '[]')"
  echo "Handhelds check: $2: program interpreter ${interpreter:-none}, NEEDED ${needed:-none}"
  [[ -z "$interpreter" ]] || fail "$2 asks for a loader, $interpreter, which OpenDingux lacks"
  [[ -z "$needed" ]] || fail "$2 needs libraries from the device: $needed"
}
needs_nothing "$image/velmorine" "the OpenDingux program"
# Everything linked in brings its licence, and where its source is.
for part in SDL SDL_mixer alsa-lib libogg libvorbis glibc gcc-runtime; do
  [[ -s "$image/licenses/LICENSE.$part.txt" ]] || fail "the package has no licenses/LICENSE.$part.txt"
done
[[ -s "$image/licenses/SOURCES.txt" ]] || fail "the package has no licenses/SOURCES.txt"
# Its SDL draws on the framebuffer console and plays through ALSA, which reads the device's own
# configuration.
od_strings="$(strings -n 4 "$image/velmorine")"
for wanted in fbcon alsa /usr/share/alsa; do
  grep -qx -- "$wanted" <<< "$od_strings" || fail "the OpenDingux program has no '$wanted' in it"
done
needs_nothing "$od_runner" "the OpenDingux runner"

# The program in a root of nothing but the unpacked image, read-only (as OpenDingux mounts a
# package), and a stand-in home; the system asks it to end once the title has had time to show.
qemu_static="$root/build-opendingux-qemu/qemu-mipsel-static"
mkdir -p "$od_root/home"
before="$(find "$image" | sort | sha256sum)"
# qemu lists every system call it makes (QEMU_STRACE), so that any library looked for shows.
HOME=/home SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy QEMU_STRACE=1 "$here/in-empty-root.sh" \
  "$qemu_static" "$od_root" --ro /opk --term 12 /opk/velmorine > "$work/opk-run.txt" 2>&1 ||
  fail "the empty root could not be made: $(tail -3 "$work/opk-run.txt" | tr '\n' ' ')"
opk_said="$(grep -vE '^[0-9]+ [a-z_0-9]+\(' "$work/opk-run.txt" || true)"
looked_for="$(grep -oE '^[0-9]+ (open|openat|openat2|execve|access|faccessat|statx|stat64)\([^"]*"[^"]*"' \
  "$work/opk-run.txt" | grep -oE '"[^"]*"$' | tr -d '"' | grep -E '\.so($|\.)|^/(usr/)?lib/' |
  sort -u | tr '\n' ' ' || true)"
[[ -z "$looked_for" ]] || fail "the OpenDingux program looked for libraries at run time: $looked_for"
grep -qx 'exit status 0' <<< "$opk_said" ||
  fail "the OpenDingux program did not end well: $(tail -5 <<< "$opk_said" | tr '\n' ' ')"
[[ "$(find "$image" | sort | sha256sum)" == "$before" ]] || fail "the package's image took a file"
config="$od_root/home/.velmorine/save/config"
if [[ "$(stat -c %s "$config" 2>/dev/null)" != 4096 ]]; then
  fail "the OpenDingux program stored no settings under \$HOME/.velmorine"
else
  # The play time, counted in frames: past the logo's 182 means the title was reached.
  read -r f s m h <<< "$(od -An -td4 --endian=little -j 428 -N 16 "$config")"
  frames=$((((h * 60 + m) * 60 + s) * 60 + f))
  echo "Handhelds check: the OpenDingux program stored its settings after $frames frames"
  ((frames > 200)) ||
    fail "the OpenDingux program stored its settings after $frames frames, before the title"
fi

# The runner, in such a root, on the package's own pictures and sounds.
od_play="$work/opk-demo"
mkdir -p "$od_play/game/save" "$od_play/game/replay/0" "$od_play/dumps"
cp -r "$image/image" "$image/sound" "$od_play/game/"
cp tools/demo/demo.txt "$od_play/input.txt"
cp "$od_runner" "$od_play/velmorine-run"
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$here/in-empty-root.sh" "$qemu_static" "$od_play" \
  --cd /game /velmorine-run --input ../input.txt --trace ../trace.txt --dump ../dumps \
  --frames 3000 > "$work/opk-demo-run.txt" 2>&1 || echo "no empty root" >> "$work/opk-demo-run.txt"
# What the runner said, for the comparison, which takes any "exit status" there for a failure.
grep -vx 'exit status 0' "$work/opk-demo-run.txt" > "$od_play/output.txt" || true
grep -qx 'exit status 0' "$work/opk-demo-run.txt" ||
  fail "the OpenDingux runner did not end well: $(tail -3 "$work/opk-demo-run.txt" | tr '\n' ' ')"
rm -rf "$od_play/proc" "$od_play/velmorine-run"
tools/cpu/compare.sh demo x86 "$work/x86" "OpenDingux package" "$od_play" ||
  fail "the package's runner differs from x86 (above)"

echo "Handhelds check: $zip ($(du -k "$zip" | cut -f1) KiB), $opk ($(du -k "$opk" | cut -f1) KiB);" \
  "highest glibc the port needs: $highest (ceiling $ceiling)"
echo "Handhelds check: set-up and host build $((set_up - started)) s, packages $((built - set_up)) s," \
  "the port in its device $port_ran s, $((SECONDS - started)) s in all"
if [[ $failed -ne 0 ]]; then
  echo "Handhelds check FAILED (runs kept in $work)" >&2
  exit 1
fi
rm -rf "$work"
echo "Handhelds check passed: the port and the package start, store and play as on x86"
