// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace orvela {

// The accepted forms of the wake word, in the order they are tried. The speech model writes
// "orvela" in several ways; each of these has been heard for it.
const QStringList& WAKE_VARIANTS();

// The command that follows the wake word in a recognised phrase (lower-cased and trimmed):
// the empty text when the phrase is the wake word alone, no value when the phrase does not
// begin with the wake word as its own first word.
std::optional<QString> extract_wake_command(const QString& phrase,
                                            const QStringList& wake_variants = WAKE_VARIANTS());

// What a command asks for. Player actions act on the player window in front.
struct VoiceAction {
    enum class Kind {
        Pause,
        Play,
        Stop,
        Next,
        Previous,
        ExitFullscreen,
        Fullscreen,
        Search,      // argument: the query
        ClearSearch, // empties the search field
        Filter,      // argument: the filter key; open_shorts_mode for "lance les shorts"
        Diagnose,
        OpenFolder,
        OpenExternal,
        NotRecognised,
    };

    Kind kind = Kind::NotRecognised;
    QString argument;
    bool open_shorts_mode = false;

    bool operator==(const VoiceAction&) const = default;
};

// The first rule of the command vocabulary that matches the command (the text after the
// wake word). The tests are plain substring tests taken in a fixed order, so "continue la
// lecture" plays and "les films de la série" opens the films.
VoiceAction voice_action_for_command(const QString& command);

} // namespace orvela
