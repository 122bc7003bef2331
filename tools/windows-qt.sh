#!/usr/bin/env bash
# Builds Qt for 64-bit Windows from Debian's own qtbase source, once per
# machine, and prints the folder it is installed in.
#
# Our own patches, in tools/qt-patches (applied in the order of its series
# file, each with a header saying what it mends), go on top, as Debian's go
# on its own builds.
#
# The result lives in a cache outside the checkout, keyed by the host Qt's
# version (its moc, rcc and uic run during our cross build and must match),
# the MinGW compiler's version, the configure options below and the patches, so a later
# run, a clean clone or CI on the same machine finds it ready. A build that
# stops half-way leaves nothing a later run could mistake for a finished one.
#
# Usage: bash tools/windows-qt.sh        (progress on stderr, the path on stdout)
#        bash tools/windows-qt.sh --check-source
#                                        (only finds the source package: exits 0
#                                        when the machine's sources offer it)
set -euo pipefail
cd "$(dirname "$0")/.."

toolchain=$PWD/cmake/toolchains/mingw-w64-x86_64.cmake
cache_root=${ZUDEZAREVOD_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zudezarevod}

say() { echo "windows-qt: $*" >&2; }

host_qt=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
mingw=$(x86_64-w64-mingw32-g++-posix --version | head -n 1)

# Only what the program and its tests use. Qt's bundled zlib, pcre2, libpng
# and harfbuzz are built in, so the DLLs depend on Windows alone. Direct2D
# stays on: Qt 6.4's windows plugin needs the DirectWrite font database that
# comes with it. Debian's tarball drops wintab, so tablet events are off.
# The DLLs are most of what a Windows user downloads: the parts of them
# that nothing of ours uses (graphics view, MDI, dock widgets, the file,
# colour and font dialogs, PDF, Markdown and ODF, the MIME database) are left
# out: the zip, 10.7 MB with them, is 9.4 MB.
qt_options=(
  -DBUILD_SHARED_LIBS=ON
  -DCMAKE_BUILD_TYPE=Release
  -DQT_BUILD_EXAMPLES=OFF
  -DQT_BUILD_TESTS=OFF
  -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_gui=ON -DFEATURE_widgets=ON -DFEATURE_testlib=ON
  -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF
  -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_vulkan=OFF
  -DFEATURE_freetype=OFF -DFEATURE_jpeg=OFF -DFEATURE_icu=OFF
  -DFEATURE_tabletevent=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_png=OFF -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_style_windowsvista=ON
  -DFEATURE_graphicsview=OFF -DFEATURE_mdiarea=OFF -DFEATURE_dockwidget=OFF
  -DFEATURE_calendarwidget=OFF -DFEATURE_filedialog=OFF -DFEATURE_colordialog=OFF
  -DFEATURE_fontdialog=OFF -DFEATURE_wizard=OFF -DFEATURE_undoview=OFF
  -DFEATURE_pdf=OFF -DFEATURE_textmarkdownreader=OFF -DFEATURE_textmarkdownwriter=OFF
  -DFEATURE_textodfwriter=OFF -DFEATURE_mimetype=OFF
)

patches=$PWD/tools/qt-patches
mapfile -t series < <(grep -v '^[[:space:]]*\(#\|$\)' "$patches/series")
key=$( (printf '%s\n' "$host_qt" "$mingw" "${qt_options[@]}"
  for patch in "${series[@]}"; do echo "$patch"; cat "$patches/$patch"; done) |
  sha256sum | cut -c1-12)
upstream=${host_qt%%+*}
prefix=$cache_root/qt-$upstream-mingw-$key

