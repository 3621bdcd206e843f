#!/usr/bin/env bash
# Makes a release of the commit checked out: every package into release/<version>/ with
# SHA256SUMS, then builds them all again from a clone in another folder and compares them byte for
# byte (tools/reproducible.sh), so that anyone can rebuild the same bytes from the same commit.
#
#   deb         velmorine_<version>_amd64.deb          the Linux desktop (CPack)
#   windows     velmorine-<version>-windows-x86_64.zip (mingw-w64, tools/windows/setup.sh)
#   gp2x        velmorine-<version>-gp2x.zip           the GP2X's SD-card folder (open2x toolchain)
#   portmaster  velmorine-<version>-portmaster.zip     the PortMaster port (tools/handhelds/setup.sh)
#   opk         velmorine-<version>.opk                the OpenDingux package
#   web         velmorine-<version>-web.zip            the browser's site (tools/web/build.sh)
#   source      velmorine-<version>.tar.gz             the commit's files (git archive)
#
# The version is CMake's project version (CMakeLists.txt) and must have its entry in NEWS.md; the
# tree must be clean (git status shows nothing). Every date in a package is the commit's
# (SOURCE_DATE_EPOCH). The GP2X bundle needs the open2x toolchain, named as its toolchain file
# (cmake/gp2x-open2x.cmake) names it: GP2X_SYSROOT, and GP2X_TOOLCHAIN_PREFIX where the compilers
# are not on the PATH; without it the release stops unless told --no-gp2x.
#
# Usage: tools/release.sh [--page URL] [--no-gp2x] [--no-check] [--only PACKAGE,...] [--out DIR]
#   (as root on Debian 12: it installs what it needs, as the checks do)
#   --page URL  the game's public page (VELMORINE_PAGE_ADDRESS), where the links that the desktop's
#               --share prints and the page's Share gives lead; without it, none (the desktop
#               prints the code alone, and the page in a game host's frame offers the code)
#   --no-check  skip the second build from a clone (tools/reproducible.sh runs it with this)
#   --out DIR   write the packages into DIR instead of release/<version>/
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

all=(deb windows gp2x portmaster opk web source)
want=("${all[@]}") check=1 gp2x=1 out="" page="${VELMORINE_PAGE_ADDRESS:-}"
while [[ $# -gt 0 ]]; do
  case "$1" in
    --page) page="${2?--page names a web address}"; shift ;;
    --no-gp2x) gp2x=0 ;;
    --no-check) check=0 ;;
    --only) IFS=, read -r -a want <<< "${2:?--only names packages}"; shift ;;
    --out) out="${2:?--out names a folder}"; shift ;;
    *) echo "usage: tools/release.sh [--page URL] [--no-gp2x] [--no-check] [--only PACKAGE,...] [--out DIR]" >&2
       exit 2 ;;
  esac
  shift
done
wanted() { [[ " ${want[*]} " == *" $1 "* ]]; }
for p in "${want[@]}"; do
  [[ " ${all[*]} " == *" $p "* ]] || { echo "release: no package called '$p' (${all[*]})" >&2; exit 2; }
done
[[ $gp2x -eq 1 ]] || want=("${want[@]/gp2x/}")

fail() { echo "release: $*" >&2; exit 1; }

version="$(sed -n 's/^project(Velmorine VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
[[ -n "$version" ]] || fail "no project version in CMakeLists.txt"
grep -q "^## $version (" NEWS.md ||
  fail "NEWS.md has no entry for $version: add '## $version (YYYY-MM-DD)' and what it brings"
[[ -z "$(git status --porcelain)" ]] ||
  fail "the tree has changes not committed (git status): a release is made of a commit only"
if wanted gp2x && [[ -z "${GP2X_SYSROOT:-}" ]]; then
  fail "the GP2X bundle needs the open2x toolchain: set GP2X_SYSROOT (and GP2X_TOOLCHAIN_PREFIX)" \
    "as cmake/gp2x-open2x.cmake describes, or leave the bundle out with --no-gp2x"
fi

commit="$(git rev-parse HEAD)"
SOURCE_DATE_EPOCH="$(git log -1 --format=%ct)"
export SOURCE_DATE_EPOCH
out="${out:-$root/release/$version}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
rm -f "$out"/velmorine[-_]* "$out/SHA256SUMS"

