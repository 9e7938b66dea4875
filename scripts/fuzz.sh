#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for $1 seconds (default 60);
# further arguments go to CMake.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
bash scripts/build.sh build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DVIRK_FUZZ=ON \
  -DVIRK_GUI=OFF -DVIRK_X11=OFF -DVIRK_TESTS=OFF -DVIRK_BENCHMARKS=OFF "$@"
shopt -s nullglob
found=0
for fuzzer in build-fuzz/fuzz/fuzz_*; do
  [ -x "$fuzzer" ] || continue
  found=1
  name=$(basename "$fuzzer")
  corpus="build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds="fuzz/seeds/$name"
  args=("$corpus")
  [ -d "$seeds" ] && args+=("$seeds")
  echo "-- $name for ${seconds}s"
  "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "${args[@]}" \
    > "build-fuzz/$name.log" 2>&1 || { tail -50 "build-fuzz/$name.log"; exit 1; }
  grep -E '^stat::number_of_executed_units' "build-fuzz/$name.log" || true
done
[ "$found" = 1 ] || echo "no fuzz targets yet"
