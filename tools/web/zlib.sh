#!/usr/bin/env bash
# Builds zlib for the browser build with Debian's emscripten, from Debian 12's own source
# package (as the Windows build's libraries are): Debian's emcc keeps its cache frozen and builds
# none of emscripten's ports (-sUSE_ZLIB), and this machine reaches no other archive.
#
# The prefix (include/zlib.h, zconf.h and lib/libz.a) lives outside the clone, keyed by the
# source version, the compiler's version and the recipe's number, so a second run reuses it:
#   ${VELMORINE_CACHE:-/var/cache/velmorine}/web-zlib-<key>
# Prints the prefix's path on its last line, for tools/web/build.sh.
# Usage: tools/web/zlib.sh   (as root the first time: it may list Debian's sources and install
#   dpkg-dev, which unpacks them)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cache="${VELMORINE_CACHE:-/var/cache/velmorine}"
log() { echo "web zlib: $*" >&2; }

source "$root/tools/debian_sources.sh"
if ! debian_sources_listed || ! command -v dpkg-source >/dev/null; then
  [[ $(id -u) -eq 0 ]] || { log "run as root to list Debian's sources and install dpkg-dev"; exit 1; }
  debian_sources_listed || list_debian_sources
  export DEBIAN_FRONTEND=noninteractive
  apt-get -o DPkg::Lock::Timeout=900 update -q >&2
  apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends dpkg-dev >&2
fi

# The release's own version: the security archive's copy is not reached from every machine.
dsc() { apt-get source --print-uris -qq zlib/bookworm 2>/dev/null | awk '{ print $2 }' | grep '\.dsc$'; }
version="$(dsc || true)"
if [[ -z "$version" ]]; then
  apt-get -o DPkg::Lock::Timeout=900 update -q >&2
  version="$(dsc)"
fi
version="${version%.dsc}"
compiler="$(emcc -dumpversion 2>/dev/null || emcc --version | head -1)"
# Raise this when the build steps below change what the prefix holds.
recipe=2
key="$(printf '%s\n' "$version" "emcc $compiler" "recipe $recipe" | sha256sum | cut -c1-16)"
prefix="$cache/web-zlib-$key"

if [[ -f "$prefix/.velmorine-ready" ]]; then
  echo "$prefix"
  exit 0
fi
mkdir -p "$cache"
exec 9> "$cache/web-zlib.lock"
flock 9
if [[ -f "$prefix/.velmorine-ready" ]]; then  # another run built it while this one waited
  echo "$prefix"
  exit 0
fi

log "building $version with emcc $compiler into $prefix"
work="$(mktemp -d "$cache/web-zlib-build.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"
apt-get source -qq zlib/bookworm > source.log 2>&1 || { cat source.log >&2; exit 1; }
cd "$work"/zlib-*/
# Only the library's own sources: deflate and inflate with what they share, no gzip files. The
# CRC tables are made when first used rather than built in: 4.5 KB less for a first visit.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
objects=()
for source in adler32 crc32 deflate inflate inftrees inffast trees zutil; do
  emcc -Os -DDYNAMIC_CRC_TABLE -c "$source.c" -o "$source.o"
  objects+=("$source.o")
done
stage="$work/prefix"
mkdir -p "$stage/include" "$stage/lib"
emar rcs "$stage/lib/libz.a" "${objects[@]}"
cp zlib.h zconf.h "$stage/include/"
echo "$version" > "$stage/.velmorine-versions"
rm -rf "$prefix"
mv "$stage" "$prefix"
touch "$prefix/.velmorine-ready"
echo "$prefix"
