#!/usr/bin/env bash
# Today's handhelds, checked without one. The port is cross-built with the CPU check's compilers
# (tools/cpu/) against a Debian 11 root, the OpenDingux package by a static mipsel build of its
# own; then:
# - the PortMaster port (velmorine.zip, built against Debian 11: cmake/portmaster-debian.cmake)
#   is unpacked: every ELF file in it has its highest glibc version printed, and none may pass
#   2.30, and Debian 11's loader (glibc 2.31) must load the program; port.json (version 4,
#   min_glibc the highest measured), gameinfo.xml and licenses/ are read. Then into a stand-in
#   device (an arm64 Debian 12 root with SDL 2 but neither SDL 1.2 nor SDL_mixer: Debian 11's SDL
#   2 is too old for sdl12-compat) beside a stand-in control.txt; its Velmorine.sh runs there under
#   qemu-aarch64 and starts the game with only the bundled libraries, headless, which shows its
#   title at the largest whole factor, centred, and quits with its settings stored when the system
#   asks; without control.txt it says so in log.txt and starts nothing; on real X displays (Xvfb)
#   of six sizes the game shows at the largest whole factor, centred; the runner built the same
#   way plays the demo in a fresh port folder with those libraries, byte for byte as the x86 runner;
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

# sdl12-compat's release from the shared sources beside the tree, unless one is named.
shared_tarball="$root/../shared/sources/sdl12-compat-release-1.2.76.tar.gz"
VELMORINE_SDL12COMPAT_TARBALL="${VELMORINE_SDL12COMPAT_TARBALL:-$shared_tarball}" "$here/setup.sh"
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
build_for portmaster velmorine-run portmaster-zip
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
zip="$root/build-portmaster/velmorine.zip"
opk="${VELMORINE_CHECK_OPK:-$root/build-opendingux/velmorine.opk}"
device="$root/build-portmaster-device"

# The x86 runner's demo: what both packages' runners must match, and the frames a screen shows.
tools/cpu/play.sh demo "$work/x86" "$root/build/tools/velmorine-run"

# ---- The PortMaster port ----
ports="$work/ports"
mkdir -p "$ports/.check" "$ports/PortMaster"
(cd "$ports" && cmake -E tar xf "$zip")
port="$ports/velmorine"

# The glibc ceiling: every ELF file in the zip, with the highest glibc symbol version it needs
# (printed on every run; above 2.30, the oldest glibc PortMaster's devices run, fails) and, had
# one the C++ runtime not linked in, no GLIBCXX or CXXABI newer than Debian 11's.
ceiling=2.30 glibcxx_ceiling=3.4.28 cxxabi_ceiling=1.3.12
highest=0
above() { [[ "$1" != "$2" && "$(printf '%s\n' "$1" "$2" | sort -V | tail -1)" == "$1" ]]; }
newest() { sed -n "s/^$1_\([0-9][0-9.]*\)\$/\1/p" | sort -V | tail -1; }
while IFS= read -r f; do
  [[ "$(head -c 4 "$f" | od -An -tx1 | tr -d ' ')" == 7f454c46 ]] || continue
  name="${f#"$ports"/}"
  needs="$(aarch64-linux-gnu-objdump -p "$f" |
    awk '/^Version References:/ { on = 1; next } /^$/ { on = 0 } on && NF == 4 { print $4 }')"
  need="$(newest GLIBC <<< "$needs")"
  echo "Handhelds check: $name needs GLIBC_${need:-(none)}"
  if [[ -n "$need" ]] && above "$need" "$ceiling"; then
    fail "$name needs glibc $need, above the port's ceiling of $ceiling"
  fi
  if [[ -n "$need" ]] && above "$need" "$highest"; then highest="$need"; fi
  need="$(newest GLIBCXX <<< "$needs")"
  [[ -z "$need" ]] || ! above "$need" "$glibcxx_ceiling" ||
    fail "$name needs GLIBCXX_$need, above Debian 11's $glibcxx_ceiling"
  need="$(newest CXXABI <<< "$needs")"
  [[ -z "$need" ]] || ! above "$need" "$cxxabi_ceiling" ||
    fail "$name needs CXXABI_$need, above Debian 11's $cxxabi_ceiling"
  # What it needs must be bundled or the device's own: SDL 2 and the C library's.
  for lib in $(aarch64-linux-gnu-objdump -p "$f" | awk '$1 == "NEEDED" { print $2 }'); do
    case "$lib" in
      libc.so.6 | libm.so.6 | libdl.so.2 | ld-linux-aarch64.so.1 | libSDL2-2.0.so.0) ;;
      *) [[ -f "$port/libs.aarch64/$lib" ]] || fail "$name needs $lib, which the port lacks" ;;
    esac
  done
