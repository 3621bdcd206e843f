#!/usr/bin/env bash
# Sets up what the handhelds' packages and their check need on Debian 12, over the CPU check's
# arm64 and mipsel cross builds (tools/cpu/setup.sh):
#   build-portmaster-sysroot/ an arm64 Debian 11 "bullseye" root (glibc 2.31) that the port is
#                            built against (cmake/portmaster-debian.cmake), with the port's own
#                            SDL 1.2 and SDL_mixer shown in it;
#   build-portmaster-libs/   the PortMaster port's libs.aarch64/ and licenses/: sdl12-compat built
#                            from its upstream release (VELMORINE_SDL12COMPAT_TARBALL, the path of
#                            sdl12-compat-release-1.2.76.tar.gz, checked by its SHA-256; by default
#                            ../shared/sources/ beside the tree), SDL_mixer 1.2 built from Debian's
#                            source with Ogg Vorbis only, and Debian 11's libvorbisfile, libvorbis
#                            and libogg;
#   build-portmaster-device/ a stand-in device: an arm64 Debian 12 root with bash and SDL 2 but
#                            neither SDL 1.2 nor SDL_mixer, as PortMaster's devices have;
# xvfb and openbox for the port's screens, and squashfs-tools for the OpenDingux package, whose
# static libraries and static qemu-mipsel tools/handhelds/opendingux_libs.sh makes. Each is made
# again only when what it is made from changes.
# Usage: [VELMORINE_SDL12COMPAT_TARBALL=PATH] tools/handhelds/setup.sh   (as root)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
cd "$root"

"$root/tools/cpu/setup.sh" arm64 mipsel

packages=(squashfs-tools dpkg-dev procps python3)
packages+=(xvfb openbox)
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

# ---- The PortMaster port ----
# Built against Debian 11 "bullseye" (glibc 2.31) for devices on glibc 2.30 and later: every
# library it brings, and the program (cmake/portmaster-debian.cmake), see only that root's C
# library, C++ runtime and libgcc, never Debian 12's.
port_sysroot="$root/build-portmaster-sysroot"
port_packages="bullseye: libc6-dev libstdc++-10-dev libsdl2-dev libvorbis-dev libogg-dev zlib1g-dev"
if [[ "$(cat "$port_sysroot/.velmorine-packages" 2>/dev/null)" != "$port_packages" ]]; then
  started=$SECONDS
  rm -rf "$port_sysroot"
  mmdebstrap --quiet --mode=root --variant=extract --arch=arm64 \
    --include="$(tr ' ' ',' <<< "${port_packages#bullseye: }")" bullseye "$port_sysroot" \
    "deb http://deb.debian.org/debian bullseye main" \
    "deb http://deb.debian.org/debian bullseye-updates main"
  # Debian's development links point at /lib and /usr/lib of the system they are installed on:
  # made relative, they stay inside the root.
  while IFS= read -r link; do
    target="$(readlink "$link")"
    ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$port_sysroot$target")" "$link"
  done < <(find "$port_sysroot" -type l -lname '/*')
  echo "$port_packages" > "$port_sysroot/.velmorine-packages"
  echo "handhelds setup: the port's Debian 11 root unpacked in $((SECONDS - started)) s" >&2
fi

# sdl12-compat comes from its upstream release, which Debian's archive cannot serve here: the
# tarball's path is a setting, and it must be this very release.
sdl12compat_release=1.2.76
sdl12compat_sha256=c7eac025b8faadfb618fb80f2832b8e85d4b2f83ca7aef24e77c54aa2dafd44a
sdl12compat_name="sdl12-compat-release-$sdl12compat_release.tar.gz"
sdl12compat_tarball="${VELMORINE_SDL12COMPAT_TARBALL:-$root/../shared/sources/$sdl12compat_name}"

# The flags that keep Debian's aarch64 compiler to the root: by itself it looks in its own
# /usr/aarch64-linux-gnu (Debian 12's glibc 2.36 headers and libraries) before any sysroot.
port_cflags=(--sysroot="$port_sysroot" -nostdinc
  -isystem "$(aarch64-linux-gnu-gcc -print-file-name=include)"
  -isystem "$port_sysroot/usr/include/aarch64-linux-gnu" -isystem "$port_sysroot/usr/include")
port_ldflags=(-B"$port_sysroot/usr/lib/aarch64-linux-gnu/"
  -L"$port_sysroot/usr/lib/aarch64-linux-gnu" -L"$port_sysroot/lib/aarch64-linux-gnu"
  -L"$port_sysroot/usr/lib/gcc/aarch64-linux-gnu/10")

# The port's libraries, keyed by the root's packages, the mixer's source and sdl12-compat's release.
libs="$root/build-portmaster-libs"
mixer_dsc="$(apt-get source --print-uris -qq sdl-mixer1.2 2>/dev/null | awk '{ print $2 }' |
  grep '\.dsc$' | head -1 || true)"
