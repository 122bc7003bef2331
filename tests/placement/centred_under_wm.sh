#!/bin/sh
# Starts the real program on a virtual X display under a real window manager
# (openbox), which puts a frame with a title bar around the window, and checks
# that the whole window, frame included, stands in the middle of the screen,
# at its designed size where the screen has room for it; where it has not (a
# large scale on a small screen), that the whole frame, title bar included,
# lies on the screen.
#
# usage: centred_under_wm.sh <path of zudezarevod> [<screen width>x<height> [<scale>]]
#        (by default 1280x1024 at scale 1)
# A missing tool fails the test: the test command installs all of them.
set -u

if [ "${1:-}" != "--inside" ]; then
    for tool in xvfb-run xauth dbus-run-session openbox xdotool xwininfo xprop; do
        command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is not installed"; exit 1; }
    done
    [ -x "${1:-}" ] || { echo "FAIL: no program at ${1:-(none given)}"; exit 1; }
    # A session bus of its own, as a desktop session gives every program.
    screen=${2:-1280x1024}
    exec xvfb-run -a -s "-screen 0 ${screen}x24" dbus-run-session -- \
        sh "$0" --inside "$1" "$screen" "${3:-1}"
fi
app=$2
screen_width=${3%x*}
screen_height=${3#*x}
scale=$4
title="Zude Zarevod - by Quillmarsh Software"
# The designed client area, 721 x 696, in the screen's pixels.
designed_w=$(awk -v s="$scale" 'BEGIN { printf "%d", 721 * s + 0.5 }')
designed_h=$(awk -v s="$scale" 'BEGIN { printf "%d", 696 * s + 0.5 }')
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
    [ "$i" -le 300 ] || fail "the window manager did not start: $(cat "$scratch/wm.log")"
    sleep 0.1
done

QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale "$app" &
pid=$!

window=$(timeout 60 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1)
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

# The window manager and the program may take a moment to agree on the place
# and the size; the frame must settle in the middle of the screen, or where it
# is too big for that, as far in as the screen allows.
settled() {
    if [ "$left" -lt 0 ] || [ "$right" -lt 0 ] || [ "$top" -lt 0 ] || [ "$bottom" -lt 0 ]; then
        return 1
    fi
    [ "${dx#-}" -le 2 ] || [ "$right" -le 2 ] || return 1
    [ "${dy#-}" -le 2 ] || [ "$bottom" -le 2 ] || return 1
}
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
    if settled; then break; fi
    i=$((i + 1))
    [ "$i" -le 300 ] || fail "the frame ${w}x${h} at ($x, $y) leaves $left left, $right right, $top above, $bottom below"
    sleep 0.1
done
echo "scale $scale on ${screen_width}x${screen_height}: frame ${w}x${h} at ($x, $y) around a client area of ${cw}x${ch}: $left left, $right right, $top above, $bottom below"

# Without a frame around it the test would show nothing a bare display does not.
[ "$h" -gt "$ch" ] || fail "the window manager put no title bar on the window (frame ${w}x${h}, client ${cw}x${ch})"
# The designed size wherever it fits with its frame, else all the screen gives.
if [ $((designed_w + w - cw)) -le "$screen_width" ]; then
    [ "$((cw - designed_w))" -ge -1 ] && [ "$((cw - designed_w))" -le 1 ] ||
        fail "client area ${cw} wide, not the designed ${designed_w}"
    [ "${dx#-}" -le 2 ] || fail "the frame is not centred across: $left left, $right right"
else
    [ "$left" -le 2 ] && [ "$right" -le 2 ] || fail "the frame does not take the screen's width"
fi
if [ $((designed_h + h - ch)) -le "$screen_height" ]; then
    [ "$((ch - designed_h))" -ge -1 ] && [ "$((ch - designed_h))" -le 1 ] ||
        fail "client area ${ch} high, not the designed ${designed_h}"
    [ "${dy#-}" -le 2 ] || fail "the frame is not centred down: $top above, $bottom below"
else
    [ "$top" -le 2 ] && [ "$bottom" -le 2 ] || fail "the frame does not take the screen's height"
fi

kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
pid=""
finish
echo "the framed window stands on the screen, centred where it fits"
