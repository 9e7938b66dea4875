#!/usr/bin/env bash
# Prints the clang-format diff of every C++ file, then runs clang-tidy's naming check
# (.clang-tidy) over the project's own sources; exits 1 when either finds anything.
# The naming check reads the compile database of build/ ($VIRK_LINT_BUILD instead),
# configuring that build dir first when it has none, and skips the paths listed in
# scripts/naming-pending.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
while IFS= read -r f; do
  if ! diff -u --label "$f" --label "$f (formatted)" "$f" <(clang-format --style=file "$f"); then
    status=1
  fi
done < <(git ls-files -co --exclude-standard -- '*.cpp' '*.h')

build=${VIRK_LINT_BUILD:-build}
if [ ! -f "$build/compile_commands.json" ]; then
  echo "lint: configuring $build for its compile database" >&2
  cmake -S . -B "$build" -G Ninja >/dev/null
fi
# The paths clang reports start with the source dir as CMake knows it.
root=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")

mapfile -t pending < <(sed -e 's/#.*//' -e 's/[[:space:]]*$//' scripts/naming-pending.txt | grep -v '^$' || true)
checked() {  # reads paths, prints those of the project's own that no pending line covers
  local f p
  while IFS= read -r f; do
    [[ $f =~ ^(src|apps|tests|bench|fuzz|tools)/ ]] || continue
    for p in "${pending[@]}"; do
      if [[ $f == "$p" || ($p == */ && $f == "$p"*) ]]; then continue 2; fi
    done
    printf '%s\n' "$f"
  done
}
regex_escaped() { sed 's/[][\.*^$+?(){}|]/\\&/g'; }

mapfile -t sources < <(python3 -c '
import json, os, sys
for entry in json.load(open(sys.argv[1])):
    print(os.path.relpath(os.path.join(entry["directory"], entry["file"]), sys.argv[2]))
' "$build/compile_commands.json" "$root" | sort -u | checked)
# clang-tidy 14 can only name the headers that report, not those that do not.
headers=$(git ls-files -co --exclude-standard -- '*.h' | checked | regex_escaped | paste -sd '|')
header_filter="^$(printf '%s' "$root" | regex_escaped)/($headers)\$"

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
export build logs header_filter
tidy() {
  local log
  log="$logs/$(printf '%s' "$1" | tr / _)"
  clang-tidy -p "$build" --quiet --header-filter="$header_filter" "$1" >"$log.log" 2>&1 || mv "$log.log" "$log.failed"
}
export -f tidy
printf '%s\n' "${sources[@]}" | xargs -P "$(nproc)" -I{} bash -c 'tidy "$1"' _ {}

shopt -s nullglob
failed=("$logs"/*.failed)
if [ ${#failed[@]} -gt 0 ]; then
  diagnostic='^[^ ]+:[0-9]+:[0-9]+: (warning|error): '
  # A header's offence comes once from every source that includes it.
  grep -hE "$diagnostic" "${failed[@]}" | sed "s|^$root/||" | sort -u || true
  for f in "${failed[@]}"; do
    grep -qE "$diagnostic" "$f" || cat "$f"
  done
  echo "lint: the naming check failed in ${#failed[@]} of ${#sources[@]} sources" >&2
  status=1
fi
exit $status
