#!/usr/bin/env bash
# The zip as a user gets it: unzipped into a folder of its own, its programs need no DLL
# beyond Windows' own, and virk-cli.exe there starts the virk-target.exe beside it.
# Usage: zip_test.sh ZIP OBJDUMP
set -euo pipefail
zip=$1 objdump=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unzip -q "$zip" -d "$work"
folder=$(find "$work" -mindepth 1 -maxdepth 1 -type d)
for file in virk-cli.exe virk-dap.exe virk-target.exe README.md LICENSE.txt runtime-licences/mingw-w64-x86-64-dev.txt kernel/virk_debug.spin examples/subroutine.spin; do
  [ -e "$folder/$file" ] || { echo "the zip has no $file"; exit 1; }
done
for program in "$folder"/*.exe; do
  extra=$("$objdump" -p "$program" | sed -nE 's/^\s*DLL Name: (.*)$/\1/p' |
    grep -viE '^(kernel32|msvcrt|winmm|user32|advapi32|ws2_32|shell32)\.dll$' || true)
  [ -z "$extra" ] || { echo "$(basename "$program") needs $extra"; exit 1; }
done
cd "$folder"
out=$("$VIRK_WINE" virk-cli.exe --simulate 'examples\subroutine.spin' state step wait state | tr -d '\r')
echo "$out"
grep -qx $'PC\t00D' <<<"$out" || { echo "no step on the simulated board"; exit 1; }
