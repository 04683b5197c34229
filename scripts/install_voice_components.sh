#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the two voice components of ORVELA Video Rozir:
#   - Vosk's C library (libvosk.so), taken from the npm package vosk@0.3.39, whose integrity
#     and library checksum are checked before the library is put beside the executable;
#   - PortAudio, Debian's libportaudio2, through apt (with pkexec or sudo when not root).
# Usage: install_voice_components.sh [destination-folder]   (default: this script's folder)
set -euo pipefail

dest="${1:-$(cd "$(dirname "$0")" && pwd)}"
vosk_package="vosk@0.3.39"
vosk_integrity="sha512-/pWD6KLLxV/0Pu/ZfovNWadFC6q01hyvzY5DTEQY5r/6QlQMg60FaY1bjK0qcWN42roNOOnRrBxtAOqk7/OGkw=="
vosk_library="package/lib/linux-x86_64/libvosk.so"
vosk_library_sha256="9f94ef218c32e271ae8ac84065ab25191af48832c06c6e624984b1c80f0b0920"

say() { echo "install_voice_components: $*" >&2; }

# The cause of a failed download, in French, from npm's own report (file $1).
npm_failure_cause() {
  if grep -Eqi 'ENOSPC|no space left' "$1"; then
    echo "disque plein"
  elif grep -Eqi 'CERT_|certificate|SELF_SIGNED|UNABLE_TO_VERIFY|unable to get local issuer' "$1"; then
    echo "certificat refusé (un proxy qui intercepte HTTPS, ou l'heure de l'ordinateur fausse)"
  elif grep -Eqi 'ENOTFOUND|EAI_AGAIN|ECONNREFUSED|ENETUNREACH|EHOSTUNREACH|ETIMEDOUT|ECONNRESET|network|proxy' "$1"; then
    echo "réseau injoignable (pas de connexion, ou un proxy bloque l'accès)"
  elif grep -Eqi 'E404|404 Not Found' "$1"; then
    echo "paquet introuvable sur le registre npm"
  else
    echo "erreur de npm"
  fi
}

as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif [ -t 0 ] && command -v sudo >/dev/null; then
    sudo "$@"
  elif [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && command -v pkexec >/dev/null; then
    pkexec "$@"
  elif command -v sudo >/dev/null; then
    sudo -n "$@"
  else
    say "root rights are needed to install $*"
    return 1
  fi
}

if ! dpkg-query -W -f='${Status}' libportaudio2 2>/dev/null | grep -q "install ok installed"; then
  say "installing libportaudio2"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq libportaudio2
fi

if [ "$(uname -m)" != "x86_64" ]; then
  say "Vosk is only fetched for x86-64 Linux here; found $(uname -m)"
  exit 1
fi
if ! command -v npm >/dev/null; then
  say "npm est absent : installe le paquet Debian npm"
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
say "fetching $vosk_package"
# npm's own report is kept: its last lines follow the cause, for whoever reads the detail.
if ! (cd "$work" && npm pack --loglevel=error "$vosk_package" >/dev/null 2>"$work/npm.log"); then
  say "échec du téléchargement de $vosk_package : $(npm_failure_cause "$work/npm.log")"
  tail -n 5 "$work/npm.log" >&2
  exit 1
fi
tarball=("$work"/vosk-*.tgz)
[ -f "${tarball[0]}" ] || { say "npm n'a produit aucune archive pour $vosk_package"; exit 1; }

got_integrity="sha512-$(openssl dgst -sha512 -binary "${tarball[0]}" | base64 -w0)"
if [ "$got_integrity" != "$vosk_integrity" ]; then
  say "somme de contrôle incorrecte pour $vosk_package (archive altérée) : $got_integrity"
  exit 1
fi
tar -xzf "${tarball[0]}" -C "$work" "$vosk_library"
got_sha256="$(sha256sum "$work/$vosk_library" | cut -d' ' -f1)"
if [ "$got_sha256" != "$vosk_library_sha256" ]; then
  say "somme de contrôle incorrecte pour libvosk.so (archive altérée) : $got_sha256"
  exit 1
fi

# Copied under a temporary name first so a running program never sees half a library.
if ! mkdir -p "$dest" || ! install -m 0755 "$work/$vosk_library" "$dest/.libvosk.so.new" 2>"$work/install.log" ||
  ! mv -f "$dest/.libvosk.so.new" "$dest/libvosk.so"; then
  rm -f "$dest/.libvosk.so.new"
  if grep -qi 'no space' "$work/install.log"; then
    say "écriture impossible dans $dest : disque plein"
  else
    say "écriture impossible dans $dest : $(cat "$work/install.log")"
  fi
  exit 1
fi
say "libvosk.so installed in $dest"
