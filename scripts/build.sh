#!/usr/bin/env bash
# Configures and builds the tree into build/ (or $FW_BUILD_DIR). Extra arguments go to cmake's
# configure step, e.g. -DSANITIZE=address,undefined.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${FW_BUILD_DIR:-$ROOT/build}"
bash "$ROOT/scripts/setup.sh"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
ccache --max-size=10G >/dev/null 2>&1 || true
if [ ! -f "$BUILD/build.ninja" ] || [ $# -gt 0 ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja "$@"
fi
cmake --build "$BUILD" ${FW_BUILD_TARGET:+--target $FW_BUILD_TARGET}
