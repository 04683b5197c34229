// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace orvela {

// Looks for an ffmpeg executable without caching: beside the program (app_dir/ffmpeg,
// then app_dir/ffmpeg/bin/ffmpeg), else the first one on PATH. Full path, or the empty text.
QString find_ffmpeg_exe(const QString& app_dir);

// The ffmpeg executable of this run: looked up once (in APP_DIR() then on PATH) and
// cached, found or not. Safe to call from any thread.
QString get_ffmpeg_exe();

// The same lookup for ffprobe, which comes with ffmpeg (beside the program, then on PATH).
QString find_ffprobe_exe(const QString& app_dir);

// The ffprobe executable of this run, looked up once and cached like get_ffmpeg_exe().
QString get_ffprobe_exe();

// Test hook: forgets the cached answers so that the next get_ffmpeg_exe() and
// get_ffprobe_exe() look again.
void reset_ffmpeg_cache_for_tests();

} // namespace orvela
