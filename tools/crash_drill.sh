#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Crash drill: scans a generated folder, kills the scan at a random moment (kill -9), N
# times, and after each kill starts again as the program does and prints the library's
# integrity, a checksum of the user's columns (which no scan may change), what the start
# removed, the stray files left after it, and any ffmpeg still running for the drill.
# Then N kills during flag toggles (favourite, watched) and N during position saves, each
# checked for the last change the program reported done and for rows torn in between.
# Usage: tools/crash_drill.sh [kills=50] [build-dir=build]
set -euo pipefail
cd "$(dirname "$0")/.."
kills="${1:-50}"
build="${2:-build}"
drill="$build/tools/orvela_scan_drill"
[ -x "$drill" ] || cmake --build "$build" --target orvela_scan_drill

work="$(mktemp -d /tmp/orvela-drill-XXXXXX)"
export TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen
mkdir -p "$TMPDIR" "$work/app" "$work/videos"
mkdir -m 700 "$XDG_RUNTIME_DIR"
trap 'rm -rf "$work"' EXIT

# 24 short clips in a few folders, films and episodes.
for i in $(seq 1 24); do
  folder="$work/videos/Serie.$((i % 4))"
  mkdir -p "$folder"
  ffmpeg -v error -f lavfi -i "testsrc=duration=$((3 + i % 9)):size=320x180:rate=25" \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -y "$folder/Serie.$((i % 4)).S01E$(printf %02d "$i").mp4"
done

# One whole scan, then the user's own marks: the reference every kill must keep.
"$drill" once "$work/app" "$work/videos" >/dev/null
"$drill" mark "$work/app"
reference="$("$drill" check "$work/app" | tail -1)"
ref_user="$(sed -n 's/.*user=\([0-9a-f]*\).*/\1/p' <<<"$reference")"
echo "reference: $reference"

intact=0 clean=0 orphans_total=0
for n in $(seq 1 "$kills"); do
  "$drill" scan "$work/app" "$work/videos" >/dev/null &
  pid=$!
  sleep "$(awk -v s="$RANDOM" 'BEGIN { srand(s); printf "%.2f", 0.2 + rand() * 4 }')"
  kill -9 "$pid"; wait "$pid" 2>/dev/null || true
  sleep 0.2
  orphans="$(pgrep -f -- "$work" | wc -l || true)"
  result="$("$drill" check "$work/app" | tail -1)"
  user="$(sed -n 's/.*user=\([0-9a-f]*\).*/\1/p' <<<"$result")"
  ok=no
  if [[ "$result" == integrity=ok* && "$user" == "$ref_user" ]]; then ok=yes; intact=$((intact + 1)); fi
  if [[ "$result" == *" stray=0" && "$orphans" == 0 ]]; then clean=$((clean + 1)); fi
  orphans_total=$((orphans_total + orphans))
  echo "kill $n: $result ffmpeg_left=$orphans intact=$ok"
done
echo "drill: $intact/$kills intact, $clean/$kills without stray file or child after the next start," \
     "$orphans_total ffmpeg left running in all"

# Kills while the user's changes are being written: the last change reported done must be
# in the file, and no row may hold half of one.
kept_total=0
for kind in toggles saves; do
  kept=0
  for n in $(seq 1 "$kills"); do
    "$drill" "$kind" "$work/app" >"$work/$kind.out" 2>/dev/null &
    pid=$!
    sleep "$(awk -v s="$RANDOM" 'BEGIN { srand(s); printf "%.2f", 0.1 + rand() * 1.5 }')"
    kill -9 "$pid"; wait "$pid" 2>/dev/null || true
    # Only whole lines: the kill may cut the last one.
    last="$(grep -a -E '^(saved|toggled) ' "$work/$kind.out" | tail -1 || true)"
    if [ "$kind" = saves ]; then
      result="$("$drill" check-saves "$work/app" "${last#saved }" | tail -2 | tr '\n' ' ')" || true
    else
      result="$("$drill" check-toggles "$work/app" "$last" | tail -2 | tr '\n' ' ')" || true
    fi
    ok=no
    if [[ "$result" == integrity=ok* && "$result" == *"$kind=ok"* ]]; then ok=yes; kept=$((kept + 1)); fi
    echo "$kind kill $n: last=\"$last\" $result kept=$ok"
  done
  echo "drill: $kept/$kills kills during $kind kept every reported change, no row torn"
  kept_total=$((kept_total + kept))
done
[ "$intact" = "$kills" ] && [ "$clean" = "$kills" ] && [ "$kept_total" = "$((2 * kills))" ]
