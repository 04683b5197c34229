// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

#include "library/browse_state.h"

class QWidget;

namespace orvela {

class Database;

// Hands a file or folder to the desktop's own application, without waiting for it.
bool open_with_desktop(const QString& path);

// Shows the folder in the desktop's file manager; a missing folder or a failed launch is told
// to the user ("Ouvrir dossier"). True when the folder was handed over.
bool open_folder_with_desktop(QWidget* parent, const QString& folder);

// Opens the video with the desktop's own player after the same checks as the built-in one;
// a refusal or a failed launch is told to the user. db may be null (the library closed).
// True when the video was handed over.
bool open_in_external_player(QWidget* parent, Database* db, qint64 id, const BrowseState& state);

} // namespace orvela
