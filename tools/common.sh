# Shared by run.sh and test.sh: installs the Debian packages a step needs,
# and nothing when they are all there already.

# Everything the build and the tests use, by Debian package name.
ZUDEZAREVOD_BUILD_PACKAGES=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools libgl-dev)
ZUDEZAREVOD_TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  xvfb xauth xdotool x11-utils xclip python3-pyatspi at-spi2-core dbus
  binutils-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix cpp desktop-file-utils appstream libxml2-utils
  dpkg-dev file lintian weston qt6-wayland openbox
  unicode-data
  # Text is laid out with the fonts a desktop has, font fallback included.
  fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji
)

# The Windows build: Debian's qtbase source is cross-built with MinGW-w64 (the
# posix-thread compilers), packaged by NSIS and tested under Wine.
ZUDEZAREVOD_WINDOWS_PACKAGES=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  debian-archive-keyring dpkg-dev xz-utils libgtest-dev nsis pev
  wine wine64 fonts-wine xvfb xauth xdotool x11-utils openbox
)

# The test of a fresh machine makes a minimal Debian root and enters it.
ZUDEZAREVOD_FRESH_PACKAGES=(mmdebstrap util-linux git ca-certificates)

ensure_packages() {
  local missing=()
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  echo "Installing: ${missing[*]}"
  # An install stopped half-way leaves dpkg waiting to be finished first.
  if [ -n "$(dpkg --audit 2>/dev/null)" ]; then
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive dpkg --configure -a
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# What test.sh needs before it builds: everything of every step.
ensure_test_packages() {
  ensure_packages "${ZUDEZAREVOD_BUILD_PACKAGES[@]}" "${ZUDEZAREVOD_TEST_PACKAGES[@]}" \
    "${ZUDEZAREVOD_WINDOWS_PACKAGES[@]}" "${ZUDEZAREVOD_FRESH_PACKAGES[@]}"
}
