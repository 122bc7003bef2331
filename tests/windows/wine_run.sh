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
# The machine's fonts, as Wine offers them to Windows programs, but for the
# faces made of colour bitmaps alone, which Windows' own font stack (GDI) does
# not take: Qt 6.4's GDI font engine crashes on them, reading outline metrics
# such a face lacks. Wine reads the folders fontconfig names, whatever else it
# says, so it is given a folder of its own.
fonts=$prefix.fonts
export FONTCONFIG_FILE="$fonts/fonts.conf"
# No Mono or Gecko: the prefix needs neither, and their installers would ask.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

if [ ! -f "$prefix/.zudezarevod-ready" ]; then
    mkdir -p "$(dirname "$prefix")"
    (
        flock 9
        if [ ! -f "$prefix/.zudezarevod-ready" ]; then
            rm -rf "$prefix" "$fonts"
            mkdir -p "$fonts/faces"
            find /usr/share/fonts /usr/local/share/fonts -type f \( -name '*.ttf' -o -name '*.otf' \
                -o -name '*.ttc' -o -name '*.pfb' \) ! -name 'NotoColorEmoji*' 2>/dev/null |
                while read -r face; do ln -sf "$face" "$fonts/faces/"; done
            cat >"$fonts/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig><dir>$fonts/faces</dir><cachedir>$fonts/cache</cachedir></fontconfig>
CONF
            WINEARCH=win64 wineboot --init >/dev/null 2>&1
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
            touch "$prefix/.zudezarevod-ready"
        fi
    ) 9>"$prefix.lock"
fi
exec wine "$@"
