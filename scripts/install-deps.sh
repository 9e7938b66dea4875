#!/usr/bin/env bash
# Installs the Debian 12 packages VIRK needs to build, run and test. Only the
# installation itself needs root: as another user it asks through sudo, and only
# when something is missing.
set -euo pipefail
packages=(
  cmake ninja-build g++ make pkg-config git dpkg-dev
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-qpa-plugins libgl1-mesa-dev
  clang libclang-rt-14-dev clang-format clang-tidy
  libx11-dev libxtst-dev
  xvfb openbox x11-utils xdotool imagemagick fonts-dejavu-core
  lintian desktop-file-utils poppler-utils gtkwave
  nodejs
  emacs-nox elpa-dap-mode
  g++-mingw-w64-x86-64-posix googletest wine wine64 zip
)
# The debug adapter's tests take their DAP client from npm. A node.js from elsewhere
# brings its own npm, which Debian's package would clash with.
command -v npm >/dev/null || packages+=(npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# npm's cache gets the packages the build packs the VS Code extension with, so that the
# build runs offline. Nothing is installed: the cache is filled by an install in a scratch folder.
fill_npm_cache() {
  local lock
  lock="$(dirname "$0")/../editors/vscode"
  local scratch
  scratch=$(mktemp -d)
  cp "$lock/package.json" "$lock/package-lock.json" "$scratch"
  if ! (cd "$scratch" && npm ci --offline --ignore-scripts --no-audit --no-fund --loglevel=silent) >/dev/null 2>&1; then
    (cd "$scratch" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
  fi
  rm -rf "$scratch"
}

if [ ${#missing[@]} -eq 0 ]; then
  fill_npm_cache
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps: these packages are missing and installing them needs root:" >&2
    echo "  apt-get install ${missing[*]}" >&2
    exit 1
  fi
  echo "install-deps: installing ${missing[*]} with sudo" >&2
  as_root=(sudo)
fi
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fill_npm_cache
