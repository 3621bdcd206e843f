#!/usr/bin/env bash
# Sets up the Windows (x86-64) cross build on Debian 12: Debian's mingw-w64 compiler, wine to run
# what it builds, and a prefix holding classic SDL 1.2 (SDL.dll), SDL_mixer 1.2 with Ogg Vorbis
# only, libogg and libvorbis, and zlib (which reads a shared replay's link), built from Debian's
# own source packages.
#
# The prefix lives outside the clone, keyed by the source versions, the compiler's version and
# the recipe's number (below), so a second run (or a fresh clone on the same machine) reuses it
# in seconds:
#   ${VELMORINE_CACHE:-/var/cache/velmorine}/windows-<key>
# Prints nothing on a warm run but the prefix's path, on its last line, for the callers.
# Usage: tools/windows/setup.sh [--xvfb]   (as root; --xvfb also installs Xvfb, xdotool and xwd,
#   which the window check of tools/windows/check.sh uses)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cache="${VELMORINE_CACHE:-/var/cache/velmorine}"
host=x86_64-w64-mingw32

packages=(g++-mingw-w64-x86-64-win32 wine wine64 dpkg-dev autoconf automake libtool make
  pkg-config)
[[ "${1:-}" == "--xvfb" ]] && packages+=(xvfb xdotool x11-apps python3)

log() { echo "windows setup: $*" >&2; }

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

source "$root/tools/debian_sources.sh"
need_sources=0
debian_sources_listed || need_sources=1

