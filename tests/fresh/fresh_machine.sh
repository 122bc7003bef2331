#!/usr/bin/env bash
# Tries the README's two commands as a newcomer would: in a fresh minimal
# Debian 12 root, run.sh alone must install what it needs, build and show the
# window; then test.sh's install step must bring everything for every preset
# the test command configures.
#
# The root is made once per machine and kept as a tarball in the cache beside
# Qt for Windows (made again when a week old); each run unpacks it anew, so
# every run starts from a machine that has nothing installed. Downloaded
# packages are kept between runs, installed packages never.
#
# Needs root and Debian's archive: without either it fails, saying which.
# usage: fresh_machine.sh CHECKOUT
set -euo pipefail
checkout=$(cd "${1:-.}" && pwd)
say() { echo "fresh-machine: $*"; }
fail() {
  echo "FAIL: fresh-machine: $*" >&2
  [ -z "${logs:-}" ] || echo "fresh-machine: the logs of each step are in $logs" >&2
  exit 1
}

[ "$(id -u)" -eq 0 ] || fail "needs root, to make a Debian root and enter it (run as root)"
for tool in mmdebstrap unshare chroot git Xvfb xdotool flock; do
  command -v "$tool" >/dev/null 2>&1 ||
    fail "$tool is missing (Debian: mmdebstrap util-linux git xvfb xdotool)"
done

cache_root=${ZUDEZAREVOD_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zudezarevod}
tarball=$cache_root/fresh-bookworm-minbase.tar
archives=$cache_root/fresh-apt-archives
mkdir -p "$cache_root" "$archives/partial"
title="Zude Zarevod - by Quillmarsh Software"
started=$SECONDS
elapsed() { echo "$((SECONDS - started)) s"; }

