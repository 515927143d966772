#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer and the address and undefined-behaviour
# sanitizers in build-fuzz/ (or $FW_FUZZ_BUILD_DIR), writes their seed corpora with the engine's
# own writers, and fuzzes.
#   scripts/fuzz.sh                 every target, 60 seconds each
#   scripts/fuzz.sh Package 600     one target for ten minutes
#   FW_FUZZ_RUNS=10000000 scripts/fuzz.sh Json 3600   at most that many executions, within the time
# Each target's corpus grows in build-fuzz/Fuzz/Corpus/<Target>/; a crash, sanitizer report,
# hang over 5 s or allocation over 2 GB stops the run and leaves its input in
# build-fuzz/Fuzz/Findings/<Target>/ (minimise it with -minimize_crash=1, then add it to
# Fuzz/Regressions/<Target>/). Extra libFuzzer options can be given in FW_FUZZ_ARGS.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Absolute: the engine moves its working directory at start-up.
BUILD="$(realpath -m "${FW_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}")"
TARGETS=(Ini Json ProjectDescriptor PluginDescriptor CommandLine Package Pak SignedPak CompressedChunk Png Jpeg Bmp Ico Exr)
if [ $# -gt 0 ]; then TARGETS=("$1"); fi
SECONDS_EACH="${2:-60}"

bash "$ROOT/scripts/setup.sh"
# Debian's clang brings libFuzzer and the sanitizer run-times.
if ! command -v clang++ >/dev/null 2>&1; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends clang
fi

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DFW_FUZZ=ON -DSANITIZE=address,undefined -DFW_BUILD_TESTS=OFF -DFW_BUILD_BENCHMARKS=OFF
fi
BUILD_TARGETS=(FuzzSeedWriter)
for T in "${TARGETS[@]}"; do BUILD_TARGETS+=("${T}Fuzz"); done
cmake --build "$BUILD" --target "${BUILD_TARGETS[@]}"

# The seeds are written again on every run (same names, same bytes), so runs of different
# targets may share the folder.
SEEDS="$BUILD/Fuzz/Seeds"
"$BUILD/Fuzz/FuzzSeedWriter" "$SEEDS"

# Leak checks are off: the engine keeps caches across inputs (names, the object array), so every
# input would end in a full leak scan, halving the speed; growth still meets the memory limit.
LIMITS=(-rss_limit_mb=2048 -malloc_limit_mb=2048 -timeout=5 -detect_leaks=0 -max_total_time="$SECONDS_EACH")
if [ -n "${FW_FUZZ_RUNS:-}" ]; then LIMITS+=(-runs="$FW_FUZZ_RUNS"); fi
status=0
for T in "${TARGETS[@]}"; do
  CORPUS="$BUILD/Fuzz/Corpus/$T"
  FINDINGS="$BUILD/Fuzz/Findings/$T"
  mkdir -p "$CORPUS" "$FINDINGS"
  INPUTS=("$CORPUS" "$SEEDS/$T")
  [ -d "$ROOT/Fuzz/Regressions/$T" ] && INPUTS+=("$ROOT/Fuzz/Regressions/$T")
  echo "fuzz: $T"
  # New inputs go to the first folder only; seeds and regressions stay as they are.
  "$BUILD/Fuzz/${T}Fuzz" "${LIMITS[@]}" -artifact_prefix="$FINDINGS/" -print_final_stats=1 \
    ${FW_FUZZ_ARGS:-} "${INPUTS[@]}" || status=1
done
exit $status
