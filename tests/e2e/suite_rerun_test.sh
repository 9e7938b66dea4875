#!/usr/bin/env bash
# scripts/suite.sh against a ctest that stands in for the real one: a test that fails
# once and passes when run again is named in the summary line, with its build dir.
set -euo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/logs"
cat >"$work/bin/ctest" <<'END'
#!/usr/bin/env bash
# The stand-in: build "flaky" fails its first run, build "steady" never fails.
dir=$2
case "$*" in
  *--rerun-failed*) echo "100% tests passed, 0 tests failed out of 1"; exit 0 ;;
esac
if [ "$(basename "$dir")" = flaky ]; then
  printf '67%% tests passed, 1 tests failed out of 3\n\nThe following tests FAILED:\n'
  printf '\t  2 - Kernels/Stepping.RunsToABreakpoint/pasm  # GetParam() = "pasm" (Failed)\n'
  exit 8
fi
echo "100% tests passed, 0 tests failed out of 4"
END
chmod +x "$work/bin/ctest"
cd "$root"
PATH="$work/bin:$PATH"
jobs=1
logs="$work/logs"
source scripts/suite.sh
run_suite "$work/steady" >/dev/null
first=$(summary_line)
[ "$first" = "tests: 4 passed, 0 failed, none run again" ] || { echo "after a steady suite: $first"; exit 1; }
run_suite "$work/flaky" >/dev/null
last=$(summary_line)
want="tests: 7 passed, 0 failed, 1 passed only when run again: flaky: Kernels/Stepping.RunsToABreakpoint/pasm"
[ "$last" = "$want" ] || { echo "summary line: $last"; echo "wanted:       $want"; exit 1; }
echo "ok: $last"
