#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets everything up, builds and runs the whole test suite headless.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build
export QT_QPA_PLATFORM=offscreen
# The speech library is part of the set-up: its test fails rather than skips when it is missing.
export ORVELA_REQUIRE_VOSK=1
ctest --test-dir build --output-on-failure -j2 --timeout 600
