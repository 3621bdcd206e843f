#!/usr/bin/env bash
# The game library's floors, bottom to top: the machines and fixed-point maths; the saves; the
# services over SDL; the stage and the front-end scenes; the program on top. A file may include
# from its own floor and the floors below; a machine's folder, from the seam (platform/ and the
# file seam, platform/files/) and itself only. Within one folder the files lean on each other
# one way: what one of them includes never includes it back, however far round.
# Prints the include graph by folder; fails naming each include that runs up a floor and each
# circle inside a folder.
#   tools/check-floors.sh [SRC_DIR]
set -euo pipefail
src="${1:-$(dirname "$0")/../src}"
cd "$src"

floor() {
  case "$1" in
    fixmath | platform | platform/*) echo 0 ;;
    persist) echo 1 ;;
    shell) echo 2 ;;
    stage | stage/display | scenes) echo 3 ;;
    program | program/*) echo 4 ;;
    *) echo unknown ;;
  esac
}

bad=0
for dir in $(find . -name '*.cpp' -o -name '*.h' | sed 's#^\./##; s#/[^/]*$##' | sort -u); do
  mine=$(floor "$dir")
  if [[ $mine == unknown ]]; then
    echo "check-floors: $dir is on no floor: give it one here" >&2
    bad=1
    continue
  fi
  used=()
  while IFS=: read -r file target; do
    there="${target%/*}"
    [[ "$there" == "$target" ]] && there=.
    [[ "$there" == "$dir" ]] && continue
    used+=("$there")
    theirs=$(floor "$there")
    if [[ $theirs == unknown || $theirs -gt $mine ]] ||
      [[ $dir == platform/* && $there != platform && $there != platform/files ]]; then
      echo "check-floors: $file includes \"$target\", which runs up a floor" >&2
      bad=1
    fi
  done < <(grep -o '#include "[^"]*"' "$dir"/*.cpp "$dir"/*.h 2>/dev/null |
    sed 's/#include "//; s/"$//')
  # A file's own pair (a.cpp and a.h) is one node; tsort names the files of any circle, after
  # a line of its own words, kept English (C) so that they can be left out.
  circle=$(grep -o "#include \"$dir/[^/\"]*\"" "$dir"/*.cpp "$dir"/*.h 2>/dev/null |
    sed -E "s#^$dir/([^.:]*)\.[a-z]*:\#include \"$dir/([^.\"]*)\.h\"\$#\1 \2#" |
    awk '$1 != $2' | LC_ALL=C tsort 2>&1 >/dev/null | sed -n 's/^tsort: //p' |
    grep -v 'input contains a loop' || true)
  if [[ -n "$circle" ]]; then
    echo "check-floors: the files of $dir include each other in a circle: $(echo $circle)" >&2
    bad=1
  fi
  printf '%s (floor %s): %s\n' "$dir" "$mine" \
    "$(printf '%s\n' "${used[@]+"${used[@]}"}" | sort -u | tr '\n' ' ')"
done
exit $bad
