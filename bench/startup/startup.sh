#!/usr/bin/env bash
# Start-up time and idle memory of zudezarevod beside a bare Qt Widgets window
# holding a stock QPlainTextEdit of the same size, built with the same Qt:
#
#   bash bench/startup/startup.sh [runs]      (default 11)
#
# Each run starts one program under Xvfb (no window manager), times it from
# start until its window is mapped, lets it rest for a second and reads its
# proportional set size (PSS). The two programs take turns, and the table
# gives the medians.
set -euo pipefail
# Inside the X server and the session bus: the runs themselves.
if [ "${1:-}" = --inside ]; then
  out="$2" runs="$3" program="$4" bare="$5" probe="$6"
  # One warm-up each, so the first measured run does not pay for a cold disk cache.
  "$probe" 200 "$program" >/dev/null
  "$probe" 200 "$bare" >/dev/null
  for ((i = 0; i < runs; i++)); do
    "$probe" 1000 "$program" >>"$out/ours"
    "$probe" 1000 "$bare" >>"$out/reference"
  done
  exit 0
fi

self="$(realpath "$0")"
cd "$(dirname "$0")/../.."
source tools/common.sh
ensure_packages "${ZUDEZAREVOD_BUILD_PACKAGES[@]}" libxcb1-dev xvfb xauth dbus

runs="${1:-11}"
build="${ZUDEZAREVOD_STARTUP_BUILD:-build/release}"
if [ "$build" = build/release ]; then
  cmake --preset release >/dev/null
fi
cmake --build "$build" --target zudezarevod bare_window startup_probe >/dev/null

program="$build/ui/entry/zudezarevod"
bare="$build/bench/startup/bare_window"
probe="$build/bench/startup/startup_probe"

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
env -u DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- \
  bash "$self" --inside "$out" "$runs" "$program" "$bare" "$probe" 2>/dev/null

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ours_ms=$(cut -d' ' -f1 "$out/ours" | median)
ours_mb=$(cut -d' ' -f2 "$out/ours" | median)
bare_ms=$(cut -d' ' -f1 "$out/reference" | median)
bare_mb=$(cut -d' ' -f2 "$out/reference" | median)

echo "Medians of $runs alternating runs under Xvfb at 1280 x 800:"
echo
echo "| | zudezarevod | bare window | |"
echo "|---|---|---|---|"
awk -v a="$ours_ms" -v b="$bare_ms" \
  'BEGIN { printf "| start to window mapped | %.0f ms | %.0f ms | %.2fx |\n", a, b, a / b }'
awk -v a="$ours_mb" -v b="$bare_mb" \
  'BEGIN { printf "| idle memory (PSS) | %.1f MB | %.1f MB | %+.1f MB |\n", a, b, a - b }'
