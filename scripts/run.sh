#!/usr/bin/env bash
# Sets everything up, builds and launches the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build
exec build/src/orvela_video_rozir "$@"