done < <(find "$ports" -type f | sort)
[[ "$highest" != 0 ]] || fail "no ELF file in the zip names a glibc version"
# And loaded by an older glibc's own loader, Debian 11's 2.31 in the root the port is built
# against, binding every symbol at once: each library is found (the bundled ones first, as the
# launcher sets them) and each symbol version the program and they ask for is there.
loaded="$(qemu-aarch64 -L "$root/build-portmaster-sysroot" -E LD_TRACE_LOADED_OBJECTS=1 \
  -E LD_BIND_NOW=1 -E LD_WARN=1 -E LD_LIBRARY_PATH="$port/libs.aarch64" "$port/velmorine" 2>&1 ||
  true)"
if grep -q 'not found\|undefined symbol' <<< "$loaded" ||
  ! grep -q '^[[:space:]]*libc\.so\.6 => ' <<< "$loaded"; then
  fail "Debian 11's glibc does not load the program: $(tr '\n\t' '  ' <<< "$loaded")"
fi

# port.json: read as PortMaster's installer reads a version 4 file, its items in the zip, its
# min_glibc the ceiling just measured; gameinfo.xml says the same.
python3 - "$port" "$ports" "$highest" <<'PY' || fail "port.json or gameinfo.xml is not what PortMaster reads"
import json, os, sys
import xml.etree.ElementTree as ET
port, ports, measured = sys.argv[1:]
info = json.load(open(os.path.join(port, "port.json")))
attr = info.get("attr", {})
problems = []
if info.get("version") != 4: problems.append("version is not 4")
if info.get("name") != "velmorine.zip": problems.append("name is not velmorine.zip")
if not info.get("items"): problems.append("no items")
for item in info.get("items") or []:
    if not os.path.exists(os.path.join(ports, item)): problems.append(f"no item {item}")
kinds = {"title": str, "porter": list, "desc": str, "inst": str, "genres": list,
         "image": (dict, type(None)), "rtr": bool, "exp": bool, "runtime": (list, type(None)),
         "reqs": list, "arch": list, "min_glibc": str}
for key, kind in kinds.items():
    if key not in attr: problems.append(f"no attr.{key}")
    elif not isinstance(attr[key], kind):
        problems.append(f"attr.{key} is a {type(attr[key]).__name__}")
for key in ("title", "porter", "desc", "inst", "genres"):
    if not attr.get(key): problems.append(f"attr.{key} is empty")
# PortMaster's genres.
genres = {"action", "adventure", "arcade", "casino/card", "fps", "platformer", "puzzle", "racing",
          "rhythm", "rpg", "simulation", "sports", "strategy", "visual novel", "other"}
if not set(attr.get("genres") or []) <= genres: problems.append("attr.genres are not PortMaster's")
if attr.get("inst") != "Ready to run.": problems.append("attr.inst is not 'Ready to run.'")
if attr.get("rtr") is not True: problems.append("attr.rtr is not true")
if attr.get("exp") is not False: problems.append("attr.exp is not false")
if attr.get("runtime"): problems.append("attr.runtime names a runtime the port does not need")
if attr.get("arch") != ["aarch64"]: problems.append('attr.arch is not ["aarch64"]')
if attr.get("min_glibc") != measured:
    problems.append(f"attr.min_glibc is {attr.get('min_glibc')!r}, the files need {measured}")
games = ET.parse(os.path.join(port, "gameinfo.xml")).getroot().findall("game")
if len(games) != 1:
    problems.append("gameinfo.xml does not hold one game")
else:
    game = games[0]
    if game.findtext("path") != "./" + (info.get("items") or ["?"])[0]:
        problems.append("gameinfo.xml's path is not the launcher's")
    for key, wanted in (("name", attr.get("title")), ("desc", attr.get("desc"))):
        if (game.findtext(key) or "").strip() != wanted:
            problems.append(f"gameinfo.xml's {key} is not port.json's")
    image = game.findtext("image") or ""
    if not os.path.isfile(os.path.join(ports, image)):
        problems.append(f"gameinfo.xml's image {image!r} is not in the zip")
