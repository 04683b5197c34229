#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the Debian package on a clean Debian 12 the way a user meets it, and takes it away
# again the way a user does:
#   1. builds the package from this checkout (unless one is given), and runs lintian on it;
#   2. `apt install ./….deb` in a fresh bookworm chroot, its dependencies from the mirror, with
#      no recommended package (so every one the program needs has to be a dependency);
#   3. what the package put on the system: the program, the menu entry, the software-centre
#      metadata, the icons, the manual page, the licence and changelog, the speech library;
#   4. the program as an ordinary user: --version, --help and an unknown option (no window, no
#      library); the menu entry's Exec line as from the menu and with a video and a folder, with
#      no display (offscreen) and under Xvfb; its data folder and its modes; a second start
#      handing its file to the running program; the voice components found without npm;
#   5. `apt purge`: nothing of the package is left, and nothing else changed.
# Prints what it finds and ends with status 0 only when everything held.
#
# Usage (as root; needs debootstrap and a Debian mirror):
#   bash tools/deb_install_check.sh                       # builds build-release and its package
#   bash tools/deb_install_check.sh PACKAGE.deb [base-chroot]
# The build folder is build-release beside this checkout's sources (ORVELA_CHECK_BUILD_DIR sets
# another). The base chroot (a debootstrap of bookworm, made there on first use and reused
# later; default /var/tmp/orvela-chroot/base) is never changed: each run works on a copy of it.
# DEBIAN_MIRROR names another mirror.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
deb="${1:-}"
base="${2:-/var/tmp/orvela-chroot/base}"
mirror="${DEBIAN_MIRROR:-http://deb.debian.org/debian}"
seconds=15 # each launch runs this long, then it is stopped: a program still running has started
package=orvela-video-rozir
# The speech library the package ships, as the set-up checks it when it fetches it.
vosk_sha256="$(sed -n 's/^vosk_library_sha256="\(.*\)"$/\1/p' "$repo/scripts/install_voice_components.sh")"

say() { printf '[deb-check] %s\n' "$*"; }
fail() {
  printf '[deb-check] FAILED: %s\n' "$*" >&2
  exit 1
}

[ "$(id -u)" -eq 0 ] || fail "run as root (debootstrap, chroot and mounts need it)"
command -v debootstrap >/dev/null || fail "debootstrap is missing (apt-get install debootstrap)"

