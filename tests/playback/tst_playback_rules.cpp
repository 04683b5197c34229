// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include "library/browse_state.h"
#include "playback/playback_rules.h"

using namespace orvela;

using OptionalMs = std::optional<qint64>;
// Pins the arithmetic and wording behind playback: times, resume points, progress, playlist and
// chapter steps, speeds, labels, messages and the joined timeline of a film in parts. It does so
// with values alone, without a player, a database or a media file. Most tests come in pairs, where
// a slot ending in _data fills named rows and QtTest runs its namesake once for each. The rows sit
// on both sides of each limit, so moving a limit breaks a row. The declaration below lets optional
// milliseconds serve as a column.
Q_DECLARE_METATYPE(OptionalMs)

class TestPlaybackRules : public QObject {
    Q_OBJECT

private slots:
    void formats_time_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << qint64(0) << "00:00";
        // Milliseconds are cut off, not rounded.
        QTest::newRow("below a second") << qint64(999) << "00:00";
        // 425000 ms are 425 s, that is 7 × 60 + 5.
        QTest::newRow("minutes and seconds") << qint64(425000) << "07:05";
        // Rounding to the nearest second would give 01:00:00 here.
        QTest::newRow("just below an hour") << qint64(3599999) << "59:59";
        QTest::newRow("one hour") << qint64(3600000) << "01:00:00";
        QTest::newRow("hours minutes seconds") << qint64(3723000) << "01:02:03";
        QTest::newRow("hours beyond two digits") << qint64(100) * 3600000 << "100:00:00";
        QTest::newRow("negative reads as zero") << qint64(-5000) << "00:00";
    }

    void formats_time()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, expected);
        QCOMPARE(format_ms(ms), expected);
    }

    // The stored value is in seconds, in whatever type the column gave, and the result is in
    // milliseconds. An empty result means playing from the start.
    void resume_target_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<OptionalMs>("expected");
        QTest::newRow("no row") << QVariant() << OptionalMs();
        // Unlike the row above, this variant is valid and holds a null; both must read as nothing
        // stored.
        QTest::newRow("null") << QVariant::fromValue(nullptr) << OptionalMs();
        QTest::newRow("zero") << QVariant(0.0) << OptionalMs();
        QTest::newRow("exactly 5 s is not resumed") << QVariant(5.0) << OptionalMs();
        QTest::newRow("5.001 s is resumed") << QVariant(5.001) << OptionalMs(5001);
        // 42.5678 s are 42567.8 ms; rounding would give 42568.
        QTest::newRow("fraction truncated") << QVariant(42.5678) << OptionalMs(42567);
        QTest::newRow("integer column") << QVariant(qint64(30)) << OptionalMs(30000);
        QTest::newRow("text column") << QVariant(QStringLiteral("12.5")) << OptionalMs(12500);
        QTest::newRow("garbage text") << QVariant(QStringLiteral("soon")) << OptionalMs();
        QTest::newRow("negative") << QVariant(-20.0) << OptionalMs();
        // This many milliseconds do not fit a qint64, and converting such a double is undefined in
        // C++, so the range has to be tested before the conversion.
        QTest::newRow("far beyond any video") << QVariant(1.0e300) << OptionalMs();
        // 7 × 86400 s, the largest point accepted; the next row is one second more and is refused.
        QTest::newRow("a week") << QVariant(qint64(604800)) << OptionalMs(604800000);
        QTest::newRow("a week and a second: damaged") << QVariant(qint64(604801)) << OptionalMs();
        // The whole text has to be a number: the leading 12 is not used.
        QTest::newRow("12abc") << QVariant(QStringLiteral("12abc")) << OptionalMs();
    }

    void resume_target()
    {
        QFETCH(QVariant, stored);
        QFETCH(OptionalMs, expected);
        // No duration is passed, so only the limits on the stored value itself are at work.
        QCOMPARE(resume_target_ms(stored), expected);
    }

    // A video played to its end (or marked watched, which stores its length as the point)
    // plays again from 0:00 instead of ending at once.
    void resume_before_the_end_data()
    {
        // Two limits apply once the duration is known: more than 10 s must be left, and the point
        // must lie below 90 %. The stricter one decides. For 70 s they fall at 60 s and 63 s, so
        // the first counts; for 6000 s they fall at 5990 s and 5400 s, so the second does.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<OptionalMs>("expected");
        // A duration of 0 means unknown and switches both limits off.
        QTest::newRow("duration unknown") << QVariant(66.0) << qint64(0) << OptionalMs(66000);
        QTest::newRow("half way") << QVariant(35.0) << qint64(70000) << OptionalMs(35000);
        QTest::newRow("just before both limits") << QVariant(59.999) << qint64(70000) << OptionalMs(59999);
        // 60 of 70 s is about 86 %, but exactly 10 s are left, which is already too few.
        QTest::newRow("last 10 s, below 90 %") << QVariant(60.0) << qint64(70000) << OptionalMs();
        QTest::newRow("90 % exactly") << QVariant(63.0) << qint64(70000) << OptionalMs();
        QTest::newRow("at the end") << QVariant(70.0) << qint64(70000) << OptionalMs();
        QTest::newRow("beyond the end") << QVariant(999.0) << qint64(5000) << OptionalMs();
        // 5340 of 6000 s, with 660 s left: both limits are met.
        QTest::newRow("long film, 89 %") << QVariant(5340.0) << qint64(6000000) << OptionalMs(5340000);
        QTest::newRow("long film, 90 %") << QVariant(5400.0) << qint64(6000000) << OptionalMs();
        // The last 10 s begin at 2 s here, while a point up to 5 s is not resumed either. No point
        // can satisfy both, and the same holds for a clip of up to 15 s.
        QTest::newRow("short clip: 10 s before the end is its start")
            << QVariant(6.0) << qint64(12000) << OptionalMs();
    }

    void resume_before_the_end()
    {
        QFETCH(QVariant, stored);
        QFETCH(qint64, duration);
        QFETCH(OptionalMs, expected);
        QCOMPARE(resume_target_ms(stored, duration), expected);
        // A target that was given must also pass the separate check, so the two cannot drift
        // apart. The reverse is not tested, since an empty target may come from the 5 s rule
        // instead.
        if (expected) {
            QVERIFY(resumes_before_the_end(*expected, duration));
        }
    }

    // Reads a length with the same week limit as a resume point, but answers 0 instead of an empty
    // optional. That 0 is what the resume rule takes as an unknown duration.
    void stored_durations_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("no row") << QVariant() << qint64(0);
        QTest::newRow("null") << QVariant::fromValue(nullptr) << qint64(0);
        QTest::newRow("seconds") << QVariant(70.25) << qint64(70250);
        QTest::newRow("text") << QVariant(QStringLiteral("12.5")) << qint64(12500);
        QTest::newRow("garbage") << QVariant(QStringLiteral("long")) << qint64(0);
        QTest::newRow("negative") << QVariant(-3.0) << qint64(0);
        QTest::newRow("absurd") << QVariant(1.0e300) << qint64(0);
        QTest::newRow("a week") << QVariant(qint64(604800)) << qint64(604800000);
        QTest::newRow("a week and a second: damaged") << QVariant(qint64(604801)) << qint64(0);
        QTest::newRow("empty text") << QVariant(QString::fromLatin1("")) << qint64(0);
    }

    void stored_durations()
    {
        QFETCH(QVariant, stored);
        QFETCH(qint64, expected);
        QCOMPARE(stored_duration_ms(stored), expected);
    }

    // Without a positive duration there is no ratio to work out, so no sample is made. The ratio
    // and watched values in those rows only fill their columns and are not compared.
    void progress_samples_data()
    {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<int>("watched");
        QTest::newRow("no duration") << qint64(1000) << qint64(0) << false << 0.0 << 0;
        QTest::newRow("negative duration") << qint64(1000) << qint64(-1) << false << 0.0 << 0;
        QTest::newRow("start") << qint64(0) << qint64(70000) << true << 0.0 << 0;
        QTest::newRow("middle") << qint64(35000) << qint64(70000) << true << 0.5 << 0;
        QTest::newRow("just below 90 %") << qint64(8999) << qint64(10000) << true << 0.8999 << 0;
        // The watched mark starts at 90 % itself, the same point from which a long film is no
        // longer resumed.
        QTest::newRow("90 % exactly") << qint64(9000) << qint64(10000) << true << 0.9 << 1;
        QTest::newRow("end") << qint64(10000) << qint64(10000) << true << 1.0 << 1;
        QTest::newRow("past the end clamps") << qint64(12000) << qint64(10000) << true << 1.0 << 1;
    }

    void progress_samples()
    {
        QFETCH(qint64, position);
        QFETCH(qint64, duration);
        QFETCH(bool, saved);
        QFETCH(double, ratio);
        QFETCH(int, watched);
        const std::optional<ProgressSample> sample = progress_sample(position, duration);
        QCOMPARE(sample.has_value(), saved);
        // The fields may be read only when there is a sample.
        if (sample) {
            QCOMPARE(sample->ratio, ratio);
            QCOMPARE(sample->watched, watched);
            // Only the ratio is clamped: for 12000 of 10000 ms it is 1.0, while the position is
            // still kept as 12.0 s.
            QCOMPARE(sample->position_seconds, double(position) / 1000.0);
            QCOMPARE(sample->duration_seconds, double(duration) / 1000.0);
        }
    }

    void playlist_steps_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("expected");
        QTest::newRow("next") << 0 << 1 << 3 << 1;
        QTest::newRow("next wraps to the first") << 2 << 1 << 3 << 0;
        QTest::newRow("previous") << 2 << -1 << 3 << 1;
        // 0 - 1 has to come round to 2. In C++, -1 % 3 is -1, so a plain remainder is not enough.
        QTest::newRow("previous wraps to the last") << 0 << -1 << 3 << 2;
        QTest::newRow("one entry forward") << 0 << 1 << 1 << 0;
        QTest::newRow("one entry back") << 0 << -1 << 1 << 0;
        // With no entries there is nothing to wrap around, and a remainder by zero is undefined,
        // so -1 is returned.
        QTest::newRow("empty playlist") << 0 << 1 << 0 << -1;
    }

    void playlist_steps()
    {
        QFETCH(int, index);
        QFETCH(int, step);
        QFETCH(int, count);
        QFETCH(int, expected);
        QCOMPARE(step_playlist_index(index, step, count), expected);
    }

    // Looks an id up in the playlist and falls back to the first place. An empty playlist gives 0
    // as well, so a result of 0 does not prove that there is an entry to play; stepping, by
    // contrast, answers -1 there.
    void initial_index()
    {
        const QList<qint64> playlist{7, 3, 9, 3};
        QCOMPARE(initial_playlist_index(playlist, 9), 2);
        QCOMPARE(initial_playlist_index(playlist, 3), 1); // first occurrence
        QCOMPARE(initial_playlist_index(playlist, 42), 0);
        QCOMPARE(initial_playlist_index(playlist, std::nullopt), 0);
        QCOMPARE(initial_playlist_index({}, 3), 0);
    }

    // A protected video needs both conditions at once: the protected section is the one being
    // browsed, and it is unlocked. Each of the two middle rows lacks one of them.
    void protected_rule_data()
    {
        QTest::addColumn<bool>("is_protected");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("unlocked");
        QTest::addColumn<bool>("expected");
        QTest::newRow("ordinary video") << false << "all" << false << true;
        QTest::newRow("protected, elsewhere") << true << "all" << true << false;
        QTest::newRow("protected, section locked") << true << "protected" << false << false;
        QTest::newRow("protected, section unlocked") << true << "protected" << true << true;
    }

    void protected_rule()
    {
        QFETCH(bool, is_protected);
        QFETCH(QString, filter);
        QFETCH(bool, unlocked);
        QFETCH(bool, expected);
        BrowseState state;
        // value() throws when the text names no section, so a mistyped row fails instead of
        // testing another section.
        state.active_filter = section_key_from_text(filter).value();
        state.protected_unlocked = unlocked;
        QCOMPARE(may_play_protected(is_protected, state), expected);
    }

    // Indexes count from 0 and labels from 1. Empty values are dropped before joining, so no
    // separator is left hanging.
    void track_labels_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing known") << 0 << QStringList{"", "", ""} << "Piste 1";
        QTest::newRow("language and title")
            << 1 << QStringList{"French", "Français", ""} << "Piste 2 • French / Français";
        QTest::newRow("title only") << 2 << QStringList{"", "Commentaire", ""} << "Piste 3 • Commentaire";
        QTest::newRow("all three") << 0 << QStringList{"English", "Main", "Stereo"}
                                   << "Piste 1 • English / Main / Stereo";
        // Spaces alone count as empty, and the list need not hold three values.
        QTest::newRow("blank values skipped") << 0 << QStringList{"  ", "Main"} << "Piste 1 • Main";
    }

    void track_labels()
    {
        QFETCH(int, index);
        QFETCH(QStringList, values);
        QFETCH(QString, expected);
        QCOMPARE(audio_track_label(index, values), expected);
    }

    void unreadable_files_are_named_by_their_formats_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("backend_has_video");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<bool>("undecoded");
        // Shared by the next two rows, so that only the back-end's answer differs between them.
        const QByteArray av1 = R"({"format": {"format_name": "matroska,webm"}, "streams": [
            {"index": 0, "codec_type": "video", "codec_name": "av1"},
            {"index": 1, "codec_type": "audio", "codec_name": "opus"}]})";
        QTest::newRow("AV1 the back-end shows")
            << av1 << true << "vidéo AV1, audio Opus, conteneur Matroska" << false;
        QTest::newRow("AV1 the back-end does not decode")
            << av1 << false << "vidéo AV1, audio Opus, conteneur Matroska" << true;
        // The attached_pic mark makes the second stream a cover: it is left out of the summary,
        // and a back-end that shows no video is then no sign of a missing decoder.
        QTest::newRow("a song with its cover is no black film")
            << QByteArray(R"({"format": {"format_name": "mp3"}, "streams": [
                {"index": 0, "codec_type": "audio", "codec_name": "mp3"},
                {"index": 1, "codec_type": "video", "codec_name": "mjpeg", "disposition": {"attached_pic": 1}}]})")
            << false << "audio MP3, conteneur MP3" << false;
        QTest::newRow("a transport stream")
            << QByteArray(R"({"format": {"format_name": "mpegts"}, "streams": [
                {"index": 0, "codec_type": "video", "codec_name": "mpeg2video"},
                {"index": 1, "codec_type": "audio", "codec_name": "mp2"}]})")
            << true << "vidéo MPEG-2, audio MPEG audio (MP2), conteneur MPEG-TS" << false;
        // Nothing is known about the file, so a missing picture cannot be blamed on its format.
        QTest::newRow("nothing read") << QByteArray() << false << "" << false;
    }

    void unreadable_files_are_named_by_their_formats()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, backend_has_video);
        QFETCH(QString, summary);
        QFETCH(bool, undecoded);
        // One probe feeds the summary, the verdict and both messages, so they all speak of the
        // same streams.
        const MediaProbe probe = parse_media_probe_json(json);
        QCOMPARE(media_format_summary(probe), summary);
        QCOMPARE(picture_not_decoded(probe, backend_has_video), undecoded);
        const QString error =
            unplayable_file_message(QStringLiteral("/v/a.mkv"), QStringLiteral("boom"), probe);
        QVERIFY(error.startsWith(QStringLiteral("Qt n'arrive pas à lire ce fichier")));
        // Works in both directions: a known summary must appear in the message, and with an empty
        // one the bare "Format : ." must not.
        QCOMPARE(error.contains(QStringLiteral("Format : ") + summary + QLatin1Char('.')),
                 !summary.isEmpty());
        // Only the AV1 row gets here, which is why the codec is written out below; a row with
        // another undecoded codec would need its own text.
        if (undecoded) {
            const QString text = undecoded_picture_message(QStringLiteral("/v/a.mkv"), probe);
            QVERIFY(text.contains(QStringLiteral("(vidéo AV1)")));
            QVERIFY(text.contains(QStringLiteral("Fichier : /v/a.mkv")));
            QVERIFY(text.contains(QStringLiteral("gstreamer1.0-plugins-bad")));
        }
    }

    // A step moves to the next listed speed in its direction and stops at either end. The label
    // uses a decimal comma and drops trailing zeros.
    void playback_speeds_step_data()
    {
        QTest::addColumn<double>("current");
        QTest::addColumn<int>("step");
        QTest::addColumn<double>("expected");
        QTest::addColumn<QString>("label");
        QTest::newRow("faster from normal") << 1.0 << 1 << 1.25 << "×1,25";
        QTest::newRow("slower from normal") << 1.0 << -1 << 0.75 << "×0,75";
        QTest::newRow("slowest stays") << 0.5 << -1 << 0.5 << "×0,5";
        QTest::newRow("fastest stays") << 2.0 << 1 << 2.0 << "×2";
        QTest::newRow("between two steps, faster") << 1.1 << 1 << 1.25 << "×1,25";
        // From 1.1 the nearest speed below is 1.0. Rounding to 1.0 first and then stepping would
        // give 0.75.
        QTest::newRow("between two steps, slower") << 1.1 << -1 << 1.0 << "×1";
        // A step of 0 only brings the speed back into the range.
        QTest::newRow("beyond the range comes back") << 8.0 << 0 << 2.0 << "×2";
        // NaN compares false with every number, so a search through the speeds would find no place
        // for it; normal speed is the answer, whatever the step.
        QTest::newRow("not a number") << qQNaN() << 1 << 1.0 << "×1";
    }

    void playback_speeds_step()
    {
        QFETCH(double, current);
        QFETCH(int, step);
        QFETCH(double, expected);
        QFETCH(QString, label);
        const double speed = step_playback_speed(current, step);
        QCOMPARE(speed, expected);
        // The label is made from the computed speed, so this also checks that the two functions
        // fit together.
        QCOMPARE(playback_speed_label(speed), label);
    }

    void chapter_jumps_data()
    {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<int>("step");
        QTest::addColumn<qint64>("expected"); // -1: nowhere to go
        // Chapters at 0:00, 1:00 and 2:00.
        QTest::newRow("next from inside the first") << qint64(30000) << 1 << qint64(60000);
        // The next start must lie strictly after the position, or a jump from 60000 would stay
        // where it is.
        QTest::newRow("next from a start") << qint64(60000) << 1 << qint64(120000);
        QTest::newRow("no next after the last") << qint64(150000) << 1 << qint64(-1);
        // 75000 is 15 s into the second chapter, far enough for its own start to be the target.
        QTest::newRow("previous goes back to the start of the one playing")
            << qint64(75000) << -1 << qint64(60000);
        // 61500 is only 1.5 s past the start, so the jump goes one chapter further back. This lets
        // repeated presses move through the chapters instead of returning to the same start.
        QTest::newRow("previous just after a start goes to the one before")
            << qint64(61500) << -1 << qint64(0);
        // Also close to a start, but there is no earlier chapter, so 0 is the target rather than
        // nothing.
        QTest::newRow("previous in the first chapter goes to its start") << qint64(1000) << -1 << qint64(0);
    }

    void chapter_jumps()
    {
        QFETCH(qint64, position);
        QFETCH(int, step);
        QFETCH(qint64, expected);
        const QList<qint64> starts{0, 60000, 120000};
        QCOMPARE(chapter_jump_target(starts, position, step).value_or(-1), expected);
        // Without chapters there is no target in either direction.
        QCOMPARE(chapter_jump_target({}, position, step), std::nullopt);
    }

    // A film in parts read as one timeline: where a point of the whole falls.
    void film_timeline_points_data()
    {
        QTest::addColumn<QList<qint64>>("lengths");
        QTest::addColumn<qint64>("film_ms");
        QTest::addColumn<int>("part");
        QTest::addColumn<qint64>("within");
        // The parts start at 0, 5000 and 75000, and the whole is 78000 long.
        const QList<qint64> three{5000, 70000, 3000};
        QTest::newRow("start") << three << qint64(0) << 0 << qint64(0);
        QTest::newRow("inside the first") << three << qint64(4999) << 0 << qint64(4999);
        QTest::newRow("a part's end is the next one's start") << three << qint64(5000) << 1 << qint64(0);
        QTest::newRow("inside the second") << three << qint64(40000) << 1 << qint64(35000);
        // 76000 - 75000 leaves 1000 within the third part.
        QTest::newRow("inside the last") << three << qint64(76000) << 2 << qint64(1000);
        // Clamped to the total of 78000, which is 3000 into the last part.
        QTest::newRow("past the end stays at the end") << three << qint64(99000) << 2 << qint64(3000);
        QTest::newRow("before the start") << three << qint64(-20) << 0 << qint64(0);
        // The middle part starts and ends at 5000, so no point falls inside it, and 6000 is 1000
        // into the third.
        QTest::newRow("a part of unknown length takes no room")
            << QList<qint64>{5000, 0, 3000} << qint64(6000) << 2 << qint64(1000);
        // The last part is not clamped while its length is unknown: 9000 - 5000 gives 4000.
        // Clamping to a length of 0 would hold every later point at its start.
        QTest::newRow("last of unknown length")
            << QList<qint64>{5000, 0} << qint64(9000) << 1 << qint64(4000);
        QTest::newRow("one file") << QList<qint64>{8000} << qint64(3000) << 0 << qint64(3000);
        // The point comes back unchanged as part 0, although there is no such part; a caller has
        // to know that the list is empty.
        QTest::newRow("no file") << QList<qint64>{} << qint64(3000) << 0 << qint64(3000);
    }

    void film_timeline_points()
    {
        QFETCH(QList<qint64>, lengths);
        QFETCH(qint64, film_ms);
        QFETCH(int, part);
        QFETCH(qint64, within);
        const FilmTimeline timeline(lengths);
        const FilmTimeline::Point point = timeline.locate(film_ms);
        QCOMPARE(point.part, part);
        QCOMPARE(point.ms, within);
        // Back to the whole film: the same point, unless it was clamped at an end.
        if (film_ms >= 0 && film_ms <= timeline.total_ms() && !lengths.isEmpty()) {
            // For 40000 this is 5000 + 35000. An unknown last part is left out too, since its
            // points lie beyond the total.
            QCOMPARE(timeline.start_ms(point.part) + point.ms, film_ms);
        }
    }

    // A part's length may become known only after the timeline is built. Setting it moves the
    // starts of the later parts and the total, so a place worked out earlier has to be located
    // again.
    void film_timeline_learns_a_parts_length()
    {
        FilmTimeline timeline({5000, 0, 3000});
        QCOMPARE(timeline.total_ms(), qint64(8000));
        QCOMPARE(timeline.start_ms(2), qint64(5000));
        timeline.set_length_ms(1, 70000);
        QCOMPARE(timeline.total_ms(), qint64(78000));
        // 5000 + 70000: the third part moves back by the length just learned.
        QCOMPARE(timeline.start_ms(2), qint64(75000));
        QCOMPARE(timeline.locate(75500), (FilmTimeline::Point{2, 500}));
        // A negative length is kept as 0, that is unknown, which takes the 70000 away again and
        // brings the total back to 8000.
        timeline.set_length_ms(1, -4);
        QCOMPARE(timeline.length_ms(1), qint64(0));
        timeline.set_length_ms(7, 1000); // no such part: nothing changes
        QCOMPARE(timeline.total_ms(), qint64(8000));
    }
};

QTEST_GUILESS_MAIN(TestPlaybackRules)
#include "tst_playback_rules.moc"