for p in problems: print(f"port.json: {p}", file=sys.stderr)
sys.exit(1 if problems else 0)
PY
for f in Velmorine.sh velmorine/velmorine velmorine/gameinfo.xml velmorine/README.md \
  velmorine/screenshot.png velmorine/save; do
  [[ -e "$ports/$f" ]] || fail "the zip has no $f"
done
[[ -x "$ports/Velmorine.sh" && -x "$port/velmorine" ]] || fail "the launcher or the program is not executable"
shot_size="$(od -An -tu1 -j16 -N8 "$port/screenshot.png" | awk '{ print $3 * 256 + $4, $7 * 256 + $8 }')"
read -r shot_w shot_h <<< "$shot_size"
((shot_w >= 640 && shot_h >= 480)) || fail "the screenshot is ${shot_w}x${shot_h}, under 640x480"

# licenses/: flat, the game's and one LICENSE.<component>.txt for each bundled library.
[[ -z "$(find "$port/licenses" -mindepth 1 -type d)" ]] || fail "licenses/ has folders in it"
# zlib is linked into the program, which would otherwise ask the device for libz.so.1.
components=(velmorine zlib)
for f in "$port"/libs.aarch64/*; do
  case "$(basename "$f")" in
    libSDL-1.2.so.*) components+=(sdl12-compat) ;;
    libSDL_mixer-1.2.so.*) components+=(SDL_mixer) ;;
    libvorbis.so.* | libvorbisfile.so.*) components+=(libvorbis) ;;
    libogg.so.*) components+=(libogg) ;;
    *) fail "libs.aarch64/$(basename "$f") is no library the check knows the licence of" ;;
  esac
done
for component in "${components[@]}"; do
  [[ -s "$port/licenses/LICENSE.$component.txt" ]] || fail "licenses/ has no LICENSE.$component.txt"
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
pm_platform_helper() {
  echo "$1" > /roms/ports/.check/helped
  printf '%s\n' "$LD_LIBRARY_PATH" > /roms/ports/.check/library-path
}
pm_finish() { echo finished > /roms/ports/.check/finished; }
CONTROL

# Ends the game the launcher LAUNCHER started (SIGTERM), as a device's menu does.
end_game() {
  local stat pid parent
  for stat in /proc/[0-9]*/stat; do
    read -r pid _ _ parent _ < "$stat" || continue
    [[ "$parent" == "$1" ]] && kill -TERM "$pid"
  done
}

# The launcher as PortMaster starts it, headless, on a system that sets no library path; once the
# title has been on the screen a while, the system asks the game to end.
{ declare -f until_frame end_game; cat <<'DRIVE'; } > "$ports/.check/drive.sh"
cd /roms/ports
unset LD_LIBRARY_PATH
export HOME=/root SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy SDL_VIDEO_DUMMY_SAVE_FRAMES=1
bash ./Velmorine.sh > .check/launcher.txt 2>&1 &
launcher=$!
# The logo lasts 182 frames; the title follows.
if until_frame velmorine "$launcher" 260; then
  end_game "$launcher"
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
# An empty entry in the library path would be the working folder.
[[ "$(cat "$ports/.check/library-path" 2>/dev/null)" == /roms/ports/velmorine/libs.aarch64 ]] ||
  fail "Velmorine.sh set LD_LIBRARY_PATH to '$(cat "$ports/.check/library-path" 2>/dev/null)'," \
    "not the port's libs.aarch64 alone"
stored_and_shown "$port" "the game" "in the port's folder (save/config)" "the port"
port_ran=$((SECONDS - launched))

# Without PortMaster's control.txt the launcher says so in log.txt, in one line, and starts nothing.
bare="$work/no-control"
mkdir -p "$bare"
(cd "$bare" && cmake -E tar xf "$zip")
# A game started all the same is ended after a minute.
"$here/in-device.sh" "$device" "$bare" "cd /roms/ports && HOME=/root timeout 60 bash ./Velmorine.sh \
  > launcher.txt 2>&1; echo exit status \$? >> launcher.txt" > "$work/in-device.txt" 2>&1 ||
  fail "the stand-in device did not run: $(tail -3 "$work/in-device.txt")"
bare_log="$(cat "$bare/velmorine/log.txt" 2>/dev/null)"
if [[ "$(wc -l <<< "$bare_log")" != 1 || "$bare_log" != *control.txt* ]]; then
  fail "without control.txt, log.txt says: '$(tr '\n' ' ' <<< "$bare_log")'"
