#!/bin/sh
# Installs the NSIS installer silently into a Wine prefix, as a Windows user's
# silent install would, starts the installed program, and uninstalls it
# silently again: the program, its Start-menu shortcut and its entry in the
# list of installed programs come and go.
#
# usage: installer_under_wine.sh PREFIX INSTALLER
set -u
here=$(cd "$(dirname "$0")" && pwd)
prefix=$1 installer=$2

for tool in wine xvfb-run xdotool; do
    command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is not installed"; exit 1; }
done
[ -f "$installer" ] || { echo "FAIL: no installer at $installer (bash tools/windows.sh makes it)"; exit 1; }
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 2560x1600x24" sh "$0" "$@"
fi

run() { sh "$here/wine_run.sh" "$prefix" "$@"; }
export WINEPREFIX="$prefix"
title="Zude Zarevod - by Quillmarsh Software"
folder="$prefix/drive_c/Program Files/zudezarevod"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\zudezarevod'
pid=

fail() {
    echo "FAIL: $*"
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    wineserver -k 2>/dev/null
    exit 1
}
shortcut() { find "$prefix/drive_c" -ipath '*/Start Menu/Programs/*' -iname 'zudezarevod.lnk' 2>/dev/null | head -n 1; }
entry() { run reg query "$key" 2>/dev/null | tr -d '\r'; }

run "$installer" /S || fail "the silent install ended with status $?"
wineserver --wait
for file in zudezarevod.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll libstdc++-6.dll \
    libgcc_s_seh-1.dll libwinpthread-1.dll platforms/qwindows.dll styles/qwindowsvistastyle.dll \
    Uninstall.exe; do
    [ -f "$folder/$file" ] || fail "not installed: Program Files/zudezarevod/$file"
done
[ -n "$(shortcut)" ] || fail "no Start-menu shortcut"
listed=$(entry)
for field in 'DisplayName.*zudezarevod' 'DisplayVersion.*1\.0\.0\.0' \
    'Publisher.*Quillmarsh Software' 'UninstallString.*Uninstall\.exe'; do
    echo "$listed" | grep -q "$field" || fail "the installed programs' entry lacks $field: $listed"
done
echo "installed: the program, its DLLs and plugins, $(basename "$(shortcut)") in the Start menu, and"
echo "$listed" | grep -E 'DisplayName|DisplayVersion|Publisher'

run 'C:\Program Files\zudezarevod\zudezarevod.exe' &
pid=$!
. "$here/find_window.sh"
find_window "$title"
[ -n "$window" ] || fail "the installed program shows no window titled \"$title\""
sleep 1
xdotool mousemove --window "$window" 671 122 click 1    # Exit
i=0
while kill -0 "$pid" 2>/dev/null; do
    i=$((i + 1))
    [ "$i" -le 150 ] || fail "the installed program still runs 15 s after Exit"
    sleep 0.1
done
wait "$pid" || fail "the installed program ended with status $?"
pid=
echo "the installed program started, showed its window and ended on Exit"

# The uninstaller copies itself elsewhere and returns at once; what it does
# is done when the prefix has no program left running.
run 'C:\Program Files\zudezarevod\Uninstall.exe' /S || fail "the silent uninstall ended with status $?"
wineserver --wait
[ ! -e "$folder" ] || fail "uninstalled, yet Program Files/zudezarevod holds: $(ls -R "$folder")"
[ -z "$(shortcut)" ] || fail "uninstalled, yet the Start-menu shortcut stays: $(shortcut)"
! run reg query "$key" >/dev/null 2>&1 || fail "uninstalled, yet the installed programs' entry stays: $(entry)"
echo "uninstalled: the folder, the shortcut and the entry are gone"
