#!/usr/bin/env bash
# Builds the browser version (installing what it needs first) and serves it on this machine;
# open the address it prints. Ctrl+C stops the server.
# Usage: tools/web/serve.sh [PORT]    (default 8000)
set -euo pipefail
cd "$(dirname "$0")/../.."
port="${1:-8000}"
tools/deps.sh --web
# The native build makes the pictures and sounds that the page packs.
tools/build.sh
tools/web/build.sh
echo "Velmorine in the browser: http://127.0.0.1:$port/  (build-web/site; Ctrl+C stops it)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web/site
