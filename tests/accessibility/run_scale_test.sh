#!/bin/sh
# Starts the real program at QT_SCALE_FACTOR=2 on a virtual X display large
# enough for it, and checks that the window takes twice the device pixels of
# its designed client area (721 x 696) with everything at twice its designed
# place: a click at the doubled middle of Exit must end the program.
#
# usage: run_scale_test.sh <path of zudezarevod>
# A missing tool fails the test: the test command installs all of them.
set -u

if [ "${1:-}" != "--inside" ]; then
    for tool in xvfb-run xauth dbus-run-session xdotool xwininfo; do
        command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is not installed"; exit 1; }
    done
    [ -x "${1:-}" ] || { echo "FAIL: no program at ${1:-(none given)}"; exit 1; }
    # A session bus of its own, as a desktop session gives every program.
    exec xvfb-run -a -s "-screen 0 2000x1600x24" dbus-run-session -- sh "$0" --inside "$1"
fi
app=$2
title="Zude Zarevod - by Quillmarsh Software"

fail() {
    echo "FAIL: $*"
    kill "$pid" 2>/dev/null
    exit 1
}

QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 "$app" &
pid=$!

window=$(timeout 60 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1)
[ -n "$window" ] || fail "no window titled \"$title\""
geometry=$(xwininfo -id "$window")
echo "$geometry" | grep -q 'Width: 1442$' || fail "client area not 1442 wide: $geometry"
echo "$geometry" | grep -q 'Height: 1392$' || fail "client area not 1392 high: $geometry"

# Exit stands at 631..711 x 111..133 of the client area as designed.
xdotool windowfocus --sync "$window"
xdotool mousemove --window "$window" 1342 244 click 1
i=0
while kill -0 "$pid" 2>/dev/null; do
    i=$((i + 1))
    [ "$i" -le 300 ] || fail "still running 30 s after a click on Exit at twice its place"
    sleep 0.1
done
wait "$pid"
status=$?
[ "$status" -eq 0 ] || { echo "FAIL: exit status $status"; exit 1; }
echo "window 1442 x 1392 device pixels at scale 2; Exit found at twice its designed place"
