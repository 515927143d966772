#!/usr/bin/env bash
# Set-up, configure, build, then run every test with CTest. Exits non-zero on any failure.
# Under CI (or with FW_SANITIZE_PASS=1) the tests also run in an address/undefined-behaviour
# sanitizer build of their own (build-asan/), without the benchmarks.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${FW_BUILD_DIR:-$ROOT/build}"
bash "$ROOT/scripts/build.sh" "$@"
ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)"

if [ "${FW_SANITIZE_PASS:-${CI:-}}" = "1" ] || [ "${FW_SANITIZE_PASS:-${CI:-}}" = "true" ]; then
  ASAN_BUILD="${FW_ASAN_BUILD_DIR:-$ROOT/build-asan}"
  FW_BUILD_DIR="$ASAN_BUILD" bash "$ROOT/scripts/build.sh" \
    -DSANITIZE=address,undefined -DFW_BUILD_BENCHMARKS=OFF
  ctest --test-dir "$ASAN_BUILD" --output-on-failure -j "$(nproc)"
fi
