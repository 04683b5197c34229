#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the GUI-free core tests and the fuzz seed runs with AddressSanitizer (leaks
# detected) and UndefinedBehaviorSanitizer, in a build folder of their own, and runs them.
# Usage: scripts/sanitize.sh [build-dir]   (default: build-asan); scripts/setup.sh first.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${1:-build-asan}"

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVELA_WERROR=ON \
  -DORVELA_SANITIZE=ON "${launcher[@]}"
cmake --build "$build_dir" -j"$(nproc)" --target core_tests

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build_dir" -L core --output-on-failure -j2 --timeout 900
