#!/usr/bin/env bash
# Checks that every package in a folder says the one version CMake's project has, everywhere a
# player or a packager reads it: the .deb's control and AppStream release and its program's
# --version; the port.json of the PortMaster zip; the OpenDingux package's launcher entries; the
# page's help and its build name (the service worker's cache is named after it); the source's
# CMakeLists.txt and NEWS.md; and each package's file name. With PROGRAMs after --, each one's
# --version must say "<its name> <version>" too.
#
# Usage: tools/versions.sh VERSION FOLDER [-- PROGRAM...]
#   (tools/release.sh runs it on its release; the ctest Dist.OneVersion on packages it makes)
set -euo pipefail
version="${1:?usage: tools/versions.sh VERSION FOLDER [-- PROGRAM...]}"
folder="${2:?usage: tools/versions.sh VERSION FOLDER [-- PROGRAM...]}"
shift 2
[[ "${1:-}" == "--" ]] && shift
programs=("$@")

failed=0 seen=0
fail() {
  echo "versions: $*" >&2
  failed=1
}
said() {  # said WHAT GOT: GOT must be the version
  seen=$((seen + 1))
  [[ "$2" == "$version" ]] || fail "$1 says '$2', not '$version'"
}
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

for program in "${programs[@]}"; do
  said "$(basename "$program") --version" "$("$program" --version 2>&1 |
    sed -n "s/^$(basename "$program" .exe) //p" | tr -d '\r')"
done

shopt -s nullglob
for deb in "$folder"/*.deb; do
  said "$(basename "$deb") (its control)" "$(dpkg-deb -f "$deb" Version)"
  [[ "$(basename "$deb")" == velmorine_"$version"_*.deb ]] || fail "$(basename "$deb"): not named for $version"
  mkdir -p "$scratch/deb"
  dpkg-deb -x "$deb" "$scratch/deb"
  said "$(basename "$deb") (its AppStream release)" \
    "$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$scratch"/deb/usr/share/metainfo/*.xml)"
  # The installed program, started where it was installed.
  said "$(basename "$deb") (its program)" \
    "$("$scratch/deb/usr/games/velmorine" --version 2>&1 | sed -n 's/^velmorine //p')"
done

for zip in "$folder"/*.zip; do
  name="$(basename "$zip")"
  [[ "$name" == velmorine-"$version"-* || "$name" == stand-in-* ]] ||
    fail "$name: not named for $version"
  listing="$(unzip -Z1 "$zip")"
  if grep -qx 'velmorine/port.json' <<< "$listing"; then
    said "$name (port.json)" "$(unzip -p "$zip" velmorine/port.json |
      python3 -c 'import json, sys; print(json.load(sys.stdin)["attr"]["version"])')"
  fi
  page="$(grep -m1 -E '(^|/)index.html$' <<< "$listing" || true)"
  if [[ -n "$page" ]]; then
    html="$(unzip -p "$zip" "$page")"
    said "$name (the page's help)" "$(sed -n 's/.*<h2>Velmorine <small [^>]*id="version">\([^<]*\)<.*/\1/p' <<< "$html")"
    build="$(sed -n 's/.*data-version="\([^"]*\)".*/\1/p' <<< "$html" | head -1)"
    said "$name (the page's build name)" "${build%-*}"
    worker="$(unzip -p "$zip" "${page%index.html}sw.js" | sed -n "s/^const VERSION = '\(.*\)';$/\1/p")"
    [[ "$worker" == "$build" ]] || fail "$name: the service worker's build is '$worker', the page's '$build'"
    said "$name (the service worker's build name)" "${worker%-*}"
  fi
done

for opk in "$folder"/*.opk; do
  [[ "$(basename "$opk")" == "velmorine-$version.opk" ]] || fail "$(basename "$opk"): not named for $version"
  rm -rf "$scratch/opk"
  unsquashfs -q -n -d "$scratch/opk" "$opk" 'default.*.desktop' > /dev/null
  entries=("$scratch"/opk/default.*.desktop)
  [[ ${#entries[@]} -eq 2 ]] || fail "$(basename "$opk"): ${#entries[@]} launcher entries, not 2"
  for entry in "${entries[@]}"; do
    said "$(basename "$opk") ($(basename "$entry"))" "$(sed -n 's/^X-Velmorine-Version=//p' "$entry")"
  done
done

for tarball in "$folder"/*.tar.gz; do
  top="velmorine-$version"
  [[ "$(basename "$tarball")" == "$top.tar.gz" ]] || fail "$(basename "$tarball"): not named for $version"
  said "$(basename "$tarball") (CMakeLists.txt)" "$(tar -xzOf "$tarball" "$top/CMakeLists.txt" |
    sed -n 's/^project(Velmorine VERSION \([0-9.]*\).*/\1/p')"
  tar -xzOf "$tarball" "$top/NEWS.md" | grep -q "^## $version (" ||
    fail "$(basename "$tarball"): NEWS.md has no entry for $version"
done

[[ $seen -gt 0 ]] || fail "nothing in $folder says a version"
[[ $failed -eq 0 ]] || exit 1
echo "versions: $seen places say $version"
