#!/usr/bin/env bash
# Set-up, configure, build, then run every test with CTest. Exits non-zero on any failure.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${FW_BUILD_DIR:-$ROOT/build}"
bash "$ROOT/scripts/build.sh" "$@"
cd "$BUILD"
ctest --output-on-failure -j "$(nproc)"
