#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing on a Debian 12 machine and builds the program.
# Usage: scripts/setup.sh [build-dir [target...]]   (default: build, every target)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${1:-build}"
targets=("${@:2}")

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-multimedia-dev libqt6opengl6-dev libgl-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav
  ffmpeg libsqlite3-dev libsodium-dev libuchardet-dev libswscale-dev libass-dev libgstreamer1.0-dev
  fonts-noto-color-emoji
  qt6-translations-l10n qt6-gtk-platformtheme
  libarchive-dev libportaudio2 openssl
  desktop-file-utils appstream
  lintian dbus-daemon
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# npm fetches the speech library; a Node.js from another source already brings its own npm,
# and Debian's npm package conflicts with it.
command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVELA_WERROR=ON
# The program alone when it is all the caller runs (scripts/run.sh), else everything (tests,
# benchmarks, fuzz seeds, tools).
cmake --build "$build_dir" -j"$(nproc)" ${targets[@]+--target "${targets[@]}"}

# Voice control's speech library goes beside the executable (fetched once, checksums checked).
# Without it the program still runs, with voice control offered for installation.
if [ ! -f "$build_dir/src/libvosk.so" ]; then
  bash "$build_dir/src/install_voice_components.sh" "$build_dir/src" ||
    echo "setup: voice components not installed; voice control stays off" >&2
fi
