#!/usr/bin/env bash
# Starts the real program as a native Wayland client of a headless weston,
# with its own runtime folder, session bus and accessibility bus, and lets
# wayland_check.py use it through AT-SPI. The program must end with status 0
# on Exit and print nothing on its error output: no warning either.
# Usage: run_wayland_test.sh PROGRAM KEEP_MODULES_LOADED_LIBRARY
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
program="$1"
keep_modules="$2"

if [ -z "${ZUDEZAREVOD_WAYLAND_INSIDE:-}" ]; then
  # A missing tool fails the test: the test command installs all of them.
  missing=""
  for tool in weston dbus-run-session dbus-send /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
  done
  /usr/bin/python3 -c 'import pyatspi' >/dev/null 2>&1 || missing="$missing pyatspi(/usr/bin/python3)"
  if [ -n "$missing" ]; then
    echo "FAIL: missing:$missing (Debian: weston dbus at-spi2-core python3-pyatspi)" >&2
    exit 1
  fi
  [ -x "$program" ] || { echo "FAIL: no program at $program" >&2; exit 1; }
  export ZUDEZAREVOD_WAYLAND_INSIDE=1
  # No X display to fall back on: the program is a Wayland client or nothing.
  exec env -u DISPLAY dbus-run-session -- bash "$0" "$program" "$keep_modules"
fi

runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
socket=zudezarevod-test
compositor=""
launcher=""
app=""
finish() {
  for p in $app $launcher $compositor; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$runtime"
}
trap finish EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

weston --backend=headless-backend.so --no-config --socket="$socket" --idle-time=0 \
  --width=1280 --height=1024 >"$runtime/weston.log" 2>&1 &
compositor=$!
for _ in $(seq 100); do
  [ -S "$runtime/$socket" ] && break
  sleep 0.1
done
[ -S "$runtime/$socket" ] || fail "weston did not start: $(cat "$runtime/weston.log")"

source "$here/../accessibility/atspi_bus.sh"
start_atspi_bus || fail "the accessibility bus did not start"

# Under AddressSanitizer no module is unloaded, so that LeakSanitizer still
# scans the globals of Mesa's driver, which Qt's EGL set-up for decorations
# loads and unloads; the sanitizer's runtime must come first.
preload=()
asan_runtime=$(ldd "$program" | awk '/libasan\.so/ { print $3 }')
if [ -n "$asan_runtime" ]; then
  preload=(env "LD_PRELOAD=$asan_runtime:$keep_modules")
fi
WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
  "${preload[@]}" "$program" 2>"$runtime/program.err" &
app=$!
/usr/bin/python3 "$here/wayland_check.py" || fail "the program did not do as asked (error output: $(cat "$runtime/program.err"))"

for _ in $(seq 100); do
  kill -0 "$app" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$app" 2>/dev/null && fail "still running 10 s after Exit"
status=0
wait "$app" || status=$?
app=""
[ "$status" -eq 0 ] || fail "exit status $status (error output: $(cat "$runtime/program.err"))"
if [ -s "$runtime/program.err" ]; then
  fail "the program wrote to its error output:
$(cat "$runtime/program.err")"
fi
echo "native Wayland window shown, text wumbled, Exit ended the program with status 0 and no warning"
