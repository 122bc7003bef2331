#!/bin/sh
# Starts the real program on a virtual X display under a real window manager
# (openbox), which puts a frame with a title bar around the window, and checks
# that the whole window, frame included, stands in the middle of the screen.
#
# usage: centred_under_wm.sh <path of zudezarevod>
# A missing tool fails the test: the test command installs all of them.
set -u

if [ "${1:-}" != "--inside" ]; then
    for tool in xvfb-run xauth dbus-run-session openbox xdotool xwininfo xprop; do
        command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is not installed"; exit 1; }
    done
    [ -x "${1:-}" ] || { echo "FAIL: no program at ${1:-(none given)}"; exit 1; }
    # A session bus of its own, as a desktop session gives every program.
    exec xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- sh "$0" --inside "$1"
fi
app=$2
title="Zude Zarevod - by Quillmarsh Software"
screen_width=1280
screen_height=1024
pid=""
wm=""
scratch=$(mktemp -d)

finish() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    [ -n "$wm" ] && kill "$wm" 2>/dev/null
    rm -rf "$scratch"
}
fail() {
    echo "FAIL: $*"
    finish
    exit 1
}

# The window manager keeps its settings and cache in the scratch folder, not
# in the home of whoever runs the test.
XDG_CONFIG_HOME=$scratch XDG_CACHE_HOME=$scratch openbox --sm-disable >"$scratch/wm.log" 2>&1 &
wm=$!
i=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    i=$((i + 1))
    [ "$i" -le 100 ] || fail "the window manager did not start: $(cat "$scratch/wm.log")"
    sleep 0.1
done

QT_QPA_PLATFORM=xcb "$app" &
pid=$!

window=$(timeout 20 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1)
[ -n "$window" ] || fail "no window titled \"$title\""

# The frame is the window manager's window that holds the program's: the
# ancestor just below the root.
frame_of() {
    child=$1
    while :; do
        parent=$(xwininfo -tree -id "$child" | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p')
        root=$(xwininfo -tree -id "$child" | sed -n 's/^ *Root window id: \(0x[0-9a-f]*\).*/\1/p')
        [ "$parent" = "$root" ] && { echo "$child"; return; }
        child=$parent
    done
}
field() { echo "$1" | sed -n "s/^ *$2: *\(-\{0,1\}[0-9]*\).*/\1/p"; }

# The window manager and the program may take a moment to agree on the place;
# it must settle in the middle.
i=0
while :; do
    frame=$(frame_of "$window")
    info=$(xwininfo -id "$frame")
    x=$(field "$info" "Absolute upper-left X")
    y=$(field "$info" "Absolute upper-left Y")
    w=$(field "$info" "Width")
    h=$(field "$info" "Height")
    client=$(xwininfo -id "$window")
    cw=$(field "$client" "Width")
    ch=$(field "$client" "Height")
    left=$x
    right=$((screen_width - x - w))
    top=$y
    bottom=$((screen_height - y - h))
    dx=$((left - right))
    dy=$((top - bottom))
    if [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ]; then break; fi
    i=$((i + 1))
    [ "$i" -le 50 ] || fail "the frame ${w}x${h} at ($x, $y) leaves $left left, $right right, $top above, $bottom below"
    sleep 0.1
done
echo "frame ${w}x${h} at ($x, $y) around a client area of ${cw}x${ch}: $left left, $right right, $top above, $bottom below"

# Without a frame around it the test would show nothing a bare display does not.
[ "$h" -gt "$ch" ] || fail "the window manager put no title bar on the window (frame ${w}x${h}, client ${cw}x${ch})"
[ "$cw" -eq 721 ] && [ "$ch" -eq 696 ] || fail "client area ${cw}x${ch}, not 721x696"

kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
pid=""
finish
echo "the framed window is centred on the screen"
