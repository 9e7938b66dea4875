#!/usr/bin/env bash
# Times of loading the chip until the image runs, with virk-cli upload against the simulated
# board in its boot loader (virk-target --boot --pace, which paces its line at the rate in force):
# through the chip's boot loader alone (--rom-load) and through VIRK's second stage. Beside each,
# the wire's own time: the reset's 125 ms, the handshake and every long of the ROM's encoding as
# 11 bytes of 10 bit times (8N1) at 115200 baud and the 100 ms the crystal settles in; for the
# second stage its loader that way, the image at 1 Mbaud 8N1 and 20 ms for the image to start
# (the loader ran at its clock already). Usage: load_times.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cli=$build/apps/virk-cli/virk-cli
target=$build/apps/virk-target/virk-target
work=$(mktemp -d)
pid=
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT

"$cli" build examples/blink.spin -o "$work/blink.binary" >/dev/null 2>&1
"$cli" build kernel/virk_loader.spin -o "$work/loader.binary" >/dev/null 2>&1
loader_longs=$(($(stat -c %s "$work/loader.binary") / 4))
"$target" --boot --pace >"$work/device" 2>"$work/target.log" &
pid=$!
for _ in $(seq 50); do [ -s "$work/device" ] && break; sleep 0.1; done
device=$(head -1 "$work/device")

printf '%-8s %6s %-12s %9s %9s\n' image longs way "wire (s)" "load (s)"
for bytes in 2048 32768; do
  # Zeros after the program leave its checksum as it is.
  cp "$work/blink.binary" "$work/image.binary"
  truncate -s "$bytes" "$work/image.binary"
  longs=$((bytes / 4))
  for way in rom second-stage; do
    if [ "$way" = rom ]; then
      wire=$(awk -v l="$longs" 'BEGIN { printf "%.2f", (509 + (2 + l) * 11) * 10 / 115200 + 0.225 }')
      option=--rom-load
    else
      wire=$(awk -v l="$longs" -v s="$loader_longs" \
        'BEGIN { printf "%.2f", (509 + (2 + s) * 11) * 10 / 115200 + (17 + 4 * l) * 10 / 1000000 + 0.145 }')
      option=
    fi
    start=$(date +%s.%N)
    # shellcheck disable=SC2086
    "$cli" --port "$device" upload "$work/image.binary" $option 2>"$work/upload.log" || {
      cat "$work/upload.log" >&2
      exit 1
    }
    took=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.2f", e - s }')
    if [ "$way" = second-stage ] && grep -q "the second stage failed" "$work/upload.log"; then
      way="fell back"
    fi
    printf '%-8s %6d %-12s %9s %9s\n' "$((bytes / 1024)) KB" "$longs" "$way" "$wire" "$took"
  done
done