if [[ -z "$mixer_dsc" ]]; then
  apt-get -o DPkg::Lock::Timeout=900 update -q >&2
  mixer_dsc="$(apt-get source --print-uris -qq sdl-mixer1.2 | awk '{ print $2 }' | grep '\.dsc$' |
    head -1)"
fi
# Raise this when the steps below change what the folder holds.
recipe=3
key="$(printf '%s\n' "$mixer_dsc" "$port_packages" "sdl12-compat $sdl12compat_sha256" \
  "recipe $recipe" "$(aarch64-linux-gnu-gcc -dumpfullversion)" | sha256sum | cut -c1-16)"
if [[ "$(cat "$libs/.velmorine-key" 2>/dev/null)" != "$key" ]]; then
  started=$SECONDS
  if [[ ! -f "$sdl12compat_tarball" ]]; then
    echo "handhelds setup: no sdl12-compat $sdl12compat_release source at $sdl12compat_tarball;" \
      "set VELMORINE_SDL12COMPAT_TARBALL to the release's tarball" \
      "($sdl12compat_name from its upstream)" >&2
    exit 1
  fi
  if [[ "$(sha256sum < "$sdl12compat_tarball" | cut -d' ' -f1)" != "$sdl12compat_sha256" ]]; then
    echo "handhelds setup: $sdl12compat_tarball is not sdl12-compat's release" \
      "$sdl12compat_release (its SHA-256 is not $sdl12compat_sha256)" >&2
    exit 1
  fi
  rm -rf "$libs"
  mkdir -p "$libs/libs.aarch64" "$libs/licenses" "$libs/source" "$libs/dev/include/SDL"
  tar -xzf "$sdl12compat_tarball" -C "$libs/source"
  compat="$libs/source/sdl12-compat-release-$sdl12compat_release"
  # Debian 11's SDL 2 headers (2.0.14) lack the two hint names that later ones define; SDL 2 reads
  # the same environment variables either way.
  aarch64-linux-gnu-gcc "${port_cflags[@]}" -O2 -fPIC -shared -w -DNDEBUG -D_REENTRANT \
    -DSDL_DISABLE_IMMINTRIN_H '-DSDL_HINT_VIDEODRIVER="SDL_VIDEODRIVER"' \
    '-DSDL_HINT_AUDIODRIVER="SDL_AUDIODRIVER"' -I"$port_sysroot/usr/include/SDL2" \
    "$compat/src/SDL12_compat.c" "${port_ldflags[@]}" -Wl,-soname,libSDL-1.2.so.0 \
    -Wl,--no-undefined -ldl -lm -o "$libs/libs.aarch64/libSDL-1.2.so.0"
  cp "$compat"/include/SDL/*.h "$libs/dev/include/SDL/"
  cp "$compat/LICENSE.txt" "$libs/licenses/LICENSE.sdl12-compat.txt"

  (cd "$libs/source" && apt-get source -qq sdl-mixer1.2 > apt-source.log 2>&1) ||
    { cat "$libs/source/apt-source.log" >&2; exit 1; }
  mixer="$(ls -d "$libs"/source/sdl-mixer1.2-*/)"
  # The mixer's own files for WAV effects and Ogg Vorbis music, nothing else (Debian's own links
  # MikMod, FluidSynth, FLAC and MAD, which would bring dozens of libraries more).
  (cd "$mixer" && aarch64-linux-gnu-gcc "${port_cflags[@]}" -O2 -fPIC -shared -w \
    -D_GNU_SOURCE=1 -D_REENTRANT -DOGG_MUSIC -I"$libs/dev/include/SDL" \
    mixer.c music.c effects_internal.c effect_position.c effect_stereoreverse.c load_aiff.c \
    load_voc.c load_ogg.c music_ogg.c dynamic_ogg.c "${port_ldflags[@]}" \
    -Wl,-soname,libSDL_mixer-1.2.so.0 -Wl,--no-undefined -Wl,--as-needed \
    -L"$libs/libs.aarch64" -l:libSDL-1.2.so.0 -lvorbisfile -lvorbis -logg -lm \
    -o "$libs/libs.aarch64/libSDL_mixer-1.2.so.0")
  cp "$mixer/SDL_mixer.h" "$libs/dev/include/SDL/"
  cp "$mixer/debian/copyright" "$libs/licenses/LICENSE.SDL_mixer.txt"
  aarch64-linux-gnu-strip "$libs"/libs.aarch64/*.so.*

  # Vorbis and Ogg as Debian 11 builds them.
  for library in libvorbisfile.so.3 libvorbis.so.0 libogg.so.0; do
    cp -L "$port_sysroot/usr/lib/aarch64-linux-gnu/$library" "$libs/libs.aarch64/$library"
  done
  cp "$port_sysroot/usr/share/doc/libvorbis0a/copyright" "$libs/licenses/LICENSE.libvorbis.txt"
  cp "$port_sysroot/usr/share/doc/libogg0/copyright" "$libs/licenses/LICENSE.libogg.txt"
  # The C++ runtime and libgcc are linked into the program (GCC's runtime library exception).
  cp "$port_sysroot/usr/share/doc/gcc-10-base/copyright" "$libs/licenses/LICENSE.gcc-runtime.txt"
  # zlib too (it reads shared replays' links), so that no device's libz is asked for.
  cp "$port_sysroot/usr/share/doc/zlib1g/copyright" "$libs/licenses/LICENSE.zlib.txt"
  debian_version() {  # debian_version PACKAGE: the version its changelog names first
    zcat "$port_sysroot/usr/share/doc/$1/changelog.Debian.gz" | head -1 | sed 's/.*(\(.*\)).*/\1/'
  }
  cat > "$libs/licenses/SOURCES.txt" <<SOURCES
