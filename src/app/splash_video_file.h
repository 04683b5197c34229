// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace orvela {

// Names an intro video may have, in the order they are tried.
const QStringList& SPLASH_VIDEO_NAMES();

// The folders searched for an intro, in order: APP_DIR/assets, APP_DIR, the parent's
// assets, the parent, then the working folder's assets and the working folder.
QStringList splash_video_folders();

// The first intro file, folder by folder and name by name: absolute, links resolved, a
// regular file of at least one byte. No value when there is none.
std::optional<QString> find_splash_video_file();

} // namespace orvela
