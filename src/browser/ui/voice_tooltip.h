// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace orvela {

// The help shown over both voice buttons: the wake word and a few commands.
QString voice_tooltip();

} // namespace orvela
