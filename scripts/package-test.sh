#!/usr/bin/env bash
# Builds the Debian package from the build dir $1 (default build), checks it with
# lintian and desktop-file-validate, installs it with apt as a user would, runs
# the installed programs from /usr/bin and removes the package again. Installing
# needs root: as another user it goes through sudo.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
checks=0
pass() { checks=$((checks + 1)); echo "ok: $*"; }
fail() { echo "FAILED: $*" >&2; exit 1; }

version=$(sed -nE 's/^CMAKE_PROJECT_VERSION:STATIC=(.*)/\1/p' "$dir/CMakeCache.txt")
arch=$(dpkg --print-architecture)
deb="$dir/virk_${version}_${arch}.deb"
rm -f "$deb"
cmake --build "$dir" --target package >/dev/null 2>&1 || cmake --build "$dir" --target package
[ -f "$deb" ] || fail "no $deb after the package build"
pass "built $(basename "$deb")"

lintian_status=0
lintian_out=$(lintian --fail-on error "$deb" 2>&1) || lintian_status=$?
lintian_out=$(grep -v 'running with root privileges' <<<"$lintian_out" || true)
[ "$lintian_status" -eq 0 ] || fail "lintian: $lintian_out"
[ -z "$lintian_out" ] || echo "$lintian_out"
pass "lintian: no errors"
desktop-file-validate packaging/virk.desktop || fail "desktop-file-validate"
pass "desktop-file-validate"

# Looked for in the package itself: a machine may keep dpkg from installing
# manual pages and /usr/share/doc.
contents=$(dpkg-deb -c "$deb")
for f in man/man1/virk.1.gz man/man1/virk-cli.1.gz man/man1/virk-target.1.gz man/man1/virk-dap.1.gz doc/virk/copyright \
  doc/virk/changelog.gz; do
  grep -q "/usr/share/$f\$" <<<"$contents" || fail "the package has no /usr/share/$f"
done
pass "manual pages, copyright and changelog in the package"

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || fail "installing the package needs root (or sudo)"
  as_root=(sudo)
fi

# Helpers and CI on one machine take turns: one install at a time.
exec 9>/tmp/virk-package-test.lock
flock 9
if dpkg-query -W -f='${Status}' virk 2>/dev/null | grep -q "install ok installed"; then
  fail "virk is already installed here; the test would replace it (apt remove virk first)"
fi
trap '"${as_root[@]}" apt-get purge -y -qq virk >/dev/null 2>&1 || true' EXIT

