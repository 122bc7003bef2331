#!/bin/sh
# The NSIS installer under Wine, used silently as an administrator's script
# or a user would:
#  - its version record and the uninstaller's read back like the program's;
#  - an older version (the same files, made here as 0.9.0.0) is
#    installed, then this one over it: one entry, this version, in place, no
#    question; the older one run again over it changes nothing; this one
#    again over itself keeps one entry;
#  - the entry in the list of installed programs has its fields (size, no
#    modify and no repair as numbers, the maker's web address, no contact);
#    one Start-menu shortcut; the installed program starts and ends on Exit;
#  - uninstalled, nothing is left: folder, shortcut, entry, vendor key;
#  - /CurrentUser installs for the user alone, into their Programs folder
#    and HKCU, and its uninstaller takes all of it away again.
#
# usage: installer_under_wine.sh PREFIX INSTALLER BUILD-DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
prefix=$1 installer=$2 build=$3

for tool in wine xvfb-run xdotool makensis x86_64-w64-mingw32-windres; do
    command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is not installed"; exit 1; }
done
[ -f "$installer" ] || { echo "FAIL: no installer at $installer (bash tools/windows.sh makes it)"; exit 1; }
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 2560x1600x24" sh "$0" "$@"
fi

run() { sh "$here/wine_run.sh" "$prefix" "$@"; }
export WINEPREFIX="$prefix"
title="Zude Zarevod - by Quillmarsh Software"
version=1.0.0.0
key='Software\Microsoft\Windows\CurrentVersion\Uninstall\zudezarevod'
pid=

fail() {
    printf 'FAIL: %s\n' "$*"
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    wineserver -k 2>/dev/null
    exit 1
}
shortcuts() { find "$prefix/drive_c" -ipath '*/Start Menu/Programs/*' -iname '*zudezarevod*' 2>/dev/null; }
# Wine's reg prints its errors on stdout: only its status tells.
entry() { _entry=$(run reg query "$1\\$key" 2>/dev/null) && printf '%s\n' "$_entry" | tr -d '\r'; }
field() { printf '%s\n' "$1" | sed -n "s/^ *$2 *REG_[A-Z]* *//p"; }
# The uninstaller copies itself elsewhere and returns at once; it is done
# once the entry and the folder are gone (or after 60 s, and the checks
# after it fail).
uninstalled() {
    _tries=0
    while { [ -e "$2" ] || entry "$1" >/dev/null; } && [ "$_tries" -lt 120 ]; do
        _tries=$((_tries + 1))
        sleep 0.5
    done
}

# The version record windres reads back from a program.
record() {
    resources=$(x86_64-w64-mingw32-windres --input "$1" --output-format rc 2>&1) ||
        fail "windres cannot read $1: $resources"
    for line in 'FILEVERSION 1, 0, 0, 0' 'PRODUCTVERSION 1, 0, 0, 0' \
        '"ProductName", "zudezarevod"' "\"ProductVersion\", \"$version\"" \
        "\"FileVersion\", \"$version\"" '"CompanyName", "Quillmarsh Software"' \
        '"FileDescription", "zudezarevod setup"'; do
        printf '%s\n' "$resources" | grep -qF "$line" || fail "$(basename "$1")'s version record lacks $line"
    done
}

# What an earlier failed run may have left.
run reg delete "HKLM\\$key" /f >/dev/null 2>&1
run reg delete "HKCU\\$key" /f >/dev/null 2>&1
rm -rf "$prefix/drive_c/Program Files/zudezarevod"
find "$prefix/drive_c/users" -ipath '*/AppData/Local/Programs/zudezarevod' -prune -exec rm -rf {} + 2>/dev/null
shortcuts | while read -r link; do rm -rf "$link"; done

record "$installer"
echo "the installer's version record: zudezarevod setup $version by Quillmarsh Software"