# The machine's own Debian sources, so the root reaches the archive the same
# way the machine does.
mirrors=()
eval "$(apt-config shell source_list Dir::Etc::sourcelist/f source_parts Dir::Etc::sourceparts/d)"
for file in "$source_list" "$source_parts"/*.list "$source_parts"/*.sources; do
  [ -f "$file" ] && grep -q -w bookworm "$file" && mirrors+=("$file")
done
[ ${#mirrors[@]} -gt 0 ] ||
  fail "no apt source of this machine names bookworm; the root needs Debian 12's archive"

(
  flock 9
  if [ -n "$(find "$tarball" -mtime -7 2>/dev/null)" ]; then
    say "using the minimal Debian 12 root made $(date -r "$tarball" +%F)"
  else
    say "making a minimal Debian 12 root (mmdebstrap --variant=minbase) from ${mirrors[*]}"
    rm -f "$tarball.partial"
    mmdebstrap --quiet --variant=minbase --format=tar --include=git,ca-certificates,sudo \
      bookworm "$tarball.partial" "${mirrors[@]}" ||
      fail "mmdebstrap could not make the root: is Debian's archive reachable?"
    mv "$tarball.partial" "$tarball"
    say "root made in $(elapsed)"
  fi
) 9>"$cache_root/fresh-root.lock"

work=$(mktemp -d "$cache_root/fresh-run.XXXXXX")
logs=$cache_root/fresh-last-run
rm -rf "$logs"
mkdir -p "$logs"
display_pid=""
cleanup() {
  [ -n "$display_pid" ] && kill "$display_pid" 2>/dev/null
  cp "$work"/*.log "$logs"/ 2>/dev/null || true
  findmnt -rn -o TARGET | grep "^$work/" | sort -r | xargs -r -n 1 umount -l 2>/dev/null || true
  # A mount that outlived its namespace is never emptied with the root.
  if findmnt -rn -o TARGET | grep -q "^$work/"; then
    echo "fresh-machine: something is still mounted under $work; left as it is" >&2
  else
    rm -rf --one-file-system "$work"
  fi
}
trap cleanup EXIT
root=$work/root
mkdir -p "$root"
tar -xf "$tarball" -C "$root"

# The checkout as it stands, uncommitted changes included, in a clone.
say "cloning the checkout into the root"
git clone -q "$checkout" "$root/root/zudezarevod"
(cd "$checkout" && git ls-files -z --cached --others --exclude-standard |
  tar --null -T - --ignore-failed-read -cf -) | tar -xf - -C "$root/root/zudezarevod"
(cd "$checkout" && git ls-files -z --deleted) |
  (cd "$root/root/zudezarevod" && xargs -0 -r rm -f --)

# One X display of the machine's, whose socket the root shares.
mkdir -p "$work/x11"
exec 8<> <(:)
Xvfb -displayfd 8 -nolisten tcp -screen 0 1280x1024x24 >"$work/xvfb.log" 2>&1 &
display_pid=$!
read -r -t 30 display <&8 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=:$display

# Mounts what a command in the root needs, each once: /proc, /dev, the X
# socket, the package cache and, read-only, whatever folder of the machine's
# $lend names.
mount_root() {
  local root=$1 archives=$2 lend=$3
  if [ -n "$lend" ] && ! mountpoint -q "$root$lend"; then
    mkdir -p "$root$lend"
    mount --bind -o ro "$lend" "$root$lend"
  fi
  mountpoint -q "$root/proc" || mount -t proc proc "$root/proc"
  mountpoint -q "$root/dev" || mount --rbind /dev "$root/dev"
  mountpoint -q "$root/sys" || mount -t sysfs sys "$root/sys"
  mkdir -p "$root/tmp/.X11-unix"
  mountpoint -q "$root/tmp/.X11-unix" || mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
  mountpoint -q "$root/var/cache/apt/archives" ||
    mount --bind "$archives" "$root/var/cache/apt/archives"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
}
enter_root() {
  local root=$1
  shift 3
  chroot "$root" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    TERM=dumb LANG=C.UTF-8 DISPLAY="$DISPLAY" "$@"
}
# The mounts live in a namespace of their own, which ends with the command.
# Where / is no mount point (this test itself run in a chroot) no namespace
# can be made private; the mounts are then made here and undone at the end.
private_mounts=""
unshare --mount --propagation private true 2>/dev/null && private_mounts=1
lend=""
in_root() {
  if [ -n "$private_mounts" ]; then
    unshare --mount --propagation private -- bash -c \
      "set -e; $(declare -f mount_root enter_root); mount_root \"\$@\"; enter_root \"\$@\"" \
      in_root "$root" "$archives" "$lend" "$@"
  else
    mount_root "$root" "$archives" "$lend"
    enter_root "$root" "$archives" "$lend" "$@"
  fi
}

say "running bash tools/run.sh in the root ($(elapsed))"
in_root bash -c 'cd /root/zudezarevod && exec bash tools/run.sh' >"$work/run.log" 2>&1 &
run_pid=$!
window=""
while [ -z "$window" ]; do
  if ! kill -0 "$run_pid" 2>/dev/null; then
    tail -n 60 "$work/run.log" >&2
    fail "run.sh ended before a window titled \"$title\" was shown"
  fi
  window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] || sleep 1
done
say "run.sh showed the window \"$title\" ($(elapsed))"
# The program is run.sh's process, exec'd.
kill "$(xdotool getwindowpid "$window")" 2>/dev/null || true
for _ in $(seq 100); do
  kill -0 "$run_pid" 2>/dev/null || break
  sleep 0.1
done
kill "$run_pid" 2>/dev/null || true
wait "$run_pid" 2>/dev/null || true

say "installing what test.sh installs, in the root ($(elapsed))"
in_root bash -c 'cd /root/zudezarevod && source tools/common.sh && ensure_test_packages' \
  >"$work/install.log" 2>&1 || {
  tail -n 60 "$work/install.log" >&2
  fail "test.sh's install step failed in the root"
}

say "the root's apt sources offer Debian's qt6-base source ($(elapsed))"
in_root bash -c 'cd /root/zudezarevod && bash tools/windows-qt.sh --check-source' \
  >"$work/qt-source.log" 2>&1 || {
  cat "$work/qt-source.log" >&2
  fail "windows-qt.sh finds no qt6-base source through the root's apt sources"
}

# Qt for Windows takes long to build; the machine's is the one the root's own
# build would make, from the same source and compilers, and is lent to it.
qt_windows=$(cd "$checkout" && bash tools/windows-qt.sh 2>/dev/null) ||
  fail "no Qt for Windows on this machine: bash tools/windows-qt.sh builds it"
lend=$qt_windows
for preset in dev fuzz asan windows; do
  say "configuring the $preset preset in the root ($(elapsed))"
  in_root bash -c 'cd /root/zudezarevod && ZUDEZAREVOD_QT_WINDOWS=$1 cmake --preset "$2"' \
    configure "$qt_windows" "$preset" >"$work/configure-$preset.log" 2>&1 || {
    tail -n 60 "$work/configure-$preset.log" >&2
    fail "the $preset preset does not configure in the root"
  }
done
say "both README commands hold on a fresh Debian 12 root; done in $(elapsed)"
