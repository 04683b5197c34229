#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the Debian package on a clean Debian 12 the way a user meets it: `apt install ./….deb`
# in a fresh bookworm chroot, then the menu entry's Exec line run as an ordinary user, once as
# from the menu and once with a video and a folder given to it, with no display (offscreen) and
# then under Xvfb. Prints what it finds and ends with status 0 only when everything held.
#
# Usage (as root; needs debootstrap and a Debian mirror):
#   bash tools/deb_install_check.sh build/orvela-video-rozir_1.0_amd64.deb [base-chroot]
# The base chroot (a debootstrap of bookworm, made there on first use and reused later; default
# /var/tmp/orvela-chroot/base) is never changed: each run works on a copy of it.
set -euo pipefail

deb="${1:?usage: deb_install_check.sh PACKAGE.deb [base-chroot]}"
base="${2:-/var/tmp/orvela-chroot/base}"
mirror="${DEBIAN_MIRROR:-http://deb.debian.org/debian}"
seconds=15 # each launch runs this long, then it is stopped: a program still running has started

say() { printf '[deb-check] %s\n' "$*"; }
fail() {
  printf '[deb-check] FAILED: %s\n' "$*" >&2
  exit 1
}

[ "$(id -u)" -eq 0 ] || fail "run as root (debootstrap, chroot and mounts need it)"
[ -f "$deb" ] || fail "no package at $deb"
deb="$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")"
command -v debootstrap >/dev/null || fail "debootstrap is missing (apt-get install debootstrap)"

if [ ! -x "$base/usr/bin/apt-get" ]; then
  say "debootstrap bookworm into $base (once)"
  mkdir -p "$base"
  debootstrap --variant=minbase bookworm "$base" "$mirror" >"$base.log" 2>&1 ||
    fail "debootstrap failed, see $base.log"
fi

root="$(mktemp -d /var/tmp/orvela-deb-check-XXXXXX)"
mounted=()
cleanup() {
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT
say "fresh copy of the base system in $root"
cp -a "$base/." "$root/"
for fs in proc dev dev/pts; do
  case "$fs" in
  proc) mount -t proc proc "$root/proc" ;;
  dev) mount --bind /dev "$root/dev" ;;
  dev/pts) mount --bind /dev/pts "$root/dev/pts" ;;
  esac
  mounted+=("$root/$fs")
done
cp /etc/resolv.conf "$root/etc/resolv.conf"
cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb http://security.debian.org/debian-security bookworm-security main
EOF
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }

say "apt-get update"
in_root apt-get update -qq || fail "apt-get update"
cp "$deb" "$root/tmp/"
package="/tmp/$(basename "$deb")"
say "apt-get install $package"
in_root apt-get install -y --no-install-recommends "$package" >"$root/tmp/apt.log" 2>&1 || {
  tail -30 "$root/tmp/apt.log"
  fail "apt install of the package"
}
grep -E "^(Setting up|Unpacking) orvela" "$root/tmp/apt.log" || true
say "$(grep -cE '^Setting up ' "$root/tmp/apt.log") packages set up (recommends left out)"
in_root dpkg-query -W -f='installed: ${Package} ${Version} ${Status}\n' orvela-video-rozir

entry="$(in_root sh -c 'ls /usr/share/applications/*.desktop' | grep -i orvela)" ||
  fail "no menu entry in /usr/share/applications"
say "menu entry: $entry"
exec_line="$(sed -n 's/^Exec=//p' "$root$entry" | head -n1)"
say "Exec line: $exec_line"
[ -n "$exec_line" ] || fail "the menu entry has no Exec line"
icon="$(sed -n 's/^Icon=//p' "$root$entry" | head -n1)"
ls "$root/usr/share/icons/hicolor/"*/apps/"$icon".* >/dev/null 2>&1 || fail "no icon named $icon in hicolor"
say "icon $icon: $(cd "$root/usr/share/icons/hicolor" && ls -d */apps/"$icon".* | cut -d/ -f1 | tr '\n' ' ')"

