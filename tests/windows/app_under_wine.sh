#!/bin/sh
# Starts the Windows program under Wine and uses it as a person would, with
# the Windows clipboard read and written by another Windows program:
#  - the window shows with its title, its client area at the designed
#    721 x 696 times the scale, centred on the screen's work area frame and all;
#  - at scale 1: double-click "Uppercase" (bias to 0, so Wumble makes every
#    letter upper case), type two lines, Wumble, Copy: the clipboard holds the
#    text with CR LF; then a text with CR LF, with LF and with CR alone is
#    pasted over everything with Ctrl+V and copied back with CR LF;
#  - Exit ends the program with status 0 (at scale 2, clicked at twice its place).
#
# usage: app_under_wine.sh PREFIX PROGRAM CLIPBOARD-PROGRAM [SCALE]
# SCALE 2 runs in a prefix whose screen is set to 192 DPI.
set -u
here=$(cd "$(dirname "$0")" && pwd)
prefix=$1 app=$2 clipboard=$3 scale=${4:-1}

for tool in wine xvfb-run xdotool xwininfo; do
    command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is not installed"; exit 1; }
done
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 2560x1600x24" sh "$0" "$@"
fi

run() { ZUDEZAREVOD_WINE_DPI=$((96 * scale)) sh "$here/wine_run.sh" "$prefix" "$@"; }
title="Zude Zarevod - by Quillmarsh Software"
pid=

fail() {
    echo "FAIL: $*"
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    WINEPREFIX=$prefix wineserver -k 2>/dev/null
    exit 1
}

run "$app" &
pid=$!

# A new prefix takes some seconds to set up before the program starts.
. "$here/find_window.sh"
find_window "$title"
[ -n "$window" ] || fail "no window titled \"$title\""
sleep 1
geometry=$(xwininfo -id "$window")
value() { echo "$1" | sed -n "s/^ *$2: *\(-*[0-9]*\).*/\1/p"; }
width=$(value "$geometry" Width) height=$(value "$geometry" Height)
x=$(value "$geometry" "Absolute upper-left X") y=$(value "$geometry" "Absolute upper-left Y")
root=$(xwininfo -root)
screen_width=$(value "$root" Width) screen_height=$(value "$root" Height)
[ "$width" -eq $((721 * scale)) ] && [ "$height" -eq $((696 * scale)) ] ||
    fail "client area $width x $height, not $((721 * scale)) x $((696 * scale))"
# The frame's borders are as wide left and right, and its title bar adds to
# the top alone: the client area sits centred across and a little low.
across=$((2 * x + width - screen_width))
down=$((2 * y + height - screen_height))
[ "$across" -ge -2 ] && [ "$across" -le 2 ] || fail "not centred across: client at $x,$y on $screen_width x $screen_height"
[ "$down" -ge 0 ] && [ "$down" -le $((80 * scale)) ] || fail "not centred down: client at $x,$y on $screen_width x $screen_height"
echo "window shown: client area $width x $height at $x,$y on a $screen_width x $screen_height screen"

xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowactivate --sync "$window" 2>/dev/null
click() {
    xdotool mousemove --window "$window" $(($1 * scale)) $(($2 * scale)) click --repeat "${3:-1}" --delay 80 1
    sleep 0.3
}

if [ "$scale" -eq 1 ]; then
    clip() { run "$clipboard" "$@" | tr -d '\r'; }
    click 122 121 2          # "Uppercase" (88..157, 113..129): bias to 0
    click 360 400            # the text box, under the faded logo
    xdotool type --delay 30 "Hello, world 42"
    xdotool key Return
    xdotool type --delay 30 "second line"
    click 48 16              # Wumble
    click 48 103             # Copy
    copied=$(clip get)
    [ "$copied" = 'HELLO, WORLD 42\r\nSECOND LINE' ] || fail "after Wumble and Copy the clipboard holds \"$copied\""
    echo "Wumble and Copy: the Windows clipboard holds HELLO, WORLD 42\\r\\nSECOND LINE"

    for pasted in 'one\r\ntwo' 'one\ntwo' 'one\rtwo'; do
        clip set "$pasted" || fail "could not put $pasted on the clipboard"
        click 360 400
        xdotool key ctrl+a ctrl+v
        sleep 0.3
        click 48 103         # Copy
        copied=$(clip get)
        [ "$copied" = 'one\r\ntwo' ] || fail "pasted $pasted, copied back \"$copied\""
        echo "pasted $pasted, copied back $copied"
    done
fi

click 671 122                # Exit (631..711, 111..133)
i=0
while kill -0 "$pid" 2>/dev/null; do
    i=$((i + 1))
    [ "$i" -le 150 ] || fail "still running 15 s after Exit"
    sleep 0.1
done
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
echo "Exit ended the program with status 0"