# Debian's source package, found through apt with lists of our own made from
# the machine's configured sources (same mirror, keyring and options), so that
# the machine's apt set-up is left as it is. Prints nothing; "$@" is passed to
# apt-get source.
fetch_qt_source() {
  local dir=$1
  shift
  source tools/deb-src.sh
  local apt_dir=$dir/apt source_list source_parts
  rm -rf "$apt_dir"
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  eval "$(apt-config shell source_list Dir::Etc::sourcelist/f source_parts Dir::Etc::sourceparts/d)"
  deb_src_entries "$source_list" "$source_parts" "$apt_dir/parts"
  local apt_options=(
    -o "Dir::Etc::SourceList=$apt_dir/parts/sources.list"
    -o "Dir::Etc::SourceParts=$apt_dir/parts"
    -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir/cache"
    -o "Debug::NoLocking=1"
  )
  if [ "$(id -u)" -eq 0 ]; then apt_options+=(-o APT::Sandbox::User=root); fi
  # A third-party source without deb-src fails its part of the update alone;
  # what counts is whether the package can then be fetched.
  apt-get -qq "${apt_options[@]}" update >"$dir/apt.log" 2>&1 || true
  if ! (cd "$dir" && apt-get -qq "${apt_options[@]}" source "$@" "qt6-base=$host_qt") \
      >>"$dir/apt.log" 2>&1; then
    say "could not fetch the source of qt6-base=$host_qt through the deb-src entries made from $source_list and $source_parts:"
    cat "$apt_dir"/parts/sources.list "$apt_dir"/parts/*.sources 2>/dev/null | grep -v '^[[:space:]]*$' >&2 || true
    say "apt said:"
    cat "$dir/apt.log" >&2
    return 1
  fi
}

if [ "${1:-}" = "--check-source" ]; then
  check=$(mktemp -d)
  trap 'rm -rf "$check"' EXIT
  fetch_qt_source "$check" --print-uris
  say "the machine's apt sources offer qt6-base=$host_qt"
  exit 0
fi

if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache_root"
# Two runs on one machine (a session and its CI) share one build.
exec 9>"$cache_root/qt-$key.lock"
if ! flock -n 9; then
  say "another run is building Qt for Windows; waiting for it"
  flock 9
fi
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work=$cache_root/work-$key
mkdir -p "$work"

tarball=$(ls "$work"/qt6-base_"${host_qt%-*}".orig.tar.* 2>/dev/null | head -n 1 || true)
if [ -z "$tarball" ]; then
  say "fetching Debian's qt6-base $host_qt source"
  fetch_qt_source "$work" --download-only || exit 1
  tarball=$(ls "$work"/qt6-base_"${host_qt%-*}".orig.tar.* | head -n 1)
fi

src=$work/src
if [ ! -f "$src/.unpacked" ]; then
  say "unpacking $(basename "$tarball")"
  rm -rf "$src"
  mkdir -p "$src"
  tar -xf "$tarball" -C "$src" --strip-components=1
  for patch in "${series[@]}"; do
    say "applying $patch"
    patch -d "$src" -p1 --forward --quiet <"$patches/$patch" >&2 || {
      say "$patch does not apply to $(basename "$tarball")"
      exit 1
    }
  done
  touch "$src/.unpacked"
fi

build=$work/build
staging=$prefix.partial
say "configuring qtbase for x86_64-w64-mingw32 (the first build takes 30 to 60 minutes on 2 cores)"
rm -rf "$staging"
cmake -S "$src" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DQT_HOST_PATH=/usr \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/"$(dpkg-architecture -qDEB_HOST_MULTIARCH)"/cmake \
  -DCMAKE_INSTALL_PREFIX="$staging" \
  "${qt_options[@]}" >"$work/configure.log" 2>&1 || {
    tail -n 80 "$work/configure.log" >&2
    say "configuring Qt failed; the whole log is $work/configure.log"
    exit 1
  }

# Ninja's own progress, thinned out to one line in fifty steps.
say "building"
set +e
cmake --build "$build" 2>&1 | tee "$work/build.log" |
  awk '/^\[[0-9]+\/[0-9]+\]/ { gsub(/[][]/, "", $1); split($1, n, "/"); if (n[1] % 50 == 0 || n[1] == n[2]) { printf "windows-qt: step %s of %s\n", n[1], n[2]; fflush() } }' >&2
status=${PIPESTATUS[0]}
set -e
if [ "$status" -ne 0 ]; then
  grep -n -B2 -A20 -m 5 -E "error|FAILED" "$work/build.log" | head -n 120 >&2
  say "building Qt failed; the whole log is $work/build.log"
  exit 1
fi
cmake --install "$build" >"$work/install.log" 2>&1
touch "$staging/.complete"
rm -rf "$prefix"
mv "$staging" "$prefix"
# The sources and objects are not needed once Qt is installed.
rm -rf "$build" "$src"
say "Qt for Windows is in $prefix"
echo "$prefix"