# An ordinary user, with a clip and a folder of its own to give the program.
in_root useradd --create-home --shell /bin/sh viewer
in_root su viewer -c 'mkdir -p ~/Vidéos/dossier && ffmpeg -v error -f lavfi -i testsrc=duration=5:size=320x240:rate=25 \
  -f lavfi -i sine=duration=5 -shortest -c:v libx264 -pix_fmt yuv420p -c:a aac ~/Vidéos/clip.mp4 && \
  cp ~/Vidéos/clip.mp4 ~/Vidéos/dossier/autre.mp4' || fail "making a test clip with the installed ffmpeg"

# Runs the Exec line as the user, its %F replaced by the given paths, for $seconds seconds.
launch() {
  local platform="$1"
  shift
  local -a words=() parts=()
  local word
  read -r -a parts <<<"$exec_line"
  for word in "${parts[@]}"; do
    if [ "$word" = "%F" ]; then
      words+=("$@")
    else
      words+=("$word")
    fi
  done
  local display_env=()
  [ "$platform" = "xcb" ] && display_env=(DISPLAY=:77)
  set +e
  chroot --userspec=viewer:viewer "$root" /usr/bin/env -i HOME=/home/viewer USER=viewer \
    PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 QT_QPA_PLATFORM="$platform" "${display_env[@]}" \
    /usr/bin/timeout "$seconds" "${words[@]}" >"$root/tmp/run.log" 2>&1
  local rc=$?
  set -e
  if [ "$rc" -ne 124 ]; then
    cat "$root/tmp/run.log"
    fail "the program ended by itself (status $rc) instead of running until stopped"
  fi
  say "running after ${seconds} s, stopped; its output:"
  sed 's/^/    | /' "$root/tmp/run.log"
}

data="$root/home/viewer/.local/share/orvela-video-rozir"
say "launch as from the menu (no file), offscreen"
launch offscreen
[ -s "$data/orvela_video_qt.sqlite3" ] || fail "no library in ~/.local/share/orvela-video-rozir"
for folder in video_previews video_hover_previews; do
  [ -d "$data/$folder" ] || fail "no $folder in ~/.local/share/orvela-video-rozir"
done
owner="$(stat -c %u "$data/orvela_video_qt.sqlite3")"
[ "$owner" = "$(in_root id -u viewer)" ] || fail "the library belongs to user id $owner, not to viewer"
say "data folder (owned by viewer):"
(cd "$root/home/viewer" && find .local/share/orvela-video-rozir -maxdepth 1 | sort | sed 's/^/    ~\//')
stray="$(find "$root/usr" -newer "$root/tmp/apt.log" \( -name 'video_previews' -o -name '*.sqlite3' \) | head -n1)"
[ -z "$stray" ] || fail "data written beside the program: $stray"

say "launch with a video and a folder (%F), offscreen"
launch offscreen /home/viewer/Vidéos/clip.mp4 /home/viewer/Vidéos/dossier
posters="$(find "$data/video_previews" -type f | wc -l)"
say "posters made from the given files: $posters"
[ "$posters" -ge 2 ] || fail "the video and the folder given on the command line were not catalogued"

say "under Xvfb, as from the menu"
in_root apt-get install -y -qq --no-install-recommends xvfb xauth >/dev/null 2>&1 || fail "installing xvfb"
chroot --userspec=viewer:viewer "$root" /usr/bin/env -i HOME=/home/viewer PATH=/usr/bin:/bin \
  Xvfb :77 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -S "$root/tmp/.X11-unix/X77" ] && break
  sleep 0.1
done
[ -S "$root/tmp/.X11-unix/X77" ] || fail "Xvfb did not start"
launch xcb
kill "$xvfb_pid" 2>/dev/null || true
wait "$xvfb_pid" 2>/dev/null || true

say "OK: installed with apt, menu entry and icon present, the Exec line starts the program as an ordinary user with its data in ~/.local/share/orvela-video-rozir"
