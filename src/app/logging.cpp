// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/logging.h"

namespace orvela {

// Defines, once for the whole program, the category objects that logging.h declares; filter rules
// match the quoted names, so renaming one stops existing rules from reaching it.
Q_LOGGING_CATEGORY(lc_app, "orvela.app")
Q_LOGGING_CATEGORY(lc_media, "orvela.media")
Q_LOGGING_CATEGORY(lc_library, "orvela.library")
Q_LOGGING_CATEGORY(lc_browser, "orvela.browser")
Q_LOGGING_CATEGORY(lc_dashboard, "orvela.dashboard")
Q_LOGGING_CATEGORY(lc_playback, "orvela.playback")
Q_LOGGING_CATEGORY(lc_actions, "orvela.actions")
Q_LOGGING_CATEGORY(lc_voice, "orvela.voice")
Q_LOGGING_CATEGORY(lc_shell, "orvela.shell")

} // namespace orvela
