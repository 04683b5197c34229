// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace orvela::test {

// One generated episode: its own music, the season's shared titles after an optional cold
// open, more of its own music, the season's shared credits at the end.
struct EpisodeRecipe {
    enum class Sound {
        Own,     // music of its own around the shared titles and credits
        Silent,  // a silent audio track
        None,    // no audio track at all (needs the picture)
        Garbage, // not a media file: random bytes
    };
    double cold_open = 0.0; // seconds of its own music before the titles
    bool titles = true;
    bool credits = true;
    double length = 420.0;
    Sound sound = Sound::Own;
    bool picture = false; // a small picture of its own colour
};

struct SeasonRecipe {
    double titles_seconds = 60.0;
    double credits_seconds = 40.0;
    std::vector<EpisodeRecipe> episodes;
};

// Where the shared parts really are in a made episode.
struct MadeEpisode {
    QString path;
    double duration = 0.0;
    std::optional<double> titles_start;
    std::optional<double> titles_end;
    std::optional<double> credits_start;
};

// Makes the season's episodes in dir with the real ffmpeg ("e01.mkv", ...), each only once
// for a given recipe (its name carries a digest of it), with Dolby Digital sound as many
// episodes have. Fails the test when ffmpeg cannot make one.
std::vector<MadeEpisode> make_season(const QString& dir, const SeasonRecipe& recipe);

} // namespace orvela::test
