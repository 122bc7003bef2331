#!/usr/bin/env bash
# Builds zudezarevod for 64-bit Windows on this Debian machine: Qt for Windows
# (once per machine, kept in a cache outside the checkout), the program, a
# folder to copy onto a Windows machine, a zip of it and an NSIS installer.
#
# usage: bash tools/windows.sh [--test]
#   --test   also runs the Windows build's tests under Wine, on a virtual display
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/common.sh

ensure_packages "${ZUDEZAREVOD_BUILD_PACKAGES[@]}" "${ZUDEZAREVOD_WINDOWS_PACKAGES[@]}"

ZUDEZAREVOD_QT_WINDOWS=$(bash tools/windows-qt.sh)
export ZUDEZAREVOD_QT_WINDOWS

cmake --preset windows >/dev/null
cmake --build --preset windows

name=zudezarevod-1.0.0.0-win64
folder=build/windows/$name
rm -rf "$folder"
cmake --install build/windows --prefix "$folder" --strip >/dev/null
(cd build/windows && cpack -C Release >/dev/null)

echo "Windows program: $PWD/$folder/zudezarevod.exe"
echo "Zip:             $PWD/build/windows/$name.zip"
echo "Installer:       $PWD/build/windows/$name.exe"

if [ "${1:-}" = "--test" ]; then
  # One virtual screen for every test, large enough for the window at 192 DPI,
  # with a window manager on it.
  xvfb-run -a -s "-screen 0 2560x1600x24" \
    sh tests/wine/with_window_manager.sh ctest --preset windows
fi
