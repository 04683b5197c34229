// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/season_clips.h"

#include "app/process_launcher.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QStandardPaths>

namespace orvela::test {

namespace {

// Music of a melody and a bass line whose notes follow from the seed (a hash of the note's
// number, so that no stretch repeats another and the season's parts can only match
// themselves). Its notes stay under 1 kHz: computed at the rate the fingerprints listen at
// (11025 Hz), a quarter of the samples of a CD rate, the episodes are made four times faster
// and sound the same to them; the file is then resampled to 48 kHz as an episode's sound is.
QString music(double seed, double notes_per_second, double seconds)
{
    // Pitches are whole semitones: the melody picks 0 to 13 above 220 Hz (at most about 466 Hz),
    // the bass 0 to 9 above 110 Hz (at most 185 Hz). The bass changes once per four melody notes:
    // at 4 notes per second, every second.
    return QStringLiteral(
               "aevalsrc=exprs='0.22*sin(2*PI*t*220*pow(2,floor(14*mod(abs(sin(floor(t*%2)*12.9898+%1)"
               "*43758.5453),1))/12))+0.18*sin(2*PI*t*110*pow(2,floor(10*mod(abs(sin(floor(t*%2/4)"
               "*78.233+%1)*43758.5453),1))/12))':s=11025:d=%3")
        .arg(seed, 0, 'f', 3)
        .arg(notes_per_second, 0, 'f', 3)
        .arg(seconds, 0, 'f', 3);
}

// Writes beside the target and renames at the end, so an interrupted run leaves no half-made file
// under the name that callers test for. Any failure aborts the test program.
void run_ffmpeg(const QStringList& arguments, const QString& target)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        qFatal("ffmpeg is needed to make the test episodes");
    }
    // The suffix is repeated at the end because ffmpeg chooses the container from it: "a.mkv" is
    // written as "a.mkv.part.mkv".
    const QString partial = target + QStringLiteral(".part.") + QFileInfo(target).suffix();
    QStringList command{ffmpeg, QStringLiteral("-y"), QStringLiteral("-v"), QStringLiteral("error")};
    command += arguments;
    command += partial;
    ProcessOptions options;
    options.timeout_seconds = 600;
    options.capture_stderr = true;
    const ProcessResult result = orvela_subprocess_check_call(command, options);
    // QFile::rename() does not overwrite, so an old target has to go first; remove() also returns
    // false for a file that was never there, hence the second test.
    if (!result.ok || !(QFile::remove(target) || !QFile::exists(target)) || !QFile::rename(partial, target)) {
        QFile::remove(partial);
        qFatal("could not make %s: %s", qPrintable(target), result.stderr_data.constData());
    }
}

// A shared part, made once per season folder: the same samples go into every episode.
QString shared_part(const QString& dir, const QString& name, double seed, double notes, double seconds)
{
    // Only the name and the length in milliseconds identify the file (60 s of titles give
    // "titles-11k-60000.wav"), so a name must keep to one seed and one pace.
    const QString target =
        QDir(dir).filePath(QStringLiteral("%1-11k-%2.wav").arg(name).arg(qRound(seconds * 1000.0)));
    if (QFileInfo(target).size() == 0) {
        run_ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    music(seed, notes, seconds)},
                   target);
    }
    return target;
}

QString colour_of(int index)
{
    static const char* const colours[] = {"0x8a2be2", "0x1e90ff", "0xdc143c", "0x2e8b57",
                                          "0xff8c00", "0x708090", "0xdaa520", "0x008080"};
    // The colours repeat after eight episodes: index 8 looks like index 0.
    return QString::fromLatin1(colours[index % 8]);
}

QByteArray digest(const SeasonRecipe& season, const EpisodeRecipe& episode, int index)
{
    // All that shapes an episode has to be in this text, or a file made from other settings would
    // be reused. The index counts because the seed, the pace and the colour follow from it;
    // changing the leading tag renames every episode.
    const QString text = QStringLiteral("paced-11k|%1|%2|%3|%4|%5|%6|%7|%8|%9")
                             .arg(season.titles_seconds)
                             .arg(season.credits_seconds)
                             .arg(episode.cold_open)
                             .arg(episode.titles)
                             .arg(episode.credits)
                             .arg(episode.length)
                             .arg(int(episode.sound))
                             .arg(episode.picture)
                             .arg(index);
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(10);
}