if [ -z "$deb" ]; then
  build="${ORVELA_CHECK_BUILD_DIR:-$repo/build-release}"
  say "building the package in $build"
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  mkdir -p "$build"
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
    "${launcher[@]}" >"$build/deb-check-configure.log" 2>&1 || fail "cmake configure, see $build/deb-check-configure.log"
  cmake --build "$build" --target orvela_video_rozir >"$build/deb-check-build.log" 2>&1 ||
    fail "build, see $build/deb-check-build.log"
  # The speech library the package ships; the set-up fetches it the same way (checksums checked).
  if [ ! -f "$build/src/libvosk.so" ]; then
    bash "$repo/scripts/install_voice_components.sh" "$build/src" || fail "fetching the speech library"
  fi
  rm -f "$build"/*.deb
  (cd "$build" && cpack -G DEB >"$build/deb-check-cpack.log" 2>&1) || fail "cpack, see $build/deb-check-cpack.log"
  deb="$(ls "$build"/${package}_*.deb)"
fi
[ -f "$deb" ] || fail "no package at $deb"
deb="$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")"
say "package: $deb ($(du -h "$deb" | cut -f1))"
# As Debian's archive would judge it: no error and no warning (information lines let through).
if command -v lintian >/dev/null; then
  lintian_log="$(mktemp)"
  lintian --fail-on error,warning "$deb" >"$lintian_log" 2>&1 || {
    cat "$lintian_log"
    fail "lintian refused the package"
  }
  if grep -E '^[EW]: ' "$lintian_log"; then fail "lintian reports errors or warnings"; fi
  rm -f "$lintian_log"
  say "lintian: no error, no warning"
else
  say "lintian is not installed here: its check is left out (apt-get install lintian)"
fi

if [ ! -x "$base/usr/bin/apt-get" ]; then
  say "debootstrap bookworm into $base (once)"
  mkdir -p "$base"
  debootstrap --variant=minbase bookworm "$base" "$mirror" >"$base.log" 2>&1 ||
    fail "debootstrap failed, see $base.log"
fi

root="$(mktemp -d /var/tmp/orvela-deb-check-XXXXXX)"
mounted=()
started=() # the PIDs this script started in the chroot, ended on the way out
cleanup() {
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${started[@]}"; do wait "$pid" 2>/dev/null || true; done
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
# Every path of the system but the user's home, the package manager's own books, caches, logs
# and the mounts: what installing and purging may change.
snapshot() {
  in_root find / -xdev \( -path /proc -o -path /dev -o -path /sys -o -path /run -o -path /tmp \
    -o -path /home -o -path /root -o -path /var/lib/apt -o -path /var/lib/dpkg -o -path /var/cache \
    -o -path /var/log \) -prune -o -print | LC_ALL=C sort >"$1"
}

say "apt-get update"
in_root apt-get update -qq || fail "apt-get update"
cp "$deb" "$root/tmp/"
package_file="/tmp/$(basename "$deb")"
say "apt-get install $package_file"
in_root apt-get install -y --no-install-recommends "$package_file" >"$root/tmp/apt.log" 2>&1 || {
  tail -30 "$root/tmp/apt.log"
  fail "apt install of the package"
}
grep -E "^(Setting up|Unpacking) orvela" "$root/tmp/apt.log" || true
say "$(grep -cE '^Setting up ' "$root/tmp/apt.log") packages set up (recommends left out)"
in_root dpkg-query -W -f='installed: ${Package} ${Version} ${Status}\n' "$package"
in_root dpkg-query -W -f='${Status}' "$package" | grep -q "install ok installed" || fail "the package is not installed"
in_root dpkg-query -L "$package" | LC_ALL=C sort >"$root/tmp/package.list"
[ -z "$(in_root sh -c 'command -v npm || true')" ] || fail "npm came with the package"

# What the package put on the system.
have() { [ -e "$root$1" ] || fail "missing: $1"; }
program="$(in_root sh -c "command -v $package")" || fail "$package is not on the PATH"
say "program: $program"
entry="$(in_root sh -c 'ls /usr/share/applications/*.desktop' | grep -i orvela)" ||
  fail "no menu entry in /usr/share/applications"
say "menu entry: $entry"
exec_line="$(sed -n 's/^Exec=//p' "$root$entry" | head -n1)"
say "  Exec line: $exec_line"
[ -n "$exec_line" ] || fail "the menu entry has no Exec line"
wm_class="$(sed -n 's/^StartupWMClass=//p' "$root$entry" | head -n1)"
[ -n "$wm_class" ] || fail "the menu entry has no StartupWMClass"
say "  StartupWMClass: $wm_class"
grep -q '^Name=' "$root$entry" || fail "the menu entry has no untranslated Name"
grep -q '^Name\[fr\]=' "$root$entry" || fail "the menu entry has no Name[fr]"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root$entry" || fail "desktop-file-validate refused $entry"
  say "  desktop-file-validate: accepted"
fi
metainfo="$(find "$root/usr/share/metainfo" -iname '*orvela*.metainfo.xml' 2>/dev/null | head -n1)"
[ -n "$metainfo" ] || fail "no software-centre metadata in /usr/share/metainfo"
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" || fail "the metadata names no GPL-3.0-or-later licence"
say "metadata: ${metainfo#"$root"} (project_license GPL-3.0-or-later)"
icon="$(sed -n 's/^Icon=//p' "$root$entry" | head -n1)"
ls "$root/usr/share/icons/hicolor/"*/apps/"$icon".* >/dev/null 2>&1 || fail "no icon named $icon in hicolor"
have "/usr/share/icons/hicolor/scalable/apps/$icon.svg"
say "icon $icon: $(cd "$root/usr/share/icons/hicolor" && ls -d */apps/"$icon".* | cut -d/ -f1 | tr '\n' ' ')"
man_page="/usr/share/man/man1/$package.1.gz"
have "$man_page"
gzip -t "$root$man_page" || fail "the manual page is not a valid gzip file"
zcat "$root$man_page" | grep -q "^\.SH NAME" || fail "the manual page has no NAME section"
say "manual page: $man_page ($(zcat "$root$man_page" | sed -n '/^\.SH NAME/{n;p;}'))"
doc="/usr/share/doc/$package"
have "$doc/copyright"
have "$doc/changelog.gz"
grep -Eq "^License: GPL-3.0(\+|-or-later)$" "$root$doc/copyright" || fail "the copyright file names no GPL-3.0-or-later licence"
say "licence: $doc/copyright (GPL-3.0-or-later), $doc/changelog.gz"
vosk="/usr/libexec/$package/libvosk.so"
have "$vosk"
got_sha256="$(sha256sum "$root$vosk" | cut -d' ' -f1)"
[ "$got_sha256" = "$vosk_sha256" ] || fail "the shipped libvosk.so is not the pinned one ($got_sha256)"
missing_libs="$(in_root ldd "$vosk" | grep 'not found' || true)"
[ -z "$missing_libs" ] || fail "libvosk.so lacks libraries on the installed system: $missing_libs"
say "speech library: $vosk (sha256 pinned, every library it needs present)"