fi
grep -q '^exit status [1-9]' "$bare/launcher.txt" ||
  fail "without control.txt, Velmorine.sh ended with $(tail -1 "$bare/launcher.txt")"
[[ ! -e "$bare/velmorine/save/config" ]] || fail "without control.txt, the game ran"

# The picture on today's screens: the launcher starts the game on a real X display of each size
# (Xvfb, through SDL 2's X11 driver; openbox hands the game's full-screen window the whole
# display, as a device's own display is whole), and what the screen holds, read from Xvfb's own
# copy of it, must be a frame of the game at the largest whole factor, centred, crisp, black
# around it.
{ declare -f end_game; cat <<'DRIVE'; } > "$ports/.check/screen.sh"
cd /roms/ports
unset LD_LIBRARY_PATH
export HOME=/root SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy DISPLAY="$1"
bash ./Velmorine.sh > .check/screen-launcher.txt 2>&1 &
launcher=$!
# The check says when it has seen the screen; a minute and a half at most.
for ((i = 0; i < 900; ++i)); do
  [[ ! -e .check/seen ]] && kill -0 "$launcher" 2>/dev/null || break
  sleep 0.1
done
end_game "$launcher"
wait "$launcher"
echo "exit status $?" >> .check/screen-launcher.txt
DRIVE
screen_on() {  # screen_on WxH
  local size="$1" fb="$work/screen-$1" xvfb wm run said="" seen=0 until
  mkdir -p "$fb"
  rm -f "$ports/.check/seen"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -fbdir "$fb" -nolisten tcp -noreset \
    3> "$fb/display" 2> "$fb/xvfb.txt" &
  xvfb=$!
  for ((until = SECONDS + 20; SECONDS < until; )); do
    [[ -s "$fb/display" ]] && break
    sleep 0.1
  done
  DISPLAY=":$(cat "$fb/display")" openbox > "$fb/openbox.txt" 2>&1 &
  wm=$!
  "$here/in-device.sh" "$device" "$ports" \
    "bash /roms/ports/.check/screen.sh :$(cat "$fb/display")" > "$fb/in-device.txt" 2>&1 &
  run=$!
  # The first frame shows within seconds, even under qemu.
  for ((until = SECONDS + 60; SECONDS < until; )); do
    sleep 1
    if said="$(python3 "$here/screen_check.py" "$fb/Xvfb_screen0" "$work/x86/dumps" 2>&1)"; then
      seen=1
      break
    fi
    kill -0 "$run" 2>/dev/null || break
  done
  touch "$ports/.check/seen"
  wait "$run" || fail "the stand-in device did not run on $size: $(tail -3 "$fb/in-device.txt")"
  kill "$wm" "$xvfb"
  wait "$wm" "$xvfb" || true
  if [[ $seen -eq 1 ]]; then
    echo "Handhelds check: $size: ${said#screen check: }"
  else
    fail "on a $size screen: $(tr '\n' ' ' <<< "$said")" \
      "$(tr '\n' ' ' < "$ports/.check/screen-launcher.txt" 2>/dev/null)"
  fi
  grep -qx 'exit status 0' "$ports/.check/screen-launcher.txt" 2>/dev/null ||
    fail "on a $size screen, Velmorine.sh did not end well:" \
      "$(tr '\n' ' ' < "$ports/.check/screen-launcher.txt" 2>/dev/null)"
}
screens_started=$SECONDS
for size in 640x480 720x720 854x480 960x544 1024x768 1280x720; do
  screen_on "$size"
done
screens_took=$((SECONDS - screens_started))

# The runner, built as the program is, in a fresh port folder with the port's libraries.
play="$work/port-demo"
mkdir -p "$play/dumps" "$play/unpacked"
(cd "$play/unpacked" && cmake -E tar xf "$zip")
mv "$play/unpacked/velmorine" "$play/game"
cp tools/demo/demo.txt "$play/input.txt"
cp build-portmaster/tools/velmorine-run "$play/game/"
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
for part in SDL SDL_mixer alsa-lib libogg libvorbis zlib glibc gcc-runtime; do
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
  "the port in its device $port_ran s, on six screens $screens_took s, $((SECONDS - started)) s in all"
if [[ $failed -ne 0 ]]; then
  echo "Handhelds check FAILED (runs kept in $work)" >&2
  exit 1
fi
rm -rf "$work"
echo "Handhelds check passed: the port and the package start, store and play as on x86"
