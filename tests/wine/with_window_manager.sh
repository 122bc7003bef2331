#!/bin/sh
# Runs a command on the display of the run with a window manager on it, as a
# desktop has. Wine waits up to two seconds for a window manager to take each
# closed window away; with none there, every window a test closed cost that.
#
# usage: with_window_manager.sh COMMAND [ARGUMENT...]
set -u
command -v openbox >/dev/null 2>&1 || { echo "FAIL: openbox is not installed"; exit 1; }
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
i=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    i=$((i + 1))
    [ "$i" -le 300 ] || { echo "FAIL: openbox did not start"; kill "$wm"; exit 1; }
    sleep 0.1
done
"$@"
status=$?
kill "$wm" 2>/dev/null
exit "$status"
