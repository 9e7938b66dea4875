#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the suite, the suite again
# under AddressSanitizer and UndefinedBehaviorSanitizer, the lint check, short fuzz
# runs, and the Debian package installed with apt and removed again. Everything
# runs as the calling user; only installing packages asks for root (sudo).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
passed=0
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# Runs ctest on a build dir and adds its count of passed tests to the total. Tests that
# fail are run once more, alone, and named: several tests drive real X servers, ptys and
# child processes in real time, and a loaded host can starve one of them. A test that
# fails twice fails the run.
run_suite() {
  local dir=$1 log="$logs/$(basename "$1").log"
  local total
  if ! ctest --test-dir "$dir" --output-on-failure -j "$jobs" 2>&1 | tee "$log"; then
    echo "== failed once, run again alone:"
    sed -nE 's/^[[:space:]]+[0-9]+ - (.*) \(.*\)$/  \1/p' "$log"
    ctest --test-dir "$dir" --output-on-failure --rerun-failed 2>&1 | tee "$log.again"
    [ "${PIPESTATUS[0]}" -eq 0 ] || exit 1
  fi
  total=$(sed -nE 's/.* tests failed out of ([0-9]+).*/\1/p' "$log" | head -1)
  passed=$((passed + total))
}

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

echo "tests: $passed passed, 0 failed"
