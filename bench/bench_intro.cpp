// SPDX-License-Identifier: GPL-3.0-or-later
// Finding a season's opening titles and end credits from the sound alone: a season of
// generated 45-minute episodes (a picture and music of their own each, the same 75 s titles
// after cold opens of different lengths or at the very start, one episode without them,
// the same credits at the end), fingerprinted with the real ffmpeg and compared. Prints
// each episode's found and true edges, then the share found within a second at both ends,
// the buttons that would show where there are no titles, and the cost per episode.
//   bench_intro [runs=3]
#include "bench_support.h"

#include "media/season_marks.h"
#include "support/season_clips.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cmath>
#include <sys/resource.h>
#include <cstdio>
#include <vector>

using namespace orvela;

namespace {

// Processor seconds used so far by this process and the children it has waited for: the
// cost whatever else the machine is doing.
double processor_seconds()
{
    double total = 0.0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        getrusage(who, &usage);
        total += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

constexpr double kEpisodeSeconds = 45 * 60.0;
constexpr double kWithin = 1.0;

test::SeasonRecipe season_recipe()
{
    test::SeasonRecipe recipe;
    recipe.titles_seconds = 75.0;
    recipe.credits_seconds = 55.0;
    // Cold opens of every kind of length, one at no sound at all before the titles, and the
    // fifth episode, a special, without the titles.
    const double cold_opens[] = {0.0, 143.4, 37.3, 0.0, 0.0, 12.85, 61.7, 203.1};
    for (int i = 0; i < 8; ++i) {
        test::EpisodeRecipe episode;
        episode.length = kEpisodeSeconds;
        episode.cold_open = cold_opens[i];
        episode.titles = i != 4;
        episode.picture = true;
        recipe.episodes.push_back(episode);
    }
    return recipe;
}

QString edges(const std::optional<MarkedPart>& part)
{
    if (!part) {
        return QStringLiteral("none");
    }
    return QStringLiteral("%1-%2 s (%3)")
        .arg(part->start, 0, 'f', 2)
        .arg(part->end, 0, 'f', 2)
        .arg(part->confidence, 0, 'f', 2);
}

QString true_edges(const std::optional<double>& start, const std::optional<double>& end)
{
    if (!start) {
        return QStringLiteral("none");
    }
    return end ? QStringLiteral("%1-%2 s").arg(*start, 0, 'f', 2).arg(*end, 0, 'f', 2)
               : QStringLiteral("%1 s").arg(*start, 0, 'f', 2);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    std::printf("making the season (once per build tree)...\n");
    std::fflush(stdout);
    const std::vector<test::MadeEpisode> made =
        test::make_season(bench::data_dir() + QStringLiteral("/intro-season"), season_recipe());
    std::vector<SeasonEpisode> episodes;
    for (const test::MadeEpisode& episode : made) {
        episodes.push_back({episode.path, episode.duration});
    }

    std::vector<double> seconds;
    std::vector<double> processor;
    std::vector<EpisodeMarks> marks;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const double used = processor_seconds();
        marks = detect_season_marks(episodes);
        seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
        processor.push_back(processor_seconds() - used);
    }

    // The two halves of the cost: ffmpeg's fingerprints, then their comparison.
    QElapsedTimer split;
    split.start();
    std::vector<EpisodeAudio> audio(episodes.size());
    for (size_t i = 0; i < episodes.size(); ++i) {
        const double duration = episodes[i].duration_seconds;
        audio[i].head = fingerprint_audio(episodes[i].path, 0.0, head_seconds(duration));
        audio[i].tail =
            fingerprint_audio(episodes[i].path, duration - tail_seconds(duration), tail_seconds(duration));
    }
    const double fingerprinting = double(split.nsecsElapsed()) / 1e9;
    split.restart();
    find_season_marks(audio);
    const double comparing = double(split.nsecsElapsed()) / 1e9;

    int found = 0;
    int titles = 0;
    int false_buttons = 0;
    int credits_found = 0;
    int credits = 0;
    for (size_t i = 0; i < made.size(); ++i) {
        const test::MadeEpisode& truth = made[i];
        const EpisodeMarks& mark = marks[i];
        std::printf("e%02d intro found %s, true %s | credits found %s, true %s\n", int(i + 1),
                    qPrintable(edges(mark.intro)),
                    qPrintable(true_edges(truth.titles_start, truth.titles_end)),
                    qPrintable(edges(mark.credits)), qPrintable(true_edges(truth.credits_start, {})));
        if (truth.titles_start) {
            ++titles;
            if (mark.intro && std::abs(mark.intro->start - *truth.titles_start) <= kWithin &&
                std::abs(mark.intro->end - *truth.titles_end) <= kWithin) {
                ++found;
            } else if (mark.intro &&
                       (mark.intro->end <= *truth.titles_start || mark.intro->start >= *truth.titles_end)) {
                ++false_buttons; // a button over something else
            }
        } else if (mark.intro) {
            ++false_buttons;
        }
        if (truth.credits_start) {
            ++credits;
            credits_found +=
                mark.credits && std::abs(mark.credits->start - *truth.credits_start) <= kWithin ? 1 : 0;
        } else if (mark.credits) {
            ++false_buttons;
        }
    }
    std::printf("credits: found %d of %d within %.1f s\n", credits_found, credits, kWithin);
    std::printf("per episode: fingerprints %.3f s, comparison %.3f s; processor time %.3f s\n",
                fingerprinting / double(made.size()), comparing / double(made.size()),
                bench::median(processor) / double(made.size()));
    std::printf("intro: found %d of %d within %.1f s, false buttons %d, seconds per 45-minute episode %.2f\n",
                found, titles, kWithin, false_buttons, bench::median(seconds) / double(made.size()));
    return 0;
}
