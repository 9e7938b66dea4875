#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the suite, the suite again
# under AddressSanitizer and UndefinedBehaviorSanitizer, the lint check, short fuzz
# runs, the Debian package installed with apt and removed again, and the Windows programs
# cross-built and run under Wine. Everything
# runs as the calling user; only installing packages asks for root (sudo).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
passed=0
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# run_suite DIR runs a build dir's suite, reruns what failed once and names it in the
# summary line.
source scripts/suite.sh

# Every build here fails on a compiler warning; a user's own build only warns.
echo "== build and test"
bash scripts/build.sh build -DVIRK_WERROR=ON
run_suite build

echo "== build and test with sanitizers"
bash scripts/build.sh build-san -DVIRK_SANITIZE=ON -DVIRK_BENCHMARKS=OFF -DVIRK_WERROR=ON
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp \
  run_suite build-san

echo "== lint"
bash scripts/lint.sh

echo "== fuzz (short)"
bash scripts/fuzz.sh 20 -DVIRK_WERROR=ON

echo "== the Debian package"
bash scripts/package-test.sh build | tee "$logs/package.log"
[ "${PIPESTATUS[0]}" -eq 0 ] || exit 1
passed=$((passed + $(sed -nE 's/^package: ([0-9]+) passed.*/\1/p' "$logs/package.log")))

echo "== the Windows programs under Wine"
# The cross build, its suites and the programs' sessions driven from the Linux build, in a
# Wine prefix of the build's own: from scratch 50 s to build with 4 jobs, 17 s of tests.
if command -v wine >/dev/null && command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  cmake --preset windows -DVIRK_WERROR=ON -DVIRK_LINUX_BUILD="$PWD/build" >/dev/null
  cmake --build build-windows -j "$jobs"
  run_suite build-windows
else
  echo "wine or MinGW-w64 not found: the Windows programs are not tested"
fi

summary_line
