// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary recognised phrases to the wake-word extraction and checks what the
// command layer relies on.
#include "voice/voice_commands.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString phrase = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QString> command = orvela::extract_wake_command(phrase);
    require(command == orvela::extract_wake_command(phrase), "the same phrase gives the same command");
    if (command) {
        require(*command == command->trimmed(), "the command is trimmed");
        require(*command == command->toLower(), "the command is in lower case");
        // The wake word must be in the phrase for a command to come out of it.
        bool heard = false;
        for (const QString& variant : orvela::WAKE_VARIANTS()) {
            heard = heard || phrase.toLower().contains(variant);
        }
        require(heard, "a command only follows a wake word");
        // What follows the wake word is part of the phrase, never made up.
        require(phrase.toLower().contains(*command) || command->isEmpty() ||
                    phrase.simplified().toLower().contains(*command),
                "the command comes from the phrase");
    }
    // The command layer parses whatever comes out, without a wake word check of its own.
    orvela::extract_wake_command(phrase, {});
    return 0;
}
