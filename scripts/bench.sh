#!/usr/bin/env bash
# Builds and runs every benchmark program (or those named as arguments).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${FW_BUILD_DIR:-$ROOT/build}"
bash "$ROOT/scripts/build.sh"
cd "$BUILD/Benchmarks"
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in *Benchmark; do names+=("$f"); done
fi
for n in "${names[@]}"; do echo "== $n"; "./$n" --benchmark_counters_tabular=true; done