# An ordinary user, with clips and a folder of its own to give the program.
in_root useradd --create-home --shell /bin/sh viewer
in_root su viewer -c 'mkdir -p ~/Vidéos/dossier && ffmpeg -v error -f lavfi -i testsrc=duration=5:size=320x240:rate=25 \
  -f lavfi -i sine=duration=5 -shortest -c:v libx264 -pix_fmt yuv420p -c:a aac ~/Vidéos/clip.mp4 && \
  cp ~/Vidéos/clip.mp4 ~/Vidéos/dossier/autre.mp4 && cp ~/Vidéos/clip.mp4 ~/Vidéos/troisieme.mp4' ||
  fail "making a test clip with the installed ffmpeg"
data="$root/home/viewer/.local/share/$package"

# A command as the user, with the program's debug lines on: "${as_viewer[@]}" COMMAND...
as_viewer=(chroot --userspec=viewer:viewer "$root" /usr/bin/env -i HOME=/home/viewer USER=viewer
  PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen
  QT_LOGGING_RULES="orvela.*.debug=true")

say "$package --version, --help, -h, -v and an unknown option, as the user"
for option in --version -v --help -h; do
  "${as_viewer[@]}" "$package" "$option" >"$root/tmp/option.log" 2>&1 || fail "$option ended with status $?"
  case "$option" in
  --version | -v) grep -q "^$package [0-9]" "$root/tmp/option.log" || fail "$option printed no version" ;;
  *) grep -q "^Utilisation : " "$root/tmp/option.log" || fail "$option printed no usage" ;;
  esac
done
sed 's/^/    | /' "$root/tmp/option.log"
"${as_viewer[@]}" "$package" --version | head -n1 | sed 's/^/    | /'
set +e
"${as_viewer[@]}" "$package" --no-such-option >"$root/tmp/option.log" 2>&1
rc=$?
set -e
[ "$rc" -eq 2 ] || fail "an unknown option ended with status $rc, not 2"
grep -q "option inconnue" "$root/tmp/option.log" || fail "an unknown option was not refused in French"
say "unknown option refused (status 2): $(head -n1 "$root/tmp/option.log")"
[ ! -e "$data" ] || fail "the options made a data folder"
say "no data folder made by the options"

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
  [ "$platform" = "xcb" ] && display_env=(QT_QPA_PLATFORM=xcb DISPLAY=:77)
  set +e
  "${as_viewer[@]}" "${display_env[@]}" /usr/bin/timeout "$seconds" "${words[@]}" >"$root/tmp/run.log" 2>&1
  local rc=$?
  set -e
  if [ "$rc" -ne 124 ]; then
    cat "$root/tmp/run.log"
    fail "the program ended by itself (status $rc) instead of running until stopped"
  fi
  say "running after ${seconds} s, stopped; its output:"
  sed 's/^/    | /' "$root/tmp/run.log"
}

say "launch as from the menu (no file), offscreen"
launch offscreen
[ -s "$data/orvela_video_qt.sqlite3" ] || fail "no library in ~/.local/share/$package"
for folder in video_previews video_hover_previews; do
  [ -d "$data/$folder" ] || fail "no $folder in ~/.local/share/$package"
done
owner="$(stat -c %u "$data/orvela_video_qt.sqlite3")"
[ "$owner" = "$(in_root id -u viewer)" ] || fail "the library belongs to user id $owner, not to viewer"
say "data folder (owned by viewer):"
(cd "$root/home/viewer" && find ".local/share/$package" -maxdepth 1 -printf '    ~/%p %m\n' | sort)
# The library holds the protected space's record and titles: every folder its owner's alone,
# and the library, its side files and its copies too (the lock file holds a process id only).
while read -r folder; do
  [ "$(stat -c %a "$folder")" = 700 ] || fail "${folder#"$root"} is $(stat -c %a "$folder"), not 700"
done < <(find "$data" -type d)
while read -r file; do
  [ "$(stat -c %a "$file")" = 600 ] || fail "${file#"$root"} is $(stat -c %a "$file"), not 600"
done < <(find "$data" -type f \( -name '*.sqlite3' -o -name '*.sqlite3-wal' -o -name '*.sqlite3-shm' \))
say "modes: every folder 700; the library, its side files and its copies 600"
grep -q "voice components available: $vosk" "$root/tmp/run.log" ||
  fail "the program did not find the voice components it ships (see its output above)"
say "voice components found by the program: $vosk and PortAudio, with no npm on the system"
stray="$(find "$root/usr" -newer "$root/tmp/apt.log" \( -name 'video_previews' -o -name '*.sqlite3' \) | head -n1)"
[ -z "$stray" ] || fail "data written beside the program: $stray"

