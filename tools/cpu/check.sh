#!/usr/bin/env bash
# The game on other CPUs: for each CPU named (armel, the handheld's; arm64; mipsel; big-endian
# s390x; all four when none is named) the cross build of the runner plays the demo and a stress
# input under qemu-user, and its trace, every dumped frame and every file it writes must be
# byte-identical to the host runner's on the same game directory. Any difference fails, naming
# the CPU and the first differing frame and trace key, frame dump, or file and word.
# Usage: tools/cpu/check.sh [ARCH...]   (as root on Debian 12; installs what it needs; CI runs it)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
cd "$root"
source "$here/cpus.sh"
arches=("$@")
[[ ${#arches[@]} -gt 0 ]] || arches=("${cpu_all[@]}")
for arch in "${arches[@]}"; do cpu_describe "$arch"; done
started=$SECONDS

tools/cpu/setup.sh "${arches[@]}"
# The host build gives the x86 runner and the tools that the cross builds run.
tools/build.sh >/dev/null
set_up=$SECONDS

work="$root/build-cpu-check"
rm -rf "$work"
mkdir -p "$work"
# The x86 runs, played once for every CPU; the first cross build goes on meanwhile.
for case in demo stress; do
  tools/cpu/play.sh "$case" "$work/x86/$case" "$root/build/tools/velmorine-run" &
done

failed=()
summary=()
check_cpu() {  # check_cpu ARCH: builds, plays and compares one CPU; 1 when it differs
  local arch="$1" t0=$SECONDS bad=0
  cpu_describe "$arch"
  local build="$root/build-$arch" sysroot="$root/build-$arch-sysroot"
  if [[ ! -f "$build/build.ninja" ]]; then
    # The handheld's CPU gets the handheld's build; the others are desktops.
    local device=OFF
    [[ "$arch" == armel ]] && device=ON
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$arch-debian.cmake" \
      -DVELMORINE_DEVICE=$device -DVELMORINE_TESTS=OFF \
      -DVELMORINE_HOST_TOOLS="$root/build/VelmorineHostTools.cmake" >/dev/null
  fi
  if ! cmake --build "$build" -j "$(nproc)" > "$build/check-build.log" 2>&1; then
    tail -20 "$build/check-build.log" >&2
    echo "$arch: the cross build failed (whole log: $build/check-build.log)" >&2
    return 1
  fi
  local built=$SECONDS

  # The cross build's game directory must hold the host build's very asset bytes.
  local f assets=0 extra
  while IFS= read -r f; do
    assets=$((assets + 1))
    if ! cmp -s "build/game/$f" "$build/game/$f"; then
      echo "$arch: asset $f differs from the host build's" >&2
      bad=1
    fi
  done < <(cd build/game && find image sound -type f | sort)
  extra="$(cd "$build/game" && find image sound -type f | sort |
    comm -13 <(cd "$root/build/game" && find image sound -type f | sort) -)"
  if [[ -n "$extra" ]]; then
    echo "$arch: assets only the cross build has: $extra" >&2
    bad=1
  fi

  local case
  for case in demo stress; do
    tools/cpu/play.sh "$case" "$work/$arch/$case" "${cpu_qemu[@]}" -L "$sysroot" \
      "$build/tools/velmorine-run" &
  done
  wait
  local played=$SECONDS
  for case in demo stress; do
    tools/cpu/compare.sh "$case" x86 "$work/x86/$case" "$arch" "$work/$arch/$case" || bad=1
  done
  [[ $bad -ne 0 ]] || rm -rf "$work/$arch"
  summary+=("$arch: $assets asset files checked; build $((built - t0)) s, runs $((played - built)) s")
  return $bad
}

for arch in "${arches[@]}"; do
  check_cpu "$arch" || failed+=("$arch")
done

printf 'CPU check: %s\n' "${summary[@]}"
echo "CPU check: set-up and host build $((set_up - started)) s, $((SECONDS - started)) s in all"
if [[ ${#failed[@]} -gt 0 ]]; then
  echo "CPU check FAILED on ${failed[*]}: differs from x86 (runs kept in $work)" >&2
  exit 1
fi
rm -rf "$work"
echo "CPU check passed: the ${arches[*]} runners match x86 byte for byte"
