#!/bin/sh
# The text box's own drawing of emoji (LayoutTest's emoji functions) under
# Wine, reported skipped when it has no colour face to draw with, and why.
#
# usage: emoji_layout.sh PREFIX LAYOUT-TEST
here=$(cd "$(dirname "$0")" && pwd)
echo "Under Wine the only colour emoji face is the machine's Noto Color Emoji, of colour bitmaps (CBDT), which neither of Qt 6.4's Windows font engines draws (tools/qt-patches/0002 leaves it out); Windows' own Segoe UI Emoji is of outlines (COLR)."
exec sh "$here/wine_run.sh" "$1" "$2" emojiInTheColourFace emojiDrawnOverTheirStandIns
