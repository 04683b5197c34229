#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Quit drill: the real program under an X server of its own (Xvfb, openbox), on a library of
# four generated 720p films, quit N times as a user quits it while a player and the home
# view's preview both play. Each run starts the program with a film to play, takes the player
# out of full screen (Escape) so that the preview plays beside it, then closes one window
# with its keys and, a while later, the other: the player then the main window, or the main
# window then the player, in turn. Prints, per run, the time from the last close key to the
# end of the process, the longest close before it, and any child left; then the worst.
# Needs Xvfb, openbox, xdotool and ffmpeg.
# Usage: tools/quit_drill.sh [runs=15] [display=:93] [build-dir=build]
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-15}"
display="${2:-:93}"
build="${3:-build}"
program="$build/src/orvela_video_rozir"
[ -x "$program" ] || cmake --build "$build" --target orvela_video_rozir

work="$(mktemp -d /tmp/orvela-quit-XXXXXX)"
export DISPLAY="$display" XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp"
export QT_LOGGING_RULES="orvela.*.debug=true" QT_MESSAGE_PATTERN="%{time process} %{category} %{message}"
mkdir -p "$TMPDIR" "$work/app" "$work/videos"
mkdir -m 700 "$XDG_RUNTIME_DIR"
servers=()
cleanup() {
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -n "${KEEP_DRILL:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1366x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
servers+=($!)
sleep 1
openbox >"$work/openbox.log" 2>&1 &
servers+=($!)
sleep 1

# A library beside a copy of the program is the one it opens.
cp "$program" "$work/app/"
for i in 1 2 3 4; do
  ffmpeg -v error -f lavfi -i "testsrc2=size=1280x720:rate=25" -f lavfi -i "sine=frequency=$((330 + 110 * i))" \
    -t $((100 + i)) -c:v libx264 -preset veryfast -crf 32 -pix_fmt yuv420p -c:a aac -shortest \
    -y "$work/videos/Film $i ($((1990 + i))).mp4"
done

now_ms() { echo $(($(date +%s%N) / 1000000)); }
# Waits until the log holds the text (or 30 s).
wait_for() {
  local log="$1" text="$2" limit=$(($(now_ms) + 30000))
  until grep -aq -- "$text" "$log"; do
    [ "$(now_ms)" -lt "$limit" ] || return 1
    sleep 0.05
  done
}
window_of() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
# Brings the window forward, then presses its close keys; prints when the keys went.
close_window() {
  local window="$1" keys="$2" t0
  xdotool windowactivate --sync "$window"
  t0=$(now_ms)
  xdotool key --clearmodifiers "$keys"
  echo "$t0"
}

# The first start catalogues the films; its closing message is answered and the window closed.
log="$work/scan.log"
"$work/app/orvela_video_rozir" "$work/videos" >"$log" 2>&1 &
pid=$!
wait_for "$log" "scan ended"
sleep 2
xdotool key Return
sleep 1
close_window "$(window_of 'ORVELA • Video Rozir')" alt+F4 >/dev/null
wait "$pid" || true

worst=0
over=0
for n in $(seq 1 "$runs"); do
  log="$work/run-$n.log"
  "$work/app/orvela_video_rozir" "$work/videos/Film $((n % 4 + 1)) ($((1990 + n % 4 + 1))).mp4" >"$log" 2>&1 &
  pid=$!
  wait_for "$log" "player source:"
  sleep 3
  player="$(window_of "Film $((n % 4 + 1))")"
  browser="$(window_of 'ORVELA • Video Rozir')"
  # Out of full screen: the preview plays again beside the player.
  xdotool windowactivate --sync "$player" key Escape
  sleep 3
  if [ $((n % 2)) -eq 1 ]; then
    first="$browser" first_keys=alt+F4 last="$player" last_keys=ctrl+w order="main window, then player"
  else
    first="$player" first_keys=ctrl+w last="$browser" last_keys=alt+F4 order="player, then main window"
  fi
  close_window "$first" "$first_keys" >/dev/null
  sleep 1.5
  t0="$(close_window "$last" "$last_keys")"
  wait "$pid" || true
  quit_ms=$(($(now_ms) - t0))
  left="$(pgrep -f -- "$work/videos" | wc -l || true)"
  [ "$quit_ms" -gt "$worst" ] && worst=$quit_ms
  [ "$quit_ms" -gt 300 ] && over=$((over + 1))
  echo "run $n ($order): quit $quit_ms ms after the last close key, children left $left"
  sleep 0.5
done
echo "quit: worst $worst ms, $over of $runs over 300 ms"
