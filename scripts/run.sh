#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets everything up, builds the program (only it: not the tests) and launches it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build orvela_video_rozir
exec build/src/orvela_video_rozir "$@"
