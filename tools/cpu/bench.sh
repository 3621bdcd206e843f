#!/usr/bin/env bash
# The handheld's frame budget, measured on ARM code under qemu-arm: instructions per frame on the
# game's main thread (logo, title, stage select, game, result, the frames that load a scene), and
# the instructions that decoding our music costs per 16 ms with the float and integer Vorbis
# decoders. A qemu plugin of ours (bench/frame_insns.c), built against the plugin header of
# Debian's own qemu source, counts them; qemu's own instruction-counting plugin from the same
# source and a loop of known length cross-check it. Run by hand (not in CI), as root on Debian 12;
# writes build-armel-bench/results.md.
# Usage: tools/cpu/bench.sh [--table]    (--table only writes the table again from the counts)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"
bench="$root/build-armel-bench"
mkdir -p "$bench"

measure() {

tools/cpu/setup.sh --bench
tools/build.sh >/dev/null

# --- The plugins, from the source of the qemu that runs them.
qsrc="$bench/qemu"
if [[ ! -f "$qsrc/include/qemu/qemu-plugin.h" ]]; then
  version="$(dpkg-query -W -f='${source:Version}' qemu-user)"
  apt_dir="$bench/apt"
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$qsrc"
  printf 'deb-src http://deb.debian.org/debian %s main\n' bookworm bookworm-updates \
    > "$apt_dir/sources.list"
  echo 'deb-src http://deb.debian.org/debian-security bookworm-security main' >> "$apt_dir/sources.list"
  apt_opts=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
    -o APT::Sandbox::User=root
    -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache")
  apt-get "${apt_opts[@]}" update -q >/dev/null
  (cd "$apt_dir" && apt-get "${apt_opts[@]}" source --download-only -q "qemu=$version" >/dev/null)
  tar -xJf "$apt_dir"/qemu_*.orig.tar.xz -C "$qsrc" --strip-components=1 \
    --wildcards '*/include/qemu/qemu-plugin.h' '*/tests/plugin/insn.c'
fi
gcc -O2 -shared -fPIC -Wall -Wextra -I "$qsrc/include/qemu" -o "$bench/frame_insns.so" \
  tools/cpu/bench/frame_insns.c
gcc -O2 -shared -fPIC -I "$qsrc/include/qemu" $(pkg-config --cflags glib-2.0) \
  -o "$bench/libinsn.so" "$qsrc/tests/plugin/insn.c" $(pkg-config --libs glib-2.0)

classic="$root/build-armel-sysroot-classic"
compat="$root/build-armel-sysroot"
armcc=(arm-linux-gnueabi-gcc -O2 -march=armv4t -mtune=arm920t -fno-pie -no-pie)
address() { arm-linux-gnueabi-nm -C "$1" | awk -v s="$2" '$3 == s { print "0x" $1 }'; }

# --- Cross-check 1: a loop of known length between two marks.
"${armcc[@]}" --sysroot="$classic" -o "$bench/calibrate" tools/cpu/bench/calibrate.c
qemu-arm -cpu arm926 -L "$classic" \
  -plugin "$bench/frame_insns.so,mark=$(address "$bench/calibrate" mark),out=$bench/calibrate.txt" \
  "$bench/calibrate"

# --- The game: device builds (not position-independent, as the handheld's toolchain makes them)
# against classic SDL 1.2 and against sdl12-compat, each with its own runner.
build_for() {  # build_for NAME SYSROOT
  local dir="$bench/build-$1"
  if [[ ! -f "$dir/build.ninja" ]]; then
    CFLAGS=-fno-pie CXXFLAGS=-fno-pie LDFLAGS=-no-pie \
      cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/armel-debian.cmake" -DVELMORINE_SYSROOT="$2" \
      -DVELMORINE_DEVICE=ON -DVELMORINE_TESTS=OFF \
      -DVELMORINE_HOST_TOOLS="$root/build/VelmorineHostTools.cmake" >/dev/null
  fi
  cmake --build "$dir" --target velmorine-run >/dev/null
}
build_for classic "$classic"
build_for compat "$compat"

tools/cpu/stress-input.sh > "$bench/stress.txt"
cp tools/demo/demo.txt "$bench/demo.txt"

game_dir() {  # game_dir DIR: a fresh copy of the host build's game directory
  rm -rf "$1"
  mkdir -p "$1/save" "$1/replay/0"
  cp -r build/game/image build/game/sound "$1/"
}

# The scenes of each frame come from the x86 runner's trace (the CPU check shows armel's is the same).
for input in demo stress; do
  game_dir "$bench/play"
  (cd "$bench/play" && SDL_AUDIODRIVER=dummy "$root/build/tools/velmorine-run" \
    --input "$bench/$input.txt" --trace "$bench/$input.trace")
done

count() {  # count SDL INPUT CPU: frames of one run under the plugin
  local runner="$bench/build-$1/tools/velmorine-run" sysroot="$classic"
  [[ "$1" == compat ]] && sysroot="$compat"
  game_dir "$bench/play"
  (cd "$bench/play" && SDL_AUDIODRIVER=dummy qemu-arm -cpu "$3" -L "$sysroot" \
    -plugin "$bench/frame_insns.so,mark=$(address "$runner" "paceFrame()"),split=$(address "$runner" "presentScreen()"),out=$bench/$1-$2.frames" \
    "$runner" --input "$bench/$2.txt")
}
# Classic SDL runs on arm926 (ARMv5TE, the oldest CPU that Debian's armel libraries run on);
# the SDL2 beneath sdl12-compat needs an ARMv6 barrier, so arm1136.
for input in demo stress; do
  count classic "$input" arm926
  count compat "$input" arm1136
done

# --- Cross-check 2: qemu's own plugin, counting instruction by instruction, on the demo.
game_dir "$bench/play"
(cd "$bench/play" && SDL_AUDIODRIVER=dummy qemu-arm -cpu arm926 -L "$classic" \
  -plugin "$bench/libinsn.so" -d plugin -D "$bench/insn-demo.txt" \
  "$bench/build-classic/tools/velmorine-run" --input "$bench/demo.txt")

# --- Music: every loop of ours decoded by each decoder.
"${armcc[@]}" --sysroot="$classic" -o "$bench/decode-float" tools/cpu/bench/decode.c \
  -lvorbisfile -lvorbis -logg -lm
"${armcc[@]}" --sysroot="$classic" -DTREMOR -o "$bench/decode-tremor" tools/cpu/bench/decode.c \
  -lvorbisidec -logg
: > "$bench/music.txt"
for ogg in build/game/sound/bgm/*.ogg; do
  for decoder in float tremor; do
    prog="$bench/decode-$decoder"
    info="$(qemu-arm -cpu arm926 -L "$classic" \
      -plugin "$bench/frame_insns.so,mark=$(address "$prog" mark),out=$bench/decode.frames" \
      "$prog" "$ogg")"
    insns="$(awk '$1 == "frame" && $2 == 2 { print $4 }' "$bench/decode.frames")"
    echo "$(basename "$ogg") $decoder $info insns $insns" >> "$bench/music.txt"
  done
done

}

[[ "${1:-}" == "--table" ]] || measure

# --- The table.
calibrated="$(awk '$1 == "frame" && $2 == 2 { print $4 }' "$bench/calibrate.txt")"
qemu_main="$(awk '$1 == "cpu" && $2 == 0 { print $4 }' "$bench/insn-demo.txt")"
ours_main="$(awk '$1 == "thread" && $2 == 0 { print $3 }' "$bench/classic-demo.frames")"
{
  echo "Budget: 2,100,000 instructions per 16 ms frame (200 MHz ARM920T at ~1.5 cycles each)."
  echo
  echo "Calibration: a loop of 2,000,000 instructions (+3 around it) counted as $calibrated."
  echo "Cross-check: demo, classic SDL, main thread: ours $ours_main, qemu's insn plugin $qemu_main" \
    "($(awk -v a="$ours_main" -v b="$qemu_main" 'BEGIN { printf "%+.4f %%", (a - b) * 100 / b }'))."
  echo
  for sdl in classic compat; do
    echo "### $sdl"
    echo
    echo "| frames | frame | instructions | game | present | % of budget |"
    echo "|---|---|---:|---:|---:|---:|"
    for input in demo stress; do
      awk -v input="$input" '
        FNR == NR {
          delete v
          for (i = 1; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] }
          scene[v["frame"]] = v["scene"]; state[v["frame"]] = v["playState"]
          next
        }
        $1 != "frame" { next }
        {
          f = $2; s = scene[f]; total = $4; game = $6; present = $8
          # The trace gives the play state at a frame'"'"'s end; the frame ran the state it began in.
          began = (s != scene[f - 1]) ? 0 : state[f - 1]
          before = (f < 2 || scene[f - 1] != scene[f - 2]) ? 0 : state[f - 2]
          if (s == 5) name = "logo"
          else if (s == 1) name = "title"
          else if (s == 6) name = "stage select"
          else if (s == 2 && began == 0) name = "stage start"
          else if (s == 2 && began == 1) name = "game"
          else if (s == 2 && began == 2 && state[f] == 2) name = "result"
          else if (s == 2 && began == 2) name = "result taken (record, replay file)"
          else if (s == 2) name = "stage leave"
          else name = "scene " s
          # A scene loads in its first frame; a play state may do one-off work in its first.
          if (f == 1 || s != scene[f - 1]) {
            row("loading: " name (f == 1 ? " (program start)" : ""), f, total, game, present)
            next
          }
          if (s == 2 && began != before) {
            row("first frame: " name, f, total, game, present)
            next
          }
          if (!(name in most) || total > most[name]) {
            most[name] = total; mf[name] = f; mg[name] = game; mp[name] = present
          }
        }
        function row(what, f, t, g, p) {
          printf "| %s %s | %d | %.0f | %.0f | %.0f | %.1f |\n", input, what, f, t, g, p, t * 100 / 2100000
        }
        END {
          n = split("logo|title|stage select|stage start|game|result|result taken (record, replay file)|stage leave", names, "|")
          for (i = 1; i <= n; ++i) {
            k = names[i]
            if (k in most) row("heaviest " k, mf[k], most[k], mg[k], mp[k])
          }
        }' "$bench/$input.trace" "$bench/$sdl-$input.frames"
    done
    echo
  done
  echo "### music"
  echo
  echo "| file | decoder | seconds | instructions | per 16 ms | % of budget |"
  echo "|---|---|---:|---:|---:|---:|"
  awk '{
    rate = $4; frames = $8; insns = $10
    secs = frames / rate; per = insns / (secs / 0.016)
    printf "| %s | %s | %.2f | %.0f | %.0f | %.1f |\n", $1, $2, secs, insns, per, per * 100 / 2100000
    sum[$2] += insns; dur[$2] += secs
  }
  END {
    for (d in sum) {
      per = sum[d] / (dur[d] / 0.016)
      printf "| all | %s | %.2f | %.0f | %.0f | %.1f |\n", d, dur[d], sum[d], per, per * 100 / 2100000
    }
  }' "$bench/music.txt"
} > "$bench/results.md"
cat "$bench/results.md"
