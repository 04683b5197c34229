#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Hostile folder check: builds a folder of 44 entries meant to trip a scan up and scans it
# once as the program does, then prints what became of each.
#   38 files named like videos, all copies of one 6 s clip (some carrying tags that claim
#   another length): names with quotes, $(…), back quotes, leading dashes, %d, line breaks,
#   control and escape characters, "file:", "concat:", "pipe:", right-to-left marks, a link
#   to one of them, 4 names that are not UTF-8, and one path longer than 4,096 bytes;
#   6 traps: a FIFO, a link to /dev/zero, a loop of two links, a link back to the folder and
#   a folder named like a video.
# Expected: 33 rows, each 6 s long; 5 reported as ignored (the 4 names and the long path);
# the traps skipped without waiting; nothing created by a name.
# Usage: tools/hostile_folder.sh [build-dir=build]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
[ -x "$build/tools/orvela_scan_drill" ] || cmake --build "$build" --target orvela_scan_drill
drill="$(realpath "$build/tools/orvela_scan_drill")"

work="$(mktemp -d /tmp/orvela-hostile-XXXXXX)"
export TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
mkdir -p "$TMPDIR" "$work/app" "$work/v"
mkdir -m 700 "$XDG_RUNTIME_DIR"
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
v="$work/v"

plain="$work/plain.mp4"
tagged="$work/tagged.mkv"
ffmpeg -v error -f lavfi -i "testsrc=duration=6:size=160x90:rate=25" -c:v libx264 -preset ultrafast \
  -pix_fmt yuv420p -y "$plain"
ffmpeg -v error -i "$plain" -c copy -metadata "Duration=99:00:00.00" \
  -metadata $'title=x\n  Duration: 98:00:00.00\nInput #0, y' -y "$tagged"

names=(
  "plain.mp4"
  "it's \"quoted\".mkv"
  "name with 'single' quotes.mp4"
  '$(touch PWNED).mp4'
  '`touch PWNED2`.mp4'
  "-leading-dash.mp4"
  "--help.mkv"
  "-i.mp4"
  "%d %s %n %x percent.mp4"
  $'line\nbreak.mp4'
  $'faux\n  Duration: 99:00:00.00 \xef\xbf\xbd.mkv'
  $'carriage\rreturn.mp4'
  $'tab\there.mp4'
  $'control\x01char.mp4'
  $'escape \x1b[31mred.mp4'
  "file:colon.mp4"
  "concat:a.mp4|b.mp4"
  "pipe:0.mp4"
  "; rm -rf x ;.mp4"
  'back\slash.mp4'
  "* ? [glob].mp4"
  "  spaces  .mp4"
  ".hidden.mp4"
  "Série émoji 🎬.S01E02.mkv"
  "日本語の映画 (2019).mp4"
  $'RTL \u202egnp.mp4'
  "$(printf 'L%.0s' $(seq 1 245)).mp4"
  "UPPER.MP4"
  "Serie.S01E01 [tag] {x}.mkv"
  "tagged.mkv"
  "nested/a/b/c/d/deep.mp4"
  '$HOME and ${PATH}.mp4'
)
for name in "${names[@]}"; do
  mkdir -p "$(dirname "$v/$name")"
  if [[ "$name" == *.mkv ]]; then cp "$tagged" "$v/$name"; else cp "$plain" "$v/$name"; fi
done
ln -s plain.mp4 "$v/link to plain.mp4"
# Four names that are not UTF-8.
for name in $'caf\xe9.mp4' $'\xff\xfe.mkv' $'latin1 \xe0 \xe7a.mp4' $'broken \xc3(.mp4'; do
  cp "$plain" "$v/$name"
done
# A path longer than 4,096 bytes: 21 folders of 200 bytes.
(cd "$v" && for i in $(seq 1 21); do d="$(printf "%03d" "$i")$(printf 'd%.0s' $(seq 1 197))"; mkdir "$d"; cd "$d"; done; cp "$plain" long.mp4)
# The traps.
mkfifo "$v/fifo.mp4"
ln -s /dev/zero "$v/zero.mkv"
ln -s loop-b.mp4 "$v/loop-a.mp4"
ln -s loop-a.mp4 "$v/loop-b.mp4"
ln -s . "$v/back.mkv"
mkdir "$v/folder.mp4"

entries="$(find "$v" -mindepth 1 \( -type f -o -type l -o -type p \) -print0 | tr -cd '\0' | wc -c)"
entries=$((entries + 1)) # the folder named like a video
echo "entries: $entries (the long path's folders not counted)"

start=$(date +%s.%N)
scan="$(cd "$work" && timeout 300 "$drill" once "$work/app" "$v" 2>"$work/stderr" | tail -1)"
end=$(date +%s.%N)
echo "$scan in $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }') s"
echo "reported on the console:"
grep -a "ignoré" "$work/stderr" | cut -c1-150 | sed 's/^/  /'
"$drill" list "$work/app" >"$work/rows"
rows="$(wc -l <"$work/rows")"
wrong="$(awk -F'\t' '$1 < 5.9 || $1 > 6.1' "$work/rows")"
echo "rows: $rows, with a length other than 6 s: $(grep -c . <<<"$wrong" || true)"
cut -c1-100 "$work/rows" | sed 's/^/  /'
[ -z "$wrong" ] || sed 's/^/  wrong: /' <<<"$wrong"
created="$(find "$work" -name 'PWNED*' | wc -l)"
echo "files created by a name: $created"
ok=yes
[[ "$scan" == "scan: 33 added, 0 updated, 5 ignored" && "$rows" == 33 && -z "$wrong" && "$created" == 0 ]] || ok=no
echo "hostile folder: $([ $ok = yes ] && echo as expected || echo NOT as expected)"
[ $ok = yes ]
