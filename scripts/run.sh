#!/usr/bin/env bash
# Set-up, build, then run the game with the given arguments (under Xvfb when there is no
# display and SDL's video driver is not chosen).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${FW_BUILD_DIR:-$ROOT/build}"
FW_BUILD_TARGET=FencewatchGame bash "$ROOT/scripts/build.sh"
EXE="$BUILD/Fencewatch/Binaries/Win64/Fencewatch"
if [ -z "${DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  exec xvfb-run -a -s "-screen 0 1280x720x24" "$EXE" "$@"
fi
exec "$EXE" "$@"
