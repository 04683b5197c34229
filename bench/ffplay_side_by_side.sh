#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The files bench_formats made, played by ffplay under the same conditions, for a side-by-side
# reading of its figures: an 800x450 window on the same display, the same cores when run under
# the same taskset, the sound decoded (into SDL's dummy output, as the program's goes nowhere
# on a machine without a sound card). For each file: shown fps / nominal (frames ffplay drops
# subtracted), CPU % of one core and peak RSS over the measured seconds after one of settling.
#   bench/ffplay_side_by_side.sh [seconds=6] [folder=build/bench-data/formats]
# It measures; it fails nothing.
set -euo pipefail
seconds="${1:-6}"
dir="${2:-$(dirname "$0")/../build/bench-data/formats}"
tick=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
dropped() { tr '\r' '\n' <"$1" | grep -o 'fd= *[0-9]*' | tail -1 | grep -o '[0-9]*$' || echo 0; }
printf '%-28s %15s %7s %8s\n' file shown/nominal "CPU %" "peak MB"
for file in "$dir"/*; do
  case "$file" in *.mp4 | *.mkv | *.ts | *.m2ts | *.webm | *.avi) ;; *) continue ;; esac
  rate=$(ffprobe -v error -select_streams v:0 -show_entries stream=avg_frame_rate -of csv=p=0 "$file")
  nominal=$(awk -F/ '{ if ($2 > 0) printf "%.2f", $1 / $2; else print $1 }' <<<"$rate")
  log=$(mktemp)
  SDL_AUDIODRIVER=dummy ffplay -hide_banner -loglevel error -stats -x 800 -y 450 -autoexit "$file" 2>"$log" &
  pid=$!
  sleep 1
  start_ticks=$(cpu_ticks "$pid")
  start_dropped=$(dropped "$log")
  sleep "$seconds"
  if [ -d "/proc/$pid" ]; then
    end_ticks=$(cpu_ticks "$pid")
    peak_kb=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
    end_dropped=$(dropped "$log")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    awk -v n="$nominal" -v s="$seconds" -v d="$((end_dropped - start_dropped))" \
      -v c="$((end_ticks - start_ticks))" -v t="$tick" -v k="$peak_kb" -v f="$(basename "$file")" \
      'BEGIN { printf "%-28s %6.1f / %-6.2f %7.0f %8.0f\n", f, n - d / s, n, 100 * c / t / s, k / 1024 }'
  else
    printf '%-28s ended before the measure\n' "$(basename "$file")"
  fi
  rm -f "$log"
done
