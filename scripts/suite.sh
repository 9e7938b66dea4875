# Sourced by test-all.sh: runs one build dir's ctest suite and keeps the count.
#
# Tests that fail are run once more, alone: several tests drive real X servers, ptys and
# child processes in real time, and a loaded host can starve one of them. A test that
# fails twice fails the run. Every test that needed its second run is kept in `reruns`
# as DIR: NAME, and the summary line names them all, so that a rerun is never silent.
passed=${passed:-0}
reruns=()

run_suite() {
  local dir=$1 log="$logs/$(basename "$1").log"
  local total name
  if ! ctest --test-dir "$dir" --output-on-failure -j "$jobs" 2>&1 | tee "$log"; then
    echo "== failed once, run again alone:"
    while IFS= read -r name; do
      echo "  $name"
      reruns+=("$(basename "$dir"): $name")
    done < <(sed -nE 's/^[[:space:]]+[0-9]+ - (.*) \(([A-Za-z ]+)\)$/\1/p' "$log" | sed -E 's/  # GetParam\(\).*//')
    ctest --test-dir "$dir" --output-on-failure --rerun-failed 2>&1 | tee "$log.again"
    [ "${PIPESTATUS[0]}" -eq 0 ] || exit 1
  fi
  total=$(sed -nE 's/.* tests failed out of ([0-9]+).*/\1/p' "$log" | head -1)
  passed=$((passed + total))
}

# The last line of a run: the count, and every test that passed only when run again.
summary_line() {
  local line="tests: $passed passed, 0 failed"
  if [ ${#reruns[@]} -eq 0 ]; then
    echo "$line, none run again"
  else
    local joined
    joined=$(printf '; %s' "${reruns[@]}")
    echo "$line, ${#reruns[@]} passed only when run again: ${joined:2}"
  fi
}