say "launch with a video and a folder (%F), offscreen"
launch offscreen /home/viewer/Vidéos/clip.mp4 /home/viewer/Vidéos/dossier
posters="$(find "$data/video_previews" -type f | wc -l)"
say "posters made from the given files: $posters"
[ "$posters" -ge 2 ] || fail "the video and the folder given on the command line were not catalogued"

say "a second start hands its video to the running program"
"${as_viewer[@]}" /usr/bin/timeout 120 "$package" >"$root/tmp/first.log" 2>&1 &
first=$!
started+=("$first")
for _ in $(seq 300); do
  grep -q "listening for later starts" "$root/tmp/first.log" && break
  kill -0 "$first" 2>/dev/null || break
  sleep 0.1
done
grep -q "listening for later starts" "$root/tmp/first.log" || {
  cat "$root/tmp/first.log"
  fail "the first program never listened for later starts"
}
set +e
"${as_viewer[@]}" /usr/bin/timeout 30 "$package" /home/viewer/Vidéos/troisieme.mp4 >"$root/tmp/second.log" 2>&1
rc=$?
set -e
sed 's/^/    second | /' "$root/tmp/second.log"
[ "$rc" -eq 0 ] || fail "the second start ended with status $rc, not 0 after handing over"
grep -q "handed 1 path(s) to the running program" "$root/tmp/second.log" || fail "the second start did not hand its file over"
for _ in $(seq 300); do
  [ "$(find "$data/video_previews" -type f | wc -l)" -gt "$posters" ] && break
  sleep 0.1
done
grep "a later start handed over" "$root/tmp/first.log" | sed 's/^/    first | /'
[ "$(find "$data/video_previews" -type f | wc -l)" -gt "$posters" ] ||
  fail "the running program did not catalogue the video handed over"
say "the running program catalogued it; the second start ended at once with status 0"
kill "$first" 2>/dev/null || true
wait "$first" 2>/dev/null || true
started=()

say "under Xvfb, as from the menu"
in_root apt-get install -y -qq --no-install-recommends xvfb xauth >/dev/null 2>&1 || fail "installing xvfb"
chroot --userspec=viewer:viewer "$root" /usr/bin/env -i HOME=/home/viewer PATH=/usr/bin:/bin \
  Xvfb :77 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
started+=("$xvfb_pid")
for _ in $(seq 100); do
  [ -S "$root/tmp/.X11-unix/X77" ] && break
  sleep 0.1
done
[ -S "$root/tmp/.X11-unix/X77" ] || fail "Xvfb did not start"
launch xcb
kill "$xvfb_pid" 2>/dev/null || true
wait "$xvfb_pid" 2>/dev/null || true
started=()

say "apt-get purge $package"
snapshot "$root/tmp/installed.list"
in_root apt-get purge -y "$package" >"$root/tmp/purge.log" 2>&1 || {
  tail -30 "$root/tmp/purge.log"
  fail "apt purge of the package"
}
if in_root dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q installed; then
  fail "dpkg still knows the package: $(in_root dpkg-query -W -f='${Status}' "$package")"
fi
snapshot "$root/tmp/purged.list"
added="$(LC_ALL=C comm -13 "$root/tmp/installed.list" "$root/tmp/purged.list")"
[ -z "$added" ] || fail "paths that the purge added: $added"
removed="$(LC_ALL=C comm -23 "$root/tmp/installed.list" "$root/tmp/purged.list")"
# The icon theme's cache is the system's index of the installed icons, rebuilt by a trigger:
# with the package's icons gone it may go too.
foreign="$(LC_ALL=C comm -23 <(printf '%s\n' "$removed" | sed '/^$/d') "$root/tmp/package.list" |
  grep -v '^/usr/share/icons/[^/]*/icon-theme\.cache$' || true)"
[ -z "$foreign" ] || fail "the purge took away paths that were not the package's: $foreign"
left="$(grep -i orvela "$root/tmp/purged.list" || true)"
[ -z "$left" ] || fail "left after the purge: $left"
while read -r path; do
  if [ -e "$root$path" ] && [ ! -d "$root$path" ]; then fail "left after the purge: $path"; fi
done <"$root/tmp/package.list"
say "purged: $(printf '%s\n' "$removed" | sed '/^$/d' | wc -l) paths gone, all of them the package's; nothing named orvela left outside the homes"
say "$(in_root apt-get -s autoremove | grep -c '^Remv ') dependencies now unused, for apt autoremove"
if [ -d "$data" ]; then say "the user's library stays in ~/.local/share/$package (a purge never touches a home)"; fi

say "took ${SECONDS} s"
say "OK: built, lintian clean, installed with apt (dependencies from the mirror, no recommends), program, menu entry, metadata, icons, manual page, licence and speech library in place; --version/--help print and exit; the Exec line starts the program as an ordinary user with private data in ~/.local/share/$package; a second start hands over its file; apt purge leaves nothing"
