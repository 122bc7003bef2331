#!/bin/sh
# Starts the real program on a virtual X display and uses it as a person
# would: finds the window, ticks nothing, double-clicks "Uppercase" (bias to
# 0, so Wumble makes every letter upper case), types into the text box, clicks
# Wumble and Copy, reads the clipboard, and clicks Exit, which must end the
# process with status 0. Positions are the designed ones in the client area.
#
# usage: app_under_xvfb.sh <path of zudezarevod>
# A missing tool fails the test: the test command installs all of them.
set -u

if [ "${1:-}" != "--inside" ]; then
    for tool in xvfb-run dbus-run-session xdotool xwininfo xclip; do
        command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is not installed"; exit 1; }
    done
    # A session bus of its own, as a desktop session gives every program.
    exec xvfb-run -a -s "-screen 0 1024x768x24" dbus-run-session -- sh "$0" --inside "$1"
fi
app=$2
title="Zude Zarevod - by Quillmarsh Software"

fail() {
    echo "FAIL: $*"
    kill "$pid" 2>/dev/null
    exit 1
}

"$app" &
pid=$!

window=$(timeout 60 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1)
[ -n "$window" ] || fail "no window titled \"$title\""
geometry=$(xwininfo -id "$window")
echo "$geometry" | grep -q 'Width: 721$' || fail "client area not 721 wide: $geometry"
echo "$geometry" | grep -q 'Height: 696$' || fail "client area not 696 high: $geometry"

# With no window manager, focusing the window is what activates it.
xdotool windowfocus --sync "$window"
click() { xdotool mousemove --window "$window" "$1" "$2" click --repeat "${3:-1}" --delay 80 1; }

click 122 121 2          # "Uppercase" (88..157, 113..129): bias to 0
click 360 400            # the text box, under the faded logo
xdotool type --delay 20 "Hello, world 42"
click 48 16              # Wumble
click 48 103             # Copy
# The clicks are queued; a busy machine may take a while to get to them.
i=0
while copied=$(xclip -o -selection clipboard 2>/dev/null); [ "$copied" != "HELLO, WORLD 42" ]; do
    i=$((i + 1))
    [ "$i" -le 150 ] || fail "clipboard holds \"$copied\""
    sleep 0.2
done

click 671 122            # Exit (631..711, 111..133)
i=0
while kill -0 "$pid" 2>/dev/null; do
    i=$((i + 1))
    [ "$i" -le 300 ] || fail "still running 30 s after Exit"
    sleep 0.1
done
wait "$pid"
status=$?
[ "$status" -eq 0 ] || { echo "FAIL: exit status $status"; exit 1; }
echo "window shown, typed text wumbled and copied, Exit ended the program with status 0"
