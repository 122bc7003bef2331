#!/usr/bin/env bash
# Starts the program on a virtual display with its own session bus and
# accessibility bus, and lets atspi_check.py drive it. Usage: run_atspi_test.sh PROGRAM
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
program="$1"

if [ -z "${ZUDEZAREVOD_ATSPI_INSIDE:-}" ]; then
  # A missing tool fails the test: the test command installs all of them.
  missing=""
  for tool in xvfb-run xauth dbus-run-session dbus-send /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
  done
  # The system Python: pyatspi is a Debian package, not on any other Python's path.
  /usr/bin/python3 -c 'import pyatspi' >/dev/null 2>&1 || missing="$missing pyatspi(/usr/bin/python3)"
  if [ -n "$missing" ]; then
    echo "FAIL: missing:$missing (Debian: xvfb xauth dbus at-spi2-core python3-pyatspi)" >&2
    exit 1
  fi
  [ -x "$program" ] || { echo "FAIL: no program at $program" >&2; exit 1; }
  export ZUDEZAREVOD_ATSPI_INSIDE=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- bash "$0" "$program"
fi

source "$here/atspi_bus.sh"
if ! start_atspi_bus; then
  echo "FAIL: the accessibility bus did not start" >&2
  exit 1
fi

export QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb
"$program" &
app=$!
status=0
/usr/bin/python3 "$here/atspi_check.py" || status=$?
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true
kill "$launcher" 2>/dev/null || true
exit "$status"
