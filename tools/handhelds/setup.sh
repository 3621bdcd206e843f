#!/usr/bin/env bash
# Sets up what the handhelds' packages and their check need on Debian 12, over the CPU check's
# arm64 and mipsel cross builds (tools/cpu/setup.sh):
#   build-portmaster-libs/   the PortMaster port's libs.aarch64/ and licenses/: Debian 12's
#                            sdl12-compat, libvorbisfile, libvorbis and libogg as they are, and
#                            SDL_mixer 1.2 built here from Debian 12's source with Ogg Vorbis only
#                            (Debian's own links MikMod, FluidSynth, FLAC and MAD, which would
#                            bring dozens of libraries more);
#   build-portmaster-device/ a stand-in device: an arm64 Debian 12 root with bash and SDL 2 but
#                            neither SDL 1.2 nor SDL_mixer, as PortMaster's devices have;
# and squashfs-tools for the OpenDingux package, whose static libraries and static qemu-mipsel
# tools/handhelds/opendingux_libs.sh makes. Each is made again only when what it is made from
# changes.
# Usage: tools/handhelds/setup.sh   (as root)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
cd "$root"

"$root/tools/cpu/setup.sh" arm64 mipsel

packages=(squashfs-tools dpkg-dev procps python3)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
source "$root/tools/debian_sources.sh"
need_sources=0
debian_sources_listed || need_sources=1
if [[ ${#missing[@]} -gt 0 || $need_sources -eq 1 ]]; then
  [[ $(id -u) -eq 0 ]] || { echo "handhelds setup: run as root" >&2; exit 1; }
  [[ $need_sources -eq 0 ]] || list_debian_sources
  export DEBIAN_FRONTEND=noninteractive
  apt-get -o DPkg::Lock::Timeout=900 update -q
  [[ ${#missing[@]} -eq 0 ]] ||
    apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}"
fi

sysroot="$root/build-arm64-sysroot"
multiarch=usr/lib/aarch64-linux-gnu

# The port's libraries, keyed by the sysroot's packages and the mixer's source version.
libs="$root/build-portmaster-libs"
mixer_dsc="$(apt-get source --print-uris -qq sdl-mixer1.2 2>/dev/null | awk '{ print $2 }' |
  grep '\.dsc$' | head -1 || true)"
if [[ -z "$mixer_dsc" ]]; then
  apt-get -o DPkg::Lock::Timeout=900 update -q >&2
  mixer_dsc="$(apt-get source --print-uris -qq sdl-mixer1.2 | awk '{ print $2 }' | grep '\.dsc$' |
    head -1)"
fi
# Raise this when the steps below change what the folder holds.
recipe=1
key="$(printf '%s\n' "$mixer_dsc" "$(cat "$sysroot/.velmorine-packages")" "recipe $recipe" \
  "$(aarch64-linux-gnu-gcc -dumpfullversion)" | sha256sum | cut -c1-16)"
if [[ "$(cat "$libs/.velmorine-key" 2>/dev/null)" != "$key" ]]; then
  started=$SECONDS
  rm -rf "$libs"
  mkdir -p "$libs/libs.aarch64" "$libs/licenses" "$libs/source"
  (cd "$libs/source" && apt-get source -qq sdl-mixer1.2 > apt-source.log 2>&1) ||
    { cat "$libs/source/apt-source.log" >&2; exit 1; }
  mixer="$(ls -d "$libs"/source/sdl-mixer1.2-*/)"
  # The mixer's own files for WAV effects and Ogg Vorbis music, nothing else.
  (cd "$mixer" && aarch64-linux-gnu-gcc --sysroot="$sysroot" -O2 -fPIC -shared -w \
    -D_GNU_SOURCE=1 -D_REENTRANT -DOGG_MUSIC -I"$sysroot/usr/include/SDL" \
    mixer.c music.c effects_internal.c effect_position.c effect_stereoreverse.c load_aiff.c \
    load_voc.c load_ogg.c music_ogg.c dynamic_ogg.c \
    -Wl,-soname,libSDL_mixer-1.2.so.0 -Wl,--no-undefined -Wl,--as-needed \
    -L"$sysroot/$multiarch" -lvorbisfile -lvorbis -logg -lSDL-1.2 -lm \
    -o "$libs/libs.aarch64/libSDL_mixer-1.2.so.0")
  aarch64-linux-gnu-strip "$libs/libs.aarch64/libSDL_mixer-1.2.so.0"
  for library in libSDL-1.2.so.0 libvorbisfile.so.3 libvorbis.so.0 libogg.so.0; do
    cp -L "$sysroot/$multiarch/$library" "$libs/libs.aarch64/$library"
  done
  # Each library's licence as Debian gives it, and where the mixer's source came from.
  cp "$sysroot/usr/share/doc/libsdl1.2-compat/copyright" "$libs/licenses/LICENSE.sdl12-compat.txt"
  cp "$sysroot/usr/share/doc/libvorbis0a/copyright" "$libs/licenses/LICENSE.libvorbis.txt"
  cp "$sysroot/usr/share/doc/libogg0/copyright" "$libs/licenses/LICENSE.libogg.txt"
  cp "$mixer/debian/copyright" "$libs/licenses/LICENSE.SDL_mixer.txt"
  debian_version() {  # debian_version PACKAGE: the version its changelog names first
    zcat "$sysroot/usr/share/doc/$1/changelog.Debian.gz" | head -1 | sed 's/.*(\(.*\)).*/\1/'
  }
  cat > "$libs/licenses/SOURCES.txt" <<SOURCES
libs.aarch64/ holds Debian 12 "bookworm" arm64 libraries as Debian builds them:
  libSDL-1.2.so.0      sdl12-compat (libsdl1.2-compat $(debian_version libsdl1.2-compat))
  libvorbisfile.so.3   libvorbisfile3 $(debian_version libvorbisfile3)
  libvorbis.so.0       libvorbis0a $(debian_version libvorbis0a)
  libogg.so.0          libogg0 $(debian_version libogg0)
and libSDL_mixer-1.2.so.0, built with Debian's aarch64 gcc from Debian's source package
$(basename "$mixer_dsc" .dsc) with Ogg Vorbis music and WAV effects only. Debian keeps every
source at https://snapshot.debian.org/ and https://sources.debian.org/.
SOURCES
  rm -rf "$libs/source"
  echo "$key" > "$libs/.velmorine-key"
  echo "handhelds setup: the port's libraries made in $((SECONDS - started)) s" >&2
fi

# The stand-in device: unpacked, not installed (no package scripts, no emulator needed), as the
# sysroots are.
device="$root/build-portmaster-device"
wanted="bash coreutils libsdl2-2.0-0"
if [[ "$(cat "$device/.velmorine-packages" 2>/dev/null)" != "$wanted" ]]; then
  started=$SECONDS
  rm -rf "$device"
  mmdebstrap --quiet --mode=root --variant=extract --arch=arm64 \
    --include="$(tr ' ' ',' <<< "$wanted")" bookworm "$device" \
    "deb http://deb.debian.org/debian bookworm main" \
    "deb http://deb.debian.org/debian bookworm-updates main"
  echo "$wanted" > "$device/.velmorine-packages"
  echo "handhelds setup: the stand-in device unpacked in $((SECONDS - started)) s" >&2
fi

# The OpenDingux package's static libraries, and the static qemu-mipsel its check runs it with.
"$here/opendingux_libs.sh"
