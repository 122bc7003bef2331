#!/bin/sh
# Runs a Windows program under Wine, in the given prefix, which it makes on
# first use.
#
# usage: wine_run.sh PREFIX PROGRAM [ARGUMENT...]
#
# Wine hands no QT_* variable of the Unix environment to a Windows program, so
# what Qt must be told is set in the prefix's own environment: QtTest and
# qDebug write to the console, where ctest reads them, and not to a debugger.
set -eu
prefix=$1
shift
export WINEPREFIX="$prefix" WINEDEBUG="${WINEDEBUG:--all}"
# Windows programs see the machine's fonts, all that fontconfig names, as a
# Linux user's Wine offers them (Noto Color Emoji and Noto CJK among them).
# No Mono or Gecko: the prefix needs neither, and their installers would ask.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

# A prefix made by an earlier version of this script is made anew.
stamp=$(cksum <"$0")
if [ "$(cat "$prefix/.zudezarevod-ready" 2>/dev/null)" != "$stamp" ]; then
    mkdir -p "$(dirname "$prefix")"
    (
        flock 9
        if [ "$(cat "$prefix/.zudezarevod-ready" 2>/dev/null)" != "$stamp" ]; then
            rm -rf "$prefix" "$prefix.fonts"
            WINEARCH=win64 wineboot --init >/dev/null 2>&1
            # Debian's Wine 8 looks for its own faces (fonts-wine) where it
            # cannot find them, so Tahoma, which the prefix's substitutes name
            # for MS Shell Dlg, Qt's default face, was missing and Qt fell back
            # to a serif face. In the prefix's Fonts folder Wine finds them.
            mkdir -p "$prefix/drive_c/windows/Fonts"
            for face in /usr/share/wine/fonts/*.ttf; do
                ln -sf "$face" "$prefix/drive_c/windows/Fonts/"
            done
            wine reg add 'HKCU\Environment' /v QT_FORCE_STDERR_LOGGING /d 1 /f >/dev/null 2>&1
            # A crash ends the program, as on a machine with no debugger set
            # up, instead of starting Wine's debugger, which may wait.
            wine reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
                /v Debugger /f >/dev/null 2>&1
            if [ -n "${ZUDEZAREVOD_WINE_DPI:-}" ]; then
                wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
                    /d "$ZUDEZAREVOD_WINE_DPI" /f >/dev/null 2>&1
            fi
            wineserver --wait
            echo "$stamp" >"$prefix/.zudezarevod-ready"
        fi
    ) 9>"$prefix.lock"
fi
exec wine "$@"