# The same installer as an older version, uncompressed, from the script
# CPack made for this one, beside the files CPack staged for it; it has one
# file more, which its own uninstaller knows, and so must take away before
# this version goes where it was.
project=$build/_CPack_Packages/win64/NSIS/project.nsi
[ -f "$project" ] || fail "no $project: cpack -C Release in $build makes it"
older=$build/older/zudezarevod-0.9.0.0-win64.exe
mkdir -p "$build/older"
sed -e 's/^!define VERSION .*/!define VERSION "0.9.0.0"/' -e 's/^SetCompressor .*/SetCompress off/' \
    -e "s|^OutFile .*|OutFile \"$older\"|" \
    -e 's|^  File /r .*|&\n  File "/oname=older-only.txt" "${INST_DIR}\\LICENSE.txt"|' \
    -e 's|^Section "Uninstall"|&\n  Delete "$INSTDIR\\older-only.txt"|' "$project" >"$build/older/project.nsi"
grep -q older-only "$build/older/project.nsi" || fail "$project is not as the older installer's edits expect"
makensis -V2 "$build/older/project.nsi" >"$build/older/makensis.log" 2>&1 ||
    fail "makensis could not make the older installer: $(tail -n 20 "$build/older/makensis.log")"

run "$older" /S || fail "the silent install of 0.9.0.0 ended with status $?"
[ "$(field "$(entry HKLM)" DisplayVersion)" = 0.9.0.0 ] || fail "0.9.0.0 installed, yet the entry says: $(entry HKLM)"
folder="$prefix/drive_c/Program Files/zudezarevod"
[ -f "$folder/older-only.txt" ] || fail "0.9.0.0 installed, yet its older-only.txt is not there"
run "$installer" /S || fail "the silent install of $version over 0.9.0.0 ended with status $?"
listed=$(entry HKLM)
[ ! -e "$folder/older-only.txt" ] || fail "$version installed over 0.9.0.0, whose older-only.txt stays"
[ "$(field "$listed" DisplayVersion)" = "$version" ] || fail "$version installed over 0.9.0.0, yet the entry says: $listed"
[ "$(field "$listed" InstallLocation)" = 'C:\Program Files\zudezarevod' ] ||
    fail "$version did not go where 0.9.0.0 was: $listed"
printf '%s installed over 0.9.0.0 in place, its files gone first: %s\n' "$version" "$(field "$listed" InstallLocation)"

# An older one over a newer asks, and a silent install answers no.
run "$older" /S && fail "the silent install of 0.9.0.0 over $version went ahead"
[ "$(field "$(entry HKLM)" DisplayVersion)" = "$version" ] || fail "0.9.0.0 replaced $version: $(entry HKLM)"
echo "0.9.0.0 run silently over $version leaves $version installed"

run "$installer" /S || fail "the silent install of $version over itself ended with status $?"
listed=$(entry HKLM)
for file in zudezarevod.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll libstdc++-6.dll \
    libgcc_s_seh-1.dll libwinpthread-1.dll platforms/qwindows.dll styles/qwindowsvistastyle.dll \
    LICENSE.txt THIRD-PARTY-NOTICES.txt licenses/LGPL-3.txt licenses/GPL-3.txt Uninstall.exe; do
    [ -f "$folder/$file" ] || fail "not installed: Program Files/zudezarevod/$file"
done
[ "$(shortcuts)" = "$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/zudezarevod.lnk" ] ||
    fail "the Start menu should hold one shortcut, zudezarevod.lnk, for all users; it holds: $(shortcuts)"
for line in 'DisplayName    REG_SZ    zudezarevod' "DisplayVersion    REG_SZ    $version" \
    'Publisher    REG_SZ    Quillmarsh Software' 'DisplayIcon    REG_SZ    C:\Program Files\zudezarevod\zudezarevod.exe' \
    'UninstallString    REG_SZ    "C:\Program Files\zudezarevod\Uninstall.exe" /AllUsers' \
    'QuietUninstallString    REG_SZ    "C:\Program Files\zudezarevod\Uninstall.exe" /AllUsers /S' \
    'URLInfoAbout    REG_SZ    https://quillmarsh.example' \
    'NoModify    REG_DWORD    0x1' 'NoRepair    REG_DWORD    0x1'; do
    printf '%s\n' "$listed" | grep -qF "$line" || fail "the installed programs' entry lacks $line: $listed"
