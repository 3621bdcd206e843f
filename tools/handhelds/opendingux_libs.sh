#!/usr/bin/env bash
# Builds what the OpenDingux package's program is linked with, so that it needs nothing from the
# device but its kernel: static libraries for little-endian MIPS, from Debian 12's own source
# packages, with Debian's mipsel compiler and its static C library (glibc's libc.a):
#   alsa-lib      the ALSA library, its plugins built in (nothing loaded at run time), reading the
#                 device's own configuration files at /usr/share/alsa;
#   libsdl1.2     classic SDL 1.2 for the framebuffer console and ALSA (no X11, no OpenGL, no
#                 other sound system, nothing loaded at run time), and its dummy drivers for
#                 the check;
#   libogg, libvorbis, and SDL_mixer 1.2 with Ogg Vorbis music and WAV effects only.
# Into build-opendingux-libs/ (a prefix: include/, lib/, lib/pkgconfig/, licenses/), made again
# only when a source version, the compiler or the recipe changes (.velmorine-key);
# cmake/opendingux-static.cmake builds against it. Run by tools/handhelds/setup.sh (as root).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
host=mipsel-linux-gnu
prefix="$root/build-opendingux-libs"

log() { echo "opendingux libraries: $*" >&2; }

packages=("g++-$host" dpkg-dev autoconf automake libtool make pkg-config)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
source "$root/tools/debian_sources.sh"
need_sources=0
debian_sources_listed || need_sources=1
if [[ ${#missing[@]} -gt 0 || $need_sources -eq 1 ]]; then
  [[ $(id -u) -eq 0 ]] || { log "run as root to install: ${missing[*]} (and source lists)"; exit 1; }
  [[ $need_sources -eq 0 ]] || list_debian_sources
  export DEBIAN_FRONTEND=noninteractive
  apt-get -o DPkg::Lock::Timeout=900 update -q >&2
  [[ ${#missing[@]} -eq 0 ]] ||
    apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}" >&2
fi

# The check's qemu-mipsel, linked statically so that it runs in a root that holds nothing else
# (tools/handhelds/in-empty-root.sh): taken out of Debian's qemu-user-static package without
# installing it, whose scripts would register it with this machine's binfmt_misc for every
# program.
qemu_dir="$root/build-opendingux-qemu"
qemu_version="$(apt-cache policy qemu-user-static | sed -n 's/^ *Candidate: //p')"
if [[ -z "$qemu_version" || "$qemu_version" == "(none)" ]]; then
  apt-get -o DPkg::Lock::Timeout=900 update -q >&2
  qemu_version="$(apt-cache policy qemu-user-static | sed -n 's/^ *Candidate: //p')"
fi
if [[ "$(cat "$qemu_dir/.velmorine-key" 2>/dev/null)" != "$qemu_version" ]]; then
  t=$SECONDS
  rm -rf "$qemu_dir"
  mkdir -p "$qemu_dir/deb"
  (cd "$qemu_dir/deb" && apt-get download -qq "qemu-user-static=$qemu_version" >&2)
  dpkg-deb --fsys-tarfile "$qemu_dir"/deb/qemu-user-static_*.deb |
    tar -x -C "$qemu_dir" --strip-components=3 ./usr/bin/qemu-mipsel-static
  rm -rf "$qemu_dir/deb"
  echo "$qemu_version" > "$qemu_dir/.velmorine-key"
  log "qemu-mipsel-static $qemu_version taken out in $((SECONDS - t)) s"
fi

# The versions apt would fetch now, with the compiler's and the recipe's: the folder's key. (One
# call: each reads the whole source index.)
sources=(alsa-lib libsdl1.2 libogg libvorbis sdl-mixer1.2)
source_dscs() {
  apt-get source --print-uris -qq "${sources[@]}" 2>/dev/null | awk '{ print $2 }' | grep '\.dsc$'
}
dscs="$(source_dscs || true)"
if [[ "$(wc -l <<< "$dscs")" -ne ${#sources[@]} ]]; then
  apt-get -o DPkg::Lock::Timeout=900 update -q >&2
  dscs="$(source_dscs)"
fi
versions=()
for s in "${sources[@]}"; do
  versions+=("$(grep "^${s}_" <<< "$dscs" | head -1 | sed 's/\.dsc$//')")
done
# zlib from the release's own source (the security archive's copy is not reached from every
# machine), as the page's is made (tools/web/zlib.sh).
zlib_dsc="$(apt-get source --print-uris -qq zlib/bookworm | awk '{ print $2 }' | grep '\.dsc$')"
versions+=("${zlib_dsc%.dsc}")
# Raise this when the steps below change what the folder holds.
recipe=4
key="$(printf '%s\n' "${versions[@]}" "gcc $($host-gcc -dumpfullversion)" "recipe $recipe" |
  sha256sum | cut -c1-16)"
[[ "$(cat "$prefix/.velmorine-key" 2>/dev/null)" == "$key" ]] && exit 0

started=$SECONDS
log "building ${versions[*]} with $host-gcc"
rm -rf "$prefix"
work="$prefix/source"
mkdir -p "$work" "$prefix/licenses"
jobs="$(nproc)"
cd "$work"
# apt-get source unpacks and applies Debian's patches (as root it warns that it cannot drop to
# the _apt user for the download, which is harmless here).
for s in "${sources[@]}" zlib/bookworm; do
  apt-get source -qq "$s" > "$work/source-${s%/*}.log" 2>&1 ||
    { cat "$work/source-${s%/*}.log" >&2; exit 1; }
done

# Only this prefix's .pc files: nothing of the build machine's own may be found.
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH= PKG_CONFIG_SYSROOT_DIR=
export CC="$host-gcc" CXX="$host-g++" AR="$host-ar" RANLIB="$host-ranlib" STRIP="$host-strip"
export CFLAGS="-O2" CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib"
common=(--host=$host --prefix="$prefix" --disable-dependency-tracking --disable-shared
  --enable-static)

build() {  # build NAME STEP...: runs a library's build step, its output kept for a failure
  local name="$1"
  shift
  local t=$SECONDS
  if ! "$@" >> "$work/build-$name.log" 2>&1; then
    tail -40 "$work/build-$name.log" >&2
    log "building $name failed (the command: $*; whole log: $work/build-$name.log)"
    exit 1
  fi
  log "$name: $* ($((SECONDS - t)) s)"
}

# ALSA: the PCM plugins are built in and no library is opened at run time; the configuration is
# the device's own (alsa.conf and its cards/ at /usr/share/alsa, as OpenDingux installs them).
# The plugin folder is named in the program though nothing is loaded from it: the device's, not
# this build's prefix, which would make the program differ with the folder it was built in.
cd "$work"/alsa-lib-*/
build alsa ./configure "${common[@]}" --with-libdl=no --with-configdir=/usr/share/alsa \
  --with-plugindir=/usr/lib/alsa-lib \
  --disable-python --disable-alisp --disable-topology --disable-ucm --disable-rawmidi \
  --disable-hwdep --disable-seq --disable-old-symbols --disable-aload
build alsa make -j"$jobs"
build alsa make install

# Classic SDL 1.2: the framebuffer console for the picture, ALSA (linked, not loaded) for the
# sound, the Linux joystick for the stick; the dummy video and sound for headless runs.
cd "$work"/libsdl1.2-*/
build sdl ./configure "${common[@]}" --without-x --disable-video-x11 --disable-video-opengl \
  --disable-video-directfb --disable-video-svga --disable-video-ggi --disable-video-aalib \
  --disable-video-caca --disable-video-qtopia --disable-video-picogui --disable-video-xbios \
  --disable-video-gem --disable-video-ps2gs --disable-video-ps3 --disable-video-wscons \
  --enable-video-fbcon --enable-video-dummy --disable-input-tslib \
  --enable-alsa --disable-alsa-shared --disable-oss --disable-esd --disable-pulseaudio \
  --disable-arts --disable-nas --disable-diskaudio --enable-dummyaudio --disable-sdl-dlopen \
  --disable-nasm --disable-rpath --disable-pth --with-alsa-prefix="$prefix/lib" \
  --with-alsa-inc-prefix="$prefix/include"
grep -q '^#define SDL_AUDIO_DRIVER_ALSA 1' include/SDL_config.h ||
  { log "SDL 1.2 was configured without ALSA (see $work/build-sdl.log)"; exit 1; }
grep -q '^#define SDL_VIDEO_DRIVER_FBCON 1' include/SDL_config.h ||
  { log "SDL 1.2 was configured without the framebuffer console"; exit 1; }
build sdl make -j"$jobs"
build sdl make install

# zlib, for shared replays' links: its own configure takes the compiler from CC.
cd "$work"/zlib-*/
build zlib ./configure --static --prefix="$prefix"
build zlib make -j"$jobs" libz.a
build zlib make install

cd "$work"/libogg-*/
build libogg ./configure "${common[@]}"
build libogg make -j"$jobs"
build libogg make install

cd "$work"/libvorbis-*/
build libvorbis ./configure "${common[@]}" --with-ogg="$prefix" --disable-docs \
  --disable-examples --disable-oggtest
build libvorbis make -j"$jobs"
build libvorbis make install

# SDL_mixer 1.2, as tools/windows/setup.sh builds it: Debian patches its configure.in, so
# configure is made again, with the system's libtool macros rather than its own older ones.
cd "$work"/sdl-mixer1.2-*/
rm -f acinclude/libtool.m4 acinclude/ltoptions.m4 acinclude/ltsugar.m4 acinclude/ltversion.m4 \
  acinclude/lt~obsolete.m4
cat acinclude/*.m4 > acinclude.m4
build sdl_mixer autoreconf -fi
build sdl_mixer ./configure "${common[@]}" --with-sdl-prefix="$prefix" --disable-sdltest \
  --disable-music-cmd --disable-music-wave --disable-music-mod --disable-music-midi \
  --disable-music-mp3 --disable-smpegtest --disable-music-flac --enable-music-ogg \
  --disable-music-ogg-shared LIBS="-lvorbis -logg -lm"
build sdl_mixer make build
build sdl_mixer make -j"$jobs" build/libSDL_mixer.la
build sdl_mixer make install-hdrs install-lib
# The static mixer names none of the Vorbis libraries it needs: its .pc file does.
sed -i 's/^Libs: \(.*\)$/Libs: \1\nLibs.private: -lvorbisfile -lvorbis -logg -lm/' \
  "$prefix/lib/pkgconfig/SDL_mixer.pc"

# Each library's licence, as Debian's source gives it, and where the sources came from.
cp "$work"/alsa-lib-*/debian/copyright "$prefix/licenses/LICENSE.alsa-lib.txt"
cp "$work"/libsdl1.2-*/debian/copyright "$prefix/licenses/LICENSE.SDL.txt"
cp "$work"/libogg-*/debian/copyright "$prefix/licenses/LICENSE.libogg.txt"
cp "$work"/zlib-*/debian/copyright "$prefix/licenses/LICENSE.zlib.txt"
cp "$work"/libvorbis-*/debian/copyright "$prefix/licenses/LICENSE.libvorbis.txt"
cp "$work"/sdl-mixer1.2-*/debian/copyright "$prefix/licenses/LICENSE.SDL_mixer.txt"
# The C library and the C++ runtime that the compiler links in, as Debian's cross packages give
# their licences.
cp /usr/share/doc/libc6-dev-mipsel-cross/copyright "$prefix/licenses/LICENSE.glibc.txt"
cp /usr/share/doc/libstdc++-12-dev-mipsel-cross/copyright "$prefix/licenses/LICENSE.gcc-runtime.txt"
glibc_version="$(dpkg-query -W -f='${Version}' libc6-dev-mipsel-cross)"
gcc_version="$(dpkg-query -W -f='${Version}' libstdc++-12-dev-mipsel-cross)"
{
  echo "The program velmorine is linked statically with these libraries, built with Debian's"
  echo "$host gcc $($host-gcc -dumpfullversion) from Debian 12's source packages:"
  printf '  %s\n' "${versions[@]}"
  echo "and with the GNU C library (libc6-dev-mipsel-cross $glibc_version) and the GCC runtime"
  echo "libraries libstdc++ and libgcc (libstdc++-12-dev-mipsel-cross $gcc_version) as Debian builds"
  echo "them. Debian keeps every source at https://snapshot.debian.org/ and"
  echo "https://sources.debian.org/. The game's own source is free (COPYING), so the program can be"
  echo "built again with changed libraries."
} > "$prefix/licenses/SOURCES.txt"

rm -rf "$work"
echo "$key" > "$prefix/.velmorine-key"
log "built in $((SECONDS - started)) s"
