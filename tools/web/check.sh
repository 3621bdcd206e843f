#!/usr/bin/env bash
# The browser test (a ctest entry of ./test.sh for each engine): builds the browser version from
# a native game directory, then plays it in one browser engine (chromium, firefox or webkit)
# against that build's runner (tests/web/browser_test.py, whose options may follow, e.g.
# --screenshot FILE), then checks the page's own side in the same engine: touch on a phone, the
# pause, offline play (tests/web/page_test.py; each engine checks what it can be driven to).
# Usage: tools/web/check.sh GAME_DIR RUNNER ENGINE [OPTION...]
set -euo pipefail
# The page is built naming a public page of its own, as a release names the game's: Share's
# links must lead there, from the browser's page as from a game host's frame.
page="https://games.example.org/velmorine/"
root="$(cd "$(dirname "$0")/../.." && pwd)"
game="$1" runner="$2" engine="$3"
shift 3
# The engines' tests may run at once: one builds, the others wait and find the page built.
mkdir -p "$root/build-web"
flock "$root/build-web/.build-lock" "$root/tools/web/build.sh" --page "$page" "$game"
# Debian's own python: python3-selenium is installed for it, whatever python3 comes first on PATH.
status=0
/usr/bin/python3 "$root/tests/web/browser_test.py" --engine "$engine" --site "$root/build-web/site" \
  --runner "$runner" --game "$game" --demo "$root/tools/demo/demo.txt" --page "$page" "$@" || status=1
/usr/bin/python3 "$root/tests/web/page_test.py" --engine "$engine" --site "$root/build-web/site" || status=1
exit $status