done
for absent in Contact HelpLink; do
    [ -z "$(field "$listed" "$absent")" ] || fail "the installed programs' entry has a $absent: $listed"
done
size=$(field "$listed" EstimatedSize) kilobytes=$(du -sk "$folder" | cut -f1)
[ -n "$size" ] && [ $((size)) -gt $((kilobytes * 9 / 10)) ] && [ $((size)) -lt $((kilobytes * 11 / 10)) ] ||
    fail "EstimatedSize $size KB, yet the folder holds $kilobytes KB: $listed"
[ "$(run reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' 2>/dev/null | tr -d '\r' | grep -ci zudezarevod)" -eq 1 ] ||
    fail "more than one entry for zudezarevod in the list of installed programs"
record "$folder/Uninstall.exe"
echo "$version over itself: one entry, one shortcut, the files, and the uninstaller's version record; the entry:"
printf '%s\n' "$listed" | grep -E 'Display|Publisher|EstimatedSize|NoModify|NoRepair|URLInfoAbout'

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

run 'C:\Program Files\zudezarevod\Uninstall.exe' /AllUsers /S || fail "the silent uninstall ended with status $?"
uninstalled HKLM "$folder"
[ ! -e "$folder" ] || fail "uninstalled, yet Program Files/zudezarevod holds: $(ls -R "$folder")"
[ -z "$(shortcuts)" ] || fail "uninstalled, yet the Start menu holds: $(shortcuts)"
[ -z "$(entry HKLM)" ] || fail "uninstalled, yet the installed programs' entry stays: $(entry HKLM)"
! run reg query 'HKLM\Software\Quillmarsh Software' >/dev/null 2>&1 || fail "uninstalled, yet HKLM\\Software\\Quillmarsh Software stays"
echo "uninstalled: the folder, the shortcut and the entry are gone"

# For the user alone.
run "$installer" /S /CurrentUser || fail "the silent install for the current user ended with status $?"
listed=$(entry HKCU)
location=$(field "$listed" InstallLocation)
case "$location" in
    'C:\users\'*'\AppData\Local\Programs\zudezarevod') ;;
    *) fail "installed for the current user, yet the HKCU entry says: $listed" ;;
esac
[ -z "$(entry HKLM)" ] || fail "installed for the current user, yet HKLM has an entry: $(entry HKLM)"
user_folder=$(find "$prefix/drive_c/users" -ipath '*/AppData/Local/Programs/zudezarevod' 2>/dev/null | head -n 1)
[ -f "$user_folder/zudezarevod.exe" ] || fail "installed for the current user, yet $location holds no zudezarevod.exe"
case "$(shortcuts)" in
    "$prefix/drive_c/users/"*"/Start Menu/Programs/zudezarevod.lnk") ;;
    *) fail "installed for the current user, the Start menu holds: $(shortcuts)" ;;
esac
printf 'for the current user: %s, its entry in HKCU, its shortcut in the Start menu of the user\n' "$location"
quiet=$(field "$listed" QuietUninstallString)
case "$quiet" in
    *'Uninstall.exe" /CurrentUser /S') ;;
    *) fail "the current user's QuietUninstallString is $quiet" ;;
esac
run "$location\\Uninstall.exe" /CurrentUser /S || fail "the current user's silent uninstall ended with status $?"
uninstalled HKCU "$user_folder"
[ ! -e "$user_folder" ] || fail "uninstalled, yet $location holds: $(ls -R "$user_folder")"
[ -z "$(shortcuts)" ] || fail "uninstalled, yet the Start menu holds: $(shortcuts)"
[ -z "$(entry HKCU)" ] || fail "uninstalled, yet the current user's entry stays: $(entry HKCU)"
echo "the current user's copy uninstalled: folder, shortcut and entry gone"