if [[ ${#missing[@]} -gt 0 || $need_sources -eq 1 ]]; then
  [[ $(id -u) -eq 0 ]] || { log "run as root to install: ${missing[*]} (and source lists)"; exit 1; }
  [[ $need_sources -eq 0 ]] || list_debian_sources
  export DEBIAN_FRONTEND=noninteractive
  apt-get -o DPkg::Lock::Timeout=900 update -q >&2
  if [[ ${#missing[@]} -gt 0 ]]; then
    log "installing ${missing[*]}"
    apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}" >&2
  fi
fi

# The source packages and the versions apt would fetch now: the key of the prefix. (One call:
# each reads the whole source index.)
# zlib as the release has it: the security archive's copy is not reached from every machine.
sources=(libogg libvorbis libsdl1.2 sdl-mixer1.2 zlib/bookworm)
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
  versions+=("$(grep "^${s%/*}_" <<< "$dscs" | head -1 | sed 's/\.dsc$//')")
done
compiler="$($host-gcc-win32 -dumpfullversion)"
# Raise this when the build steps below change what the prefix holds.
recipe=2
key="$(printf '%s\n' "${versions[@]}" "gcc $compiler" "recipe $recipe" | sha256sum | cut -c1-16)"
prefix="$cache/windows-$key"

if [[ -f "$prefix/.velmorine-ready" ]]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache"
exec 9> "$cache/windows.lock"
flock 9
if [[ -f "$prefix/.velmorine-ready" ]]; then  # another run built it while this one waited
  echo "$prefix"
  exit 0
fi

started=$SECONDS
log "building ${versions[*]} with mingw-w64 gcc $compiler into $prefix"
work="$(mktemp -d "$cache/windows-build.XXXXXX")"
trap 'rm -rf "$work"' EXIT
stage="$work/prefix"
mkdir -p "$stage"
jobs="$(nproc)"

cd "$work"
# apt-get source unpacks and applies Debian's patches; as root it warns that it cannot drop to
# the _apt user for the download, which is harmless here.
for s in "${sources[@]}"; do
  log "fetching the source of $s"
  apt-get source -qq "$s" > "$work/source-${s%/*}.log" 2>&1 || { cat "$work/source-${s%/*}.log" >&2; exit 1; }
done

export PKG_CONFIG_LIBDIR="$stage/lib/pkgconfig"
export PKG_CONFIG_PATH=
export CC="$host-gcc-win32" CXX="$host-g++-win32"
# -static-libgcc: no libgcc DLL to ship beside SDL.dll.
export CFLAGS="-O2" CPPFLAGS="-I$stage/include" LDFLAGS="-static-libgcc -L$stage/lib"
common=(--host=$host --prefix="$stage" --disable-dependency-tracking)

build() {  # build NAME STEP...: runs a library's build, its output kept for a failure
  local name="$1"
  shift
  local t=$SECONDS
  if ! "$@" >> "$work/build-$name.log" 2>&1; then
    tail -40 "$work/build-$name.log" >&2
    log "building $name failed (the command: $*)"
    exit 1
  fi
  log "$name: $* ($((SECONDS - t)) s)"
}

cd "$work"/libogg-*/
build libogg ./configure "${common[@]}" --disable-shared --enable-static
build libogg make -j"$jobs"
build libogg make install

cd "$work"/libvorbis-*/
build libvorbis ./configure "${common[@]}" --disable-shared --enable-static \
  --with-ogg="$stage" --disable-docs --disable-examples --disable-oggtest
build libvorbis make -j"$jobs"
build libvorbis make install

# zlib, static: the library's own sources alone (Debian's source leaves out zlib's makefile for
# mingw, and its configure builds the gzip file functions the game never uses).
cd "$work"/zlib-*/
mkdir -p "$stage/include" "$stage/lib"
zlib_sources=(adler32 crc32 deflate inflate inftrees inffast trees zutil)
for s in "${zlib_sources[@]}"; do build zlib "$CC" $CFLAGS -c "$s.c" -o "$s.o"; done
build zlib "$host-ar" rcs "$stage/lib/libz.a" "${zlib_sources[@]/%/.o}"
build zlib install -m 644 zlib.h zconf.h "$stage/include/"

# Classic SDL 1.2 as SDL.dll (it is LGPL, so players can replace it). No stdio redirection: the
# runner is a console program and the game writes its own log.
cd "$work"/libsdl1.2-*/
build sdl ./configure "${common[@]}" --enable-shared --disable-static --disable-nasm \
  --disable-stdio-redirect --disable-video-opengl
build sdl make -j"$jobs"
build sdl make install

# SDL_mixer 1.2, Ogg Vorbis only, linked statically into the program. Debian patches its
# configure.in, so configure is made again; its own acinclude/ holds the m4 macros it needs, and
# its old libtool.m4 there must give way to the system's (a version mismatch otherwise).
cd "$work"/sdl-mixer1.2-*/
rm -f acinclude/libtool.m4 acinclude/ltoptions.m4 acinclude/ltsugar.m4 acinclude/ltversion.m4 \
  acinclude/lt~obsolete.m4
cat acinclude/*.m4 > acinclude.m4
build sdl_mixer autoreconf -fi
# Static Vorbis needs its own libraries named when configure tries to link it.
build sdl_mixer ./configure "${common[@]}" --disable-shared --enable-static \
  --with-sdl-prefix="$stage" --disable-sdltest --disable-music-cmd --disable-music-wave \
  --disable-music-mod --disable-music-midi --disable-music-mp3 --disable-smpegtest \
  --disable-music-flac --enable-music-ogg --disable-music-ogg-shared LIBS="-lvorbis -logg"
# Only the library: version.o is a resource object for a DLL, which libtool refuses in a static
# one, and the sample players want an SDLmain that the configured flags do not name.
build sdl_mixer make VERSION_OBJECTS= build
build sdl_mixer make -j"$jobs" VERSION_OBJECTS= build/libSDL_mixer.la
build sdl_mixer make VERSION_OBJECTS= install-hdrs install-lib

# What a player who received SDL.dll is owed: its licence and where its source comes from.
mkdir -p "$stage/share/licenses/SDL"
cp "$work"/libsdl1.2-*/COPYING "$stage/share/licenses/SDL/COPYING.txt"
cat > "$stage/share/licenses/SDL/SOURCE.txt" <<EOF
SDL.dll is the Simple DirectMedia Layer 1.2, licensed under the GNU LGPL version 2.1 (COPYING.txt).
It was built, with Debian's patches and mingw-w64 gcc $compiler, from Debian's source package
${versions[2]} (Debian 12 "bookworm"), which Debian's archive keeps at
https://snapshot.debian.org/package/libsdl1.2/ and https://sources.debian.org/src/libsdl1.2/.
SDL_mixer ${versions[3]#*_}, libvorbis ${versions[1]#*_} and libogg ${versions[0]#*_} (zlib-style and
BSD licences) and zlib ${versions[4]#*_} (zlib licence) are linked into velmorine.exe from Debian's
source packages of those versions.
EOF
printf '%s\n' "${versions[@]}" "gcc $compiler" > "$stage/.velmorine-versions"

rm -rf "$prefix"
# sdl-config and the pkg-config files name the staging path: point them at the final one.
grep -rlF "$stage" "$stage/bin" "$stage/lib" 2>/dev/null | while IFS= read -r f; do
  [[ "$f" == *.a || "$f" == *.dll ]] || sed -i "s|$stage|$prefix|g" "$f"
done
mv "$stage" "$prefix"
touch "$prefix/.velmorine-ready"
log "built in $((SECONDS - started)) s"
echo "$prefix"
