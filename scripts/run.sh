#!/usr/bin/env bash
# Installs what is missing, builds and starts VIRK on the simulated board with the
# first example, as the user who runs it. Needs a display; without one, run it
# under Xvfb:
#   Xvfb :99 & DISPLAY=:99 openbox & DISPLAY=:99 bash scripts/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build
example=${1:-examples/blink.spin}
if [ -x build/apps/virk/virk ] && [ -n "${DISPLAY:-}" ]; then
  exec build/apps/virk/virk --simulate "$example"
fi
[ -n "${DISPLAY:-}" ] || echo "no DISPLAY: showing the listing headless instead" >&2
# From the simulated board, so that the listing shows the words the cog holds.
exec build/apps/virk-cli/virk-cli --simulate "$example" listing
