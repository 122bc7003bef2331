#!/bin/sh
# Starts the Windows program under Wine and uses it as a person would, with
# the Windows clipboard read and written by another Windows program:
#  - the window shows with its title, its client area at the designed
#    721 x 696 times the scale, centred on the screen's work area frame and all;
#  - at scale 1: double-click "Uppercase" (bias to 0, so Wumble makes every
#    letter upper case), type two lines, Wumble, Copy: the clipboard holds the
#    text with CR LF; then a text with CR LF, with LF and with CR alone is
#    pasted over everything with Ctrl+V and copied back with CR LF; then,
#    after a typed line, emoji (with a skin tone, joined by ZWJ, a flag) and
#    Japanese, whose fallback faces Qt 6.4's font engine crashed on, are
#    pasted each on a line of its own, the program running on after each,
#    then Wumble, Reverse and Copy: the clipboard holds the exact text;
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

# printf, not echo: dash's echo would turn the texts' \r and \n into breaks.
fail() {
    printf 'FAIL: %s\n' "$*"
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

alive() {
    kill -0 "$pid" 2>/dev/null && xwininfo -id "$window" >/dev/null 2>&1 ||
        fail "the program died $1 (see Wine's page fault above)"
}

if [ "$scale" -eq 1 ]; then
    # The clipboard program's own status counts; Wine's console adds CRs to
    # what it prints.
    # On a busy machine Wine now and then fails to start a program at all;
    # a clipboard program that keeps failing fails the test with its status.
    clip() {
        _try=1
        until _out=$(run "$clipboard" "$@"); do
            _status=$?
            if [ "$_try" -ge 3 ]; then
                printf 'clipboard %s: exit status %s, %s times\n' "$1" "$_status" "$_try" >&2
                return 1
            fi
            _try=$((_try + 1))
            sleep 1
        done
        printf '%s\n' "$_out" | tr -d '\r'
    }
    click 122 121 2          # "Uppercase" (88..157, 113..129): bias to 0
    click 360 400            # the text box, under the faded logo
    xdotool type --delay 30 "Hello, world 42"
    xdotool key Return
    xdotool type --delay 30 "second line"
    click 48 16              # Wumble
    click 48 103             # Copy
    copied=$(clip get) || fail "could not read the clipboard"
    [ "$copied" = 'HELLO, WORLD 42\r\nSECOND LINE' ] || fail "after Wumble and Copy the clipboard holds \"$copied\""
    printf '%s\n' 'Wumble and Copy: the Windows clipboard holds HELLO, WORLD 42\r\nSECOND LINE'

    # Each round its own text, so that a paste that took nothing leaves the
    # round before's text and fails.
    for round in 'one\r\ntwo one\r\ntwo' 'three\nfour three\r\nfour' 'five\rsix five\r\nsix'; do
        pasted=${round% *} expected=${round#* }
        clip set "$pasted" || fail "could not put $pasted on the clipboard"
        click 360 400
        xdotool key ctrl+a ctrl+v
        sleep 0.3
        click 48 103         # Copy
        copied=$(clip get) || fail "could not read the clipboard"
        [ "$copied" = "$expected" ] || fail "pasted $pasted, copied back \"$copied\", not $expected"
        printf 'pasted %s, copied back %s\n' "$pasted" "$copied"
    done

    # After a typed line, each pasted on a line of its own, then Wumble (all
    # upper case), Reverse (the order of grapheme clusters turned round) and
    # Copy.
    click 360 400
    xdotool key ctrl+a
    xdotool type --delay 30 "typed"
    expected='DEPYT'
    for round in \
        'abc \uD83D\uDC4D def|FED \uD83D\uDC4D CBA' \
        'abc \uD83D\uDC4D\uD83C\uDFFD def|FED \uD83D\uDC4D\uD83C\uDFFD CBA' \
        'a\uD83D\uDC68\u200D\uD83D\uDC69\u200D\uD83D\uDC67b|B\uD83D\uDC68\u200D\uD83D\uDC69\u200D\uD83D\uDC67A' \
        'de \uD83C\uDDE9\uD83C\uDDEA|\uD83C\uDDE9\uD83C\uDDEA ED' \
        '\u30C6\u30AD\u30B9\u30C8|\u30C8\u30B9\u30AD\u30C6'; do
        pasted=${round%|*} expected="${round#*|}\\r\\n$expected"
        clip set "$pasted" || fail "could not put $pasted on the clipboard"
        xdotool key Return ctrl+v
        sleep 0.5
        alive "on pasting $pasted"
        printf 'pasted %s: the program runs on\n' "$pasted"
    done
    click 48 16              # Wumble
    click 48 76              # Reverse
    click 48 103             # Copy
    alive "after Wumble and Reverse"
    copied=$(clip get) || fail "could not read the clipboard"
    [ "$copied" = "$expected" ] || fail "after the pastes, Wumble, Reverse and Copy: \"$copied\", not $expected"
    printf 'then Wumble, Reverse and Copy: %s\n' "$copied"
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
