#!/usr/bin/env bash
# Starts the program on a virtual display with its own session bus and
# accessibility bus, and lets atspi_check.py drive it. Usage: run_atspi_test.sh PROGRAM
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
program="$1"

if [ -z "${ZUDEZAREVOD_ATSPI_INSIDE:-}" ]; then
  export ZUDEZAREVOD_ATSPI_INSIDE=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- bash "$0" "$program"
fi

/usr/libexec/at-spi-bus-launcher --launch-immediately &
launcher=$!
# Qt asks the session bus for the accessibility bus; make sure it answers first.
for _ in $(seq 50); do
  if dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1; then
    break
  fi
  sleep 0.1
done

export QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb
"$program" &
app=$!
status=0
/usr/bin/python3 "$here/atspi_check.py" || status=$?
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true
kill "$launcher" 2>/dev/null || true
exit "$status"