void make_episode(const QString& dir, const SeasonRecipe& season, const EpisodeRecipe& episode, int index,
                  const QString& target)
{
    if (episode.sound == EpisodeRecipe::Sound::Garbage) {
        QByteArray bytes(256 * 1024, '\0');
        // Seeded from the index, so the same episode gets the same bytes on each run.
        QRandomGenerator generator(quint32(index) + 7u);
        for (char& byte : bytes) {
            byte = char(generator.bounded(256));
        }
        QFile file(target);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            qFatal("could not write %s", qPrintable(target));
        }
        return;
    }
    QStringList arguments;
    int inputs = 0;
    QString concat;
    const QString length = QString::number(episode.length, 'f', 3);
    const bool picture = episode.picture || episode.sound == EpisodeRecipe::Sound::None;
    // The picture has to be the first input: the mapping at the end names it as 0:v.
    if (picture) {
        arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                  << QStringLiteral("color=c=%1:size=160x90:rate=1:d=%2").arg(colour_of(index), length);
        ++inputs;
    }
    // Sound inputs are numbered from here: 1 after a picture, otherwise 0.
    const int sound_from = inputs;
    if (episode.sound == EpisodeRecipe::Sound::Silent) {
        arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                  << QStringLiteral("anullsrc=r=48000:cl=stereo:d=%1").arg(length);
        // anull changes nothing; it only gives the track the label [a] that the shared mapping
        // below expects.
        concat = QStringLiteral("[%1:a]anull[a]").arg(inputs);
        ++inputs;
    } else if (episode.sound == EpisodeRecipe::Sound::Own) {
        // Index 0 gets seed 11.1 and pace 1.9. Index 7 comes back to pace 1.9, but with seed
        // 62.69, so its notes still differ.
        const double seed = 11.1 + 7.37 * index;
        // A pace of its own too: notes that change in step with another episode's would
        // look alike to a fingerprint whatever their pitch.
        const double pace = 1.9 + 0.37 * (index % 7);
        const double titles = episode.titles ? season.titles_seconds : 0.0;
        const double credits = episode.credits ? season.credits_seconds : 0.0;
        // The body takes what the other parts leave: 420 s with 60 s of titles, 40 s of credits
        // and no cold open leaves 320 s.
        const double body = episode.length - episode.cold_open - titles - credits;
        if (body < 1.0) {
            qFatal("episode %d is too short for its parts", index);
        }
        // The label takes the input's number before the count goes up, and the labels are joined
        // in call order, so the calls below must follow the order of playing.
        const auto add_input = [&](const QStringList& input) {
            arguments << input;
            concat += QStringLiteral("[%1:a]").arg(inputs);
            ++inputs;
        };
        if (episode.cold_open > 0.0) {
            add_input({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       music(seed, pace, episode.cold_open)});
        }
        if (episode.titles) {
            add_input({QStringLiteral("-i"), shared_part(dir, QStringLiteral("titles"), 1.7, 4.0, titles)});
        }
        // Another seed and pace than the cold open's, so the body does not replay its music.
        add_input({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                   music(seed + 0.5, pace * 1.13, body)});
        if (episode.credits) {
            add_input({QStringLiteral("-i"), shared_part(dir, QStringLiteral("credits"), 5.3, 3.0, credits)});
        }
        // The count must equal the number of labels before it. With a picture, cold open, titles,
        // body and credits there are 5 inputs, sound_from is 1, and n is 4 for [1:a] to [4:a].
        concat += QStringLiteral("concat=n=%1:v=0:a=1,aresample=48000[a]").arg(inputs - sound_from);
    }
    // Empty only for an episode without sound. An explicit -map turns off ffmpeg's own choice of
    // streams, so sound and picture are each mapped by hand.
    if (!concat.isEmpty()) {
        arguments << QStringLiteral("-filter_complex") << concat << QStringLiteral("-map")
                  << QStringLiteral("[a]") << QStringLiteral("-ac") << QStringLiteral("2")
                  << QStringLiteral("-c:a") << QStringLiteral("ac3") << QStringLiteral("-b:a")
                  << QStringLiteral("192k");
    }
    // At one frame per second, a group of 10 frames puts key frames at most 10 s apart.
    if (picture) {
        arguments << QStringLiteral("-map") << QStringLiteral("0:v") << QStringLiteral("-c:v")
                  << QStringLiteral("libx264") << QStringLiteral("-preset") << QStringLiteral("ultrafast")
                  << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p") << QStringLiteral("-g")
                  << QStringLiteral("10");
    }
    run_ffmpeg(arguments, target);
}

} // namespace

std::vector<MadeEpisode> make_season(const QString& dir, const SeasonRecipe& recipe)
{
    QDir().mkpath(dir);
    // Several test programs may make the same season at once.
    QLockFile lock(QDir(dir).filePath(QStringLiteral(".season.lock")));
    // Zero means that a lock never goes stale by age: making a season can outlast the default of
    // 30 s, and another program must not break in meanwhile.
    lock.setStaleLockTime(0);
    // Held until the function returns, so a program that waited here finds the finished files and
    // skips making them.
    lock.lock();
    std::vector<MadeEpisode> made;
    for (int i = 0; i < int(recipe.episodes.size()); ++i) {
        const EpisodeRecipe& episode = recipe.episodes[size_t(i)];
        const QString target = QDir(dir).filePath(QStringLiteral("e%1-%2.mkv")
                                                      .arg(i + 1, 2, 10, QLatin1Char('0'))
                                                      .arg(QString::fromLatin1(digest(recipe, episode, i))));
        // The size is 0 for a missing file as for an empty one, and both are made anew.
        if (QFileInfo(target).size() == 0) {
            make_episode(dir, recipe, episode, i, target);
        }
        MadeEpisode result;
        result.path = target;
        result.duration = episode.length;
        // Other kinds of sound hold no shared parts, so their times stay unset. With a 30 s cold
        // open and the default lengths, the titles run from 30 to 90 s and the credits start at
        // 380 s, as make_episode() joins them.
        if (episode.sound == EpisodeRecipe::Sound::Own) {
            if (episode.titles) {
                result.titles_start = episode.cold_open;
                result.titles_end = episode.cold_open + recipe.titles_seconds;
            }
            if (episode.credits) {
                result.credits_start = episode.length - recipe.credits_seconds;
            }
        }
        made.push_back(result);
    }
    return made;
}

} // namespace orvela::test