libs.aarch64/ holds, for arm64 against Debian 11 "bullseye" (glibc 2.31):
  libSDL-1.2.so.0        sdl12-compat $sdl12compat_release, built here from its upstream release
                         (sdl12-compat-release-$sdl12compat_release.tar.gz, SHA-256
                         $sdl12compat_sha256)
  libSDL_mixer-1.2.so.0  built here from Debian's source package $(basename "$mixer_dsc" .dsc)
                         with Ogg Vorbis music and WAV effects only
  libvorbisfile.so.3     libvorbisfile3 $(debian_version libvorbisfile3), Debian 11's build
  libvorbis.so.0         libvorbis0a $(debian_version libvorbis0a), Debian 11's build
  libogg.so.0            libogg0 $(debian_version libogg0), Debian 11's build
The program has Debian 11's C++ runtime and libgcc (gcc $(debian_version gcc-10-base)) and zlib
(zlib1g $(debian_version zlib1g)) linked in.
Debian keeps every source at https://snapshot.debian.org/ and https://sources.debian.org/.
SOURCES

  # What a build against the root needs to find them: headers, links and pkg-config files.
  mkdir -p "$libs/dev/lib/pkgconfig"
  cat > "$libs/dev/lib/pkgconfig/sdl.pc" <<PC
prefix=/usr
includedir=\${prefix}/include
libdir=\${prefix}/lib/aarch64-linux-gnu

Name: sdl12-compat
Description: SDL 1.2 over SDL 2
Version: $sdl12compat_release
Libs: -L\${libdir} -lSDL
Cflags: -I\${includedir}/SDL -D_GNU_SOURCE=1 -D_REENTRANT
PC
  cat > "$libs/dev/lib/pkgconfig/SDL_mixer.pc" <<PC
prefix=/usr
includedir=\${prefix}/include
libdir=\${prefix}/lib/aarch64-linux-gnu

Name: SDL_mixer
Description: SDL 1.2's mixer, Ogg Vorbis and WAV only
Version: 1.2.12
Requires: sdl
Libs: -L\${libdir} -lSDL_mixer
Cflags: -I\${includedir}/SDL
PC
  rm -rf "$libs/source"
  echo "$key" > "$libs/.velmorine-key"
  echo "handhelds setup: the port's libraries made in $((SECONDS - started)) s" >&2
fi
# Shown to the root on every run, so that a root unpacked again still has them.
multiarch="$port_sysroot/usr/lib/aarch64-linux-gnu"
mkdir -p "$port_sysroot/usr/include/SDL" "$multiarch/pkgconfig"
cp "$libs"/dev/include/SDL/*.h "$port_sysroot/usr/include/SDL/"
cp "$libs"/dev/lib/pkgconfig/*.pc "$multiarch/pkgconfig/"
cp "$libs"/libs.aarch64/libSDL*.so.0 "$multiarch/"
ln -sfn libSDL-1.2.so.0 "$multiarch/libSDL.so"
ln -sfn libSDL_mixer-1.2.so.0 "$multiarch/libSDL_mixer.so"

# The stand-in device: unpacked, not installed (no package scripts, no emulator needed), as the
# sysroots are. Debian 12: the sdl12-compat the port brings needs SDL 2.0.16 or later
# (SDL_lroundf), and Debian 11's SDL 2 is 2.0.14, so the port's Debian 11 root stands in for an
# old glibc only as far as loading goes (tools/handhelds/check.sh).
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
