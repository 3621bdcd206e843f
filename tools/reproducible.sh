#!/usr/bin/env bash
# Builds packages of the commit checked out twice, from two clones in different folders, at
# different times, under a different umask, locale and time zone, and fails unless every package
# is the same bytes both times; diffoscope (Debian's, installed when missing) then says where
# they differ. With --against DIR only one build is made, and compared with the packages in DIR
# (tools/release.sh does so with the release it has just made).
#
# PACKAGEs are tools/release.sh's (deb windows gp2x portmaster opk web source), and gp2x-layout:
# the GP2X bundle's layout packed around this machine's own program (cmake --build build --target
# bundle), the stand-in for a bundle where the open2x toolchain is missing. It never goes into a
# release.
#
# The handhelds' Debian 11 root and static libraries and the CPU check's arm64 and mipsel roots,
# made by tools/handhelds/setup.sh in this tree, are lent to the clones (linked, not copied);
# the Windows libraries and the page's zlib live in /var/cache/velmorine already, shared by
# every clone. What a clone's build reads from them is the same files either way. With
# --own-libraries a clone builds the handhelds' libraries itself, in its own folder, as a clean
# clone of a release does: what those libraries keep of the folder they were built in shows then
# (the release's own check does so; about 5 minutes more).
#
# Usage: tools/reproducible.sh [--against DIR] [--own-libraries] [--keep] PACKAGE...
#   (as root; CI runs it)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

against="" keep=0 own=0 packages=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --against) against="$(cd "${2:?--against names a folder}" && pwd)"; shift ;;
    --keep) keep=1 ;;
    --own-libraries) own=1 ;;
    *) packages+=("$1") ;;
  esac
  shift
done
[[ ${#packages[@]} -gt 0 ]] ||
  { echo "usage: tools/reproducible.sh [--against DIR] [--own-libraries] [--keep] PACKAGE..." >&2; exit 2; }
release_packages=() layout=0
for p in "${packages[@]}"; do
  if [[ "$p" == gp2x-layout ]]; then layout=1; else release_packages+=("$p"); fi
done

# What the handhelds' and the CPU check's set-ups made in this tree, which each clone borrows.
lend=(build-portmaster-sysroot build-portmaster-device build-opendingux-qemu build-arm64-sysroot
  build-mipsel-sysroot)
[[ $own -eq 1 ]] || lend+=(build-portmaster-libs build-opendingux-libs)
commit="$(git rev-parse HEAD)"
work="$(mktemp -d /tmp/velmorine-reproducible.XXXXXX)"
cleanup() { [[ $keep -eq 1 ]] || rm -rf "$work"; }
trap cleanup EXIT

# build NAME FOLDER UMASK LOCALE TZ: a clone of the commit at FOLDER, its packages into
# $work/NAME.
build() {
  local name="$1" folder="$2" mask="$3" locale="$4" zone="$5" t=$SECONDS only
  mkdir -p "$(dirname "$folder")" "$work/$name"
  (umask "$mask" && git clone -q --no-hardlinks "$root" "$folder" &&
    git -C "$folder" checkout -q "$commit")
  for lent in "${lend[@]}"; do
    if [[ -d "$root/$lent" ]]; then
      ln -s "$root/$lent" "$folder/$lent"
      # The clone's own files, not its borrowed caches, decide what git calls a change.
      echo "/$lent" >> "$folder/.git/info/exclude"
    fi
  done
  only="$(IFS=,; echo "${release_packages[*]}")"
  # (Tested by ||, the subshell runs without set -e: each step is chained.)
  (
    umask "$mask" && export LC_ALL="$locale" LANG="$locale" TZ="$zone" && cd "$folder" &&
      if [[ -n "$only" ]]; then
        tools/release.sh --no-check --no-gp2x --only "$only" --out "$work/$name"
      fi &&
      if [[ $layout -eq 1 ]]; then
        SOURCE_DATE_EPOCH="$(git log -1 --format=%ct)" && export SOURCE_DATE_EPOCH &&
          tools/build.sh > /dev/null && cmake --build build --target bundle > /dev/null &&
          cp build/velmorine-gp2x.zip "$work/$name/stand-in-gp2x-layout.zip"
      fi
  ) || { echo "reproducible: the build in $folder failed" >&2; exit 1; }
  echo "reproducible: $name built in $folder in $((SECONDS - t)) s (umask $mask, $locale, $zone)"
}

first="$work/first"
if [[ -z "$against" ]]; then
  build first "$work/a/velmorine" 0022 C.UTF-8 UTC
else
  mkdir -p "$first"
  for p in "$against"/velmorine[-_]*; do ln -s "$p" "$first/"; done
fi
# The second: deeper, another name, files closed to all but their owner, another locale, a time
# zone 14 hours ahead.
# (No space in it: the browser build's link cannot take one yet.)
build second "$work/elsewhere/and-deeper/velmorine-second" 0077 C Pacific/Kiritimati

differ=()
names="$(cd "$work/second" && ls)"
for name in $(cd "$first" && ls); do
  [[ -e "$work/second/$name" ]] || differ+=("$name (only in the first build)")
done
for name in $names; do
  [[ "$name" == SHA256SUMS ]] && continue
  if [[ ! -e "$first/$name" ]]; then
    differ+=("$name (only in the second build)")
  elif ! cmp -s "$first/$name" "$work/second/$name"; then
    differ+=("$name")
  fi
done
if [[ ${#differ[@]} -eq 0 ]]; then
  echo "reproducible: the same bytes twice: $(tr '\n' ' ' <<< "$names")"
  exit 0
fi

if ! command -v diffoscope > /dev/null; then
  # Only the comparer and the tools it calls for these packages, not every format's.
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -q \
    --no-install-recommends diffoscope-minimal squashfs-tools unzip binutils-multiarch >&2
fi
for name in "${differ[@]}"; do
  [[ -e "$first/$name" ]] || continue
  echo "reproducible: $name differs between the two builds; diffoscope says:" >&2
  diffoscope --text - --max-text-report-size 20000 "$(readlink -f "$first/$name")" \
    "$work/second/$name" >&2 || true
done
keep=1
echo "reproducible: FAILED, not the same bytes twice: ${differ[*]} (builds kept in $work)" >&2
exit 1