work=$(mktemp -d)
trap 'rm -rf "$work"; "${as_root[@]}" apt-get purge -y -qq virk >/dev/null 2>&1 || true' EXIT
(cd "$dir" && "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt install -y "./$(basename "$deb")") \
  >"$work/apt.log" 2>&1 || fail "apt install: $(cat "$work/apt.log")"
pass "apt install ./$(basename "$deb")"

for program in virk virk-cli virk-target virk-dap; do
  [ "$(command -v "$program")" = "/usr/bin/$program" ] || fail "$program is not /usr/bin/$program"
  first=$(env -u DISPLAY "/usr/bin/$program" --version | head -1)
  [ "$first" = "$program (VIRK) $version" ] || fail "$program --version said '$first'"
done
pass "virk, virk-cli, virk-target and virk-dap --version from /usr/bin"

for f in "/usr/share/applications/virk.desktop" "/usr/share/icons/hicolor/scalable/apps/virk.svg" \
  "/usr/share/icons/hicolor/48x48/apps/virk.png" "/usr/share/virk/VIRK User's Manual.pdf" \
  "/usr/share/virk/examples/blink.spin" $(ls /usr/share/virk/vscode/virk-debug-*.vsix 2>/dev/null || echo /usr/share/virk/vscode/virk-debug.vsix) $(cd kernel 2>/dev/null && printf '/usr/share/virk/kernel/%s ' *); do
  [ -s "$f" ] || fail "$f is missing"
done
pass "menu entry, icon, manual, examples, kernel and the VS Code extension"

# The installed programs find each other: virk-cli starts /usr/bin/virk-target.
(cd "$work" && env -u VIRK_TARGET PATH=/usr/bin:/bin \
  virk-cli --simulate /usr/share/virk/examples/blink.spin info state) >"$work/out" 2>&1 ||
  fail "virk-cli --simulate from the package: $(cat "$work/out")"
grep -q '^Field0' "$work/out" || fail "virk-cli --simulate printed no state: $(cat "$work/out")"
pass "installed virk-cli runs the installed example on the installed virk-target"

# The installed adapter answers an editor and stops on entry on the installed virk-target.
frame() { printf 'Content-Length: %d\r\n\r\n%s' "${#1}" "$1"; }
{
  frame '{"seq":1,"type":"request","command":"initialize","arguments":{}}'
  frame '{"seq":2,"type":"request","command":"launch","arguments":{"simulate":"/usr/share/virk/examples/blink.spin","stopOnEntry":true}}'
  frame '{"seq":3,"type":"request","command":"configurationDone"}'
  frame '{"seq":4,"type":"request","command":"disconnect"}'
} | (cd "$work" && env -u VIRK_TARGET PATH=/usr/bin:/bin timeout 60 virk-dap) >"$work/dap" 2>&1 ||
  fail "virk-dap from the package: $(cat "$work/dap")"
grep -q '"reason":"entry"' "$work/dap" || fail "installed virk-dap did not stop on entry: $(cat "$work/dap")"
pass "installed virk-dap debugs the installed example on the installed virk-target"

# Every file a manual page names is where the package put it. Read from the package
# itself, as above; /dev and /tmp stand for the user's own devices and files.
named=0
for page in $(grep -oE '/usr/share/man/man1/[^ ]+\.1\.gz$' <<<"$contents"); do
  text=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ".$page" | gzip -dc)
  while IFS= read -r path; do
    path=${path//\"/}
    path=${path//\\-/-}
    path=${path%%\\f*}
    case $path in /dev/* | /tmp/*) continue ;; esac
    [ -e "$path" ] || fail "$(basename "$page" .1.gz)(1) names $path, which the package did not install"
    named=$((named + 1))
  done < <(grep -oE '"/[^"]+"|/[A-Za-z0-9_.\\-]+(/[A-Za-z0-9_.\\-]+)*' <<<"$text")
done
[ "$named" -gt 0 ] || fail "the manual pages name no installed file"
pass "the $named installed files the manual pages name are there"

# The GUI from the package opens its window on an X server of its own (its Qt
# platform plugin came with the package's dependencies), and F1 opens the installed
# manual. A stand-in PDF viewer, made the desktop's choice for PDFs, writes down what
# it was asked to open: the machine has no viewer of its own.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
display=":$(head -1 "$work/display")"
mkdir -p "$work/home" "$work/data/applications" "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s/opened"\n' "$work" >"$work/viewer"
chmod +x "$work/viewer"
printf '[Desktop Entry]\nType=Application\nName=PDF viewer stand-in\nExec=%s %%f\nMimeType=application/pdf;\n' \
  "$work/viewer" >"$work/data/applications/virk-test-viewer.desktop"
printf '[Default Applications]\napplication/pdf=virk-test-viewer.desktop\n' >"$work/config/mimeapps.list"
(cd "$work/home" && exec env -u XDG_CURRENT_DESKTOP QT_QPA_PLATFORM=xcb DISPLAY="$display" \
  XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" /usr/bin/virk >"$work/virk.log" 2>&1) &
virk=$!
window=
for _ in $(seq 100); do
  window=$(DISPLAY=$display xdotool search --name '^VIRK$' 2>/dev/null | head -1) && [ -n "$window" ] && break
  sleep 0.1
done
error_box=
if [ -n "$window" ]; then
  DISPLAY=$display xdotool windowfocus --sync "$window" key F1 2>/dev/null || true
  for _ in $(seq 100); do
    [ -s "$work/opened" ] && break
    error_box=$(DISPLAY=$display xdotool search --name '^Error$' 2>/dev/null | head -1) && [ -n "$error_box" ] && break
    sleep 0.1
  done
fi
kill "$virk" 2>/dev/null || true
wait "$virk" 2>/dev/null || true
kill "$xvfb"
wait "$xvfb" 2>/dev/null || true
[ -n "$window" ] || fail "/usr/bin/virk opened no window: $(cat "$work/virk.log")"
pass "installed virk opens its window"
[ -z "$error_box" ] || fail "F1 in the installed virk showed an Error box instead of the manual"
[ -s "$work/opened" ] || fail "F1 in the installed virk opened nothing: $(cat "$work/virk.log")"
opened=$(head -1 "$work/opened")
[ "$opened" = "/usr/share/virk/VIRK User's Manual.pdf" ] || fail "F1 in the installed virk opened '$opened'"
[ "$(head -c 5 "$opened")" = "%PDF-" ] || fail "$opened is no PDF"
pass "F1 in the installed virk opens the installed manual"

"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq virk >/dev/null ||
  fail "apt purge virk"
[ ! -e /usr/bin/virk-cli ] && [ ! -e /usr/share/virk ] || fail "files left after apt purge virk"
pass "apt purge virk removes it"
echo "package: $checks passed, 0 failed"
