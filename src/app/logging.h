// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLoggingCategory>

namespace orvela {

// One category per subsystem, named "orvela.<subsystem>". Warnings show by default; debug
// lines are off until asked for, e.g. QT_LOGGING_RULES="orvela.*.debug=true".
// A caught error leaves one line in its subsystem's category: what failed and the error's
// message, never a password, a digest or any other secret.
Q_DECLARE_LOGGING_CATEGORY(lc_app)
Q_DECLARE_LOGGING_CATEGORY(lc_media)
Q_DECLARE_LOGGING_CATEGORY(lc_library)
Q_DECLARE_LOGGING_CATEGORY(lc_browser)
Q_DECLARE_LOGGING_CATEGORY(lc_dashboard)
Q_DECLARE_LOGGING_CATEGORY(lc_playback)
Q_DECLARE_LOGGING_CATEGORY(lc_actions)
Q_DECLARE_LOGGING_CATEGORY(lc_voice)
Q_DECLARE_LOGGING_CATEGORY(lc_shell)

} // namespace orvela