# What the packages need beyond the game's own build: python3 packs the zips, file and dpkg-dev
# name the .deb's dependencies, git makes the source archive, unzip and squashfs-tools read the
# packages back for their version.
tools/deps.sh $(wanted web && echo --web) >&2
extra=()
for p in python3 file dpkg-dev git unzip squashfs-tools; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || extra+=("$p")
done
if [[ ${#extra[@]} -gt 0 ]]; then
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -q \
    --no-install-recommends "${extra[@]}" >&2
fi

started=$SECONDS
# One line a package: its name, size and how long it took.
made() {  # made FILE SINCE
  local size
  size="$(stat -c %s "$1")"
  printf '%-42s %8d KiB %5d s\n' "$(basename "$1")" $(((size + 1023) / 1024)) $((SECONDS - $2))
}
log() {  # log NAME: where a step's output goes; shown when it fails
  echo "$root/build-release-logs/$1.log"
}
mkdir -p build-release-logs
step() {  # step NAME COMMAND...: runs it into its log, or fails with the log's end
  local name="$1"
  shift
  if ! "$@" > "$(log "$name")" 2>&1; then
    tail -20 "$(log "$name")" >&2
    fail "$name failed (whole log: $(log "$name"))"
  fi
}

# The host build: the desktop program, and the asset tools every other build takes its pictures
# and sounds from.
t=$SECONDS
step host tools/build.sh
# The public page goes into every program that makes links, and into the page (tools/web/build.sh
# takes it from here).
step host-page cmake build "-DVELMORINE_PAGE_ADDRESS:STRING=$page"
host_tools="$root/build/VelmorineHostTools.cmake"

cross_build() {  # cross_build DIR TOOLCHAIN TARGET [CMAKE ARGS...]
  local dir="$1" toolchain="$2" target="$3"
  shift 3
  # Configured every time, so that a setting of this release (its page) replaces an earlier one.
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain" -DVELMORINE_TESTS=OFF \
    -DVELMORINE_HOST_TOOLS="$host_tools" "-DVELMORINE_PAGE_ADDRESS:STRING=$page" "$@"
  cmake --build "$dir" -j 2 --target "$target"
}

if wanted deb; then
  t=$SECONDS
  # CPack gives the .deb's own members (control.tar.gz, data.tar.gz) the umask's permissions.
  step deb bash -c 'cmake --build build -j 2 && cd build && umask 022 && cpack -G DEB'
  deb="$(ls build/velmorine_"$version"_*.deb)"
  cp "$deb" "$out/"
  made "$out/$(basename "$deb")" "$t"
fi

if wanted windows; then
  t=$SECONDS
  prefix="$(tools/windows/setup.sh 2> "$(log windows-setup)" | tail -1)" ||
    fail "the Windows set-up failed (log: $(log windows-setup))"
  if [[ -f build-windows/CMakeCache.txt ]] &&
    ! grep -qxF "VELMORINE_WINDOWS_PREFIX:PATH=$prefix" build-windows/CMakeCache.txt; then
    rm -rf build-windows
  fi
  step windows cross_build build-windows mingw64.cmake windows-zip \
    -DVELMORINE_WINDOWS_PREFIX="$prefix"
  cp "build-windows/velmorine-$version-windows-x86_64.zip" "$out/"
  made "$out/velmorine-$version-windows-x86_64.zip" "$t"
fi

if wanted portmaster || wanted opk; then
  t=$SECONDS
  step handhelds-setup tools/handhelds/setup.sh
  echo "(handhelds' set-up: $((SECONDS - t)) s)" >&2
fi
if wanted portmaster; then
  t=$SECONDS
  step portmaster cross_build build-portmaster portmaster-debian.cmake portmaster-zip \
    -DVELMORINE_DEVICE=OFF
  cp build-portmaster/velmorine.zip "$out/velmorine-$version-portmaster.zip"
  made "$out/velmorine-$version-portmaster.zip" "$t"
fi
if wanted opk; then
  t=$SECONDS
  step opk cross_build build-opendingux opendingux-static.cmake opk -DVELMORINE_DEVICE=OFF
  cp build-opendingux/velmorine.opk "$out/velmorine-$version.opk"
  made "$out/velmorine-$version.opk" "$t"
fi

if wanted gp2x; then
  t=$SECONDS
  gp2x_args=(-DGP2X_SYSROOT="$GP2X_SYSROOT" -DVELMORINE_DEVICE=ON -DVELMORINE_TOOLS=OFF
    -DVELMORINE_BUNDLE_ASSETS="$root/build/game")
  [[ -n "${GP2X_TOOLCHAIN_PREFIX:-}" ]] && gp2x_args+=(-DGP2X_TOOLCHAIN_PREFIX="$GP2X_TOOLCHAIN_PREFIX")
  step gp2x cross_build build-gp2x gp2x-open2x.cmake bundle "${gp2x_args[@]}"
  cp build-gp2x/velmorine-gp2x.zip "$out/velmorine-$version-gp2x.zip"
  made "$out/velmorine-$version-gp2x.zip" "$t"
fi

# The site as a game host takes it: index.html at the zip's top, every other file beside it.
if wanted web; then
  t=$SECONDS
  step web tools/web/build.sh --page "$page" --zip "$out/velmorine-$version-web.zip"
  made "$out/velmorine-$version-web.zip" "$t"
fi

if wanted source; then
  t=$SECONDS
  # git dates every entry with the commit's time; gzip -n leaves out the name and the time.
  git archive --format=tar --prefix="velmorine-$version/" "$commit" |
    gzip -9 -n > "$out/velmorine-$version.tar.gz"
  made "$out/velmorine-$version.tar.gz" "$t"
fi

(cd "$out" && LC_ALL=C sha256sum velmorine[-_]* > SHA256SUMS)
# Every package says the version, and so do the programs built for this machine.
tools/versions.sh "$version" "$out" -- build/game/velmorine build/tools/velmorine-run
echo "release: $version from $(git rev-parse --short HEAD) in $out, $((SECONDS - started)) s"

if [[ $check -eq 1 ]]; then
  only="$(IFS=,; echo "${want[*]}" | tr -s , | sed 's/^,//; s/,$//')"
  tools/reproducible.sh --against "$out" --own-libraries $(tr , ' ' <<< "$only")
fi
