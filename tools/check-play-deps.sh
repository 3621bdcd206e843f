#!/usr/bin/env bash
# Proves that what ./play.sh installs is enough to configure and build what it plays, on a
# machine where the test packages are present too (so their absence has to be simulated):
#   1. configure a fresh tree with the options ./play.sh uses, with GoogleTest made invisible;
#   2. every pkg-config module that configure asked for must come from a package that
#      tools/deps.sh installs for playing (or one those depend on);
#   3. build the play target, and find no test among what that tree knows how to build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# pkg-config, logging which modules it is asked about.
real_pkg_config="$(command -v pkg-config)"
cat >"$work/pkg-config" <<WRAP
#!/bin/sh
for a in "\$@"; do case "\$a" in -*) ;; *) echo "\$a" >>"$work/modules" ;; esac; done
exec "$real_pkg_config" "\$@"
WRAP
chmod +x "$work/pkg-config"
touch "$work/modules"

echo "check-play-deps: configuring the play build with GoogleTest hidden"
cmake -S "$root" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DPKG_CONFIG_EXECUTABLE="$work/pkg-config" \
  >"$work/configure.log" 2>&1 || {
  cat "$work/configure.log" >&2
  echo "check-play-deps: FAILED: the play build does not configure without the test packages" >&2
  exit 1
}

# The play packages and everything they pull in, as installed here. apt names the kinds of
# dependency in the player's language: in C they read "Depends:".
mapfile -t play < <("$root/tools/deps.sh" --list)
closure="$(LC_ALL=C apt-cache depends --recurse --installed --no-recommends --no-suggests \
  --no-conflicts --no-breaks --no-replaces --no-enhances "${play[@]}" 2>/dev/null |
  sed -n 's/^\([^ <][^ :]*\).*/\1/p; s/^ *[A-Za-z]*Depends: \([^ <:]*\).*/\1/p' | sort -u)"
bad=0
# Modules are words such as "sdl" or "vorbisenc"; version constraints and the like are skipped.
for m in $(grep -E '^[A-Za-z0-9_.+-]+$' "$work/modules" | sort -u); do
  pc="$("$real_pkg_config" --path "$m" 2>/dev/null)" || continue
  owner="$(dpkg-query -S "$(readlink -f "$pc")" 2>/dev/null | head -n 1 | cut -d: -f1)"
  if [[ -z "$owner" ]] || ! grep -qxF "$owner" <<<"$closure"; then
    echo "check-play-deps: pkg-config module '$m' comes from '${owner:-no package}'," \
      "which tools/deps.sh does not install for playing" >&2
    bad=1
  fi
done
[[ $bad -eq 0 ]] || exit 1

echo "check-play-deps: building the play target"
cmake --build "$work/build" --target play >"$work/build.log" 2>&1 || {
  tail -n 40 "$work/build.log" >&2
  echo "check-play-deps: FAILED: the play target does not build" >&2
  exit 1
}
if ninja -C "$work/build" -t targets all | grep -E '(^|/)tests/' >/dev/null; then
  echo "check-play-deps: FAILED: the play build would build tests" >&2
  exit 1
fi
echo "check-play-deps: OK ($(sort -u "$work/modules" | grep -cE '^[A-Za-z0-9_.+-]+$') pkg-config modules, all from the play packages)"
