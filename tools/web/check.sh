#!/usr/bin/env bash
# The browser test (a ctest entry of ./test.sh): builds the browser version from a native game
# directory, then plays it in a headless Chromium against that build's runner
# (tests/web/browser_test.py, whose options may follow, e.g. --screenshot FILE), and checks the
# page's own side: touch on a phone, the pause, offline play (tests/web/page_test.py).
# Usage: tools/web/check.sh GAME_DIR RUNNER [OPTION...]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
game="$1" runner="$2"
shift 2
"$root/tools/web/build.sh" "$game"
# Debian's own python: python3-selenium is installed for it, whatever python3 comes first on PATH.
status=0
/usr/bin/python3 "$root/tests/web/browser_test.py" --site "$root/build-web/site" \
  --runner "$runner" --game "$game" --demo "$root/tools/demo/demo.txt" "$@" || status=1
/usr/bin/python3 "$root/tests/web/page_test.py" --site "$root/build-web/site" || status=1
exit $status
