// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <QTemporaryDir>

#include "app/process_launcher.h"
#include "library/database.h"
#include "playback/audio_stream_report.h"
#include "playback/subtitle_loader.h"
#include "playback/subtitle_store.h"
#include "support/library_fixture.h"
#include "support/test_clips.h"
#include "support/test_files.h"

using namespace orvela;

namespace {

// The index counts all the streams of the file, video and audio included, not the subtitles alone.
// The codec is left unset, and tests that depend on it fill it in themselves.
SubtitleTrack stream(const QString& video, int index)
{
    SubtitleTrack t;
    t.source = SubtitleTrack::Source::Embedded;
    t.path = video;
    t.stream_index = index;
    return t;
}

SubtitleTrack file(const QString& path)
{
    SubtitleTrack t;
    t.source = SubtitleTrack::Source::File;
    t.path = path;
    return t;
}

// Keeps the order of the cues but drops their times, so a test that cares about times has to look
// at the cues themselves.
QStringList texts(const QList<SubtitleCue>& cues)
{
    QStringList out;
    for (const SubtitleCue& c : cues) {
        out << c.text;
    }
    return out;
}

} // namespace

// The tests follow a subtitle track from the list of a file's streams, through loading, to the
// choice stored for a video. load_subtitle_track() gives the whole track and keeps its conversion
// in a cache directory, load_subtitle_stretch() gives two minutes of it and keeps nothing, and
// subtitle_track_needs_pass() tells whether the whole track still has to be read. Tests that load
// something use temporary directories of their own, so no conversion from one can answer for
// another.
class TestSubtitleLoading : public QObject {
    Q_OBJECT

private slots:
    void streams_of_a_report_are_listed()
    {
        const QByteArray report = R"({"streams": [
            {"index": 0, "codec_type": "video", "codec_name": "h264", "width": 1920, "height": 1080},
            {"index": 1, "codec_type": "audio", "codec_name": "aac", "tags": {"language": "fre"},
             "disposition": {"default": 1}},
            {"index": 2, "codec_type": "subtitle", "codec_name": "subrip", "tags": {"language": "fre",
             "title": "Forcés"}, "disposition": {"default": 1, "forced": 1}},
            {"index": 3, "codec_type": "subtitle", "codec_name": "subrip", "tags": {"language": "eng"},
             "disposition": {"hearing_impaired": 1}},
            {"index": 4, "codec_type": "subtitle", "codec_name": "hdmv_pgs_subtitle", "tags": {"language": "eng"}},
            {"index": 5, "codec_type": "subtitle", "codec_name": "ass", "tags": {"language": "und"}}]})";
        const MediaProbe probe = parse_media_probe_json(report);
        const QList<SubtitleTrack> tracks = subtitle_tracks_of(probe, QStringLiteral("Film.mkv"));
        QStringList labels;
        for (const SubtitleTrack& t : tracks) {
            QCOMPARE(t.path, QStringLiteral("Film.mkv"));
            // The index goes in first, then both strings in a single pass, so a % inside the codec
            // could not be taken for the place of the label.
            labels << QStringLiteral("%1 %2 %3").arg(t.stream_index).arg(t.codec, subtitle_track_label(t));
        }
        // The language tag gives the name and the disposition flags give the suffix, so the title
        // "Forcés" of stream 2 is not shown. The image track is listed all the same, marked as not
        // supported. "und" names no language, so that track goes by its stream index, 5.
        QCOMPARE(labels,
                 (QStringList{"2 subrip Français (forcé)", "3 subrip Anglais (SDH)",
                              "4 hdmv_pgs_subtitle Anglais (image, non pris en charge)", "5 ass Piste 5"}));
        // The report's three-letter "fre" is stored as the two-letter code.
        QCOMPARE(tracks.at(0).language, QStringLiteral("fr"));
        // The audio of the same report is read as before.
        QCOMPARE(audio_streams_of(probe).size(), 1);
    }

    void streams_of_a_real_file_are_listed()
    {
        const MediaStreamReport report = read_media_stream_report(test::clip_path(test::Clip::Mkv_Subtitles));
        QCOMPARE(report.audio.size(), 1);
        QCOMPARE(report.subtitles.size(), 2);
        QCOMPARE(subtitle_track_label(report.subtitles.at(0)), QStringLiteral("Français"));
        QCOMPARE(report.subtitles.at(1).codec, QStringLiteral("ass"));
    }

    void text_streams_inside_videos_are_read_data()
    {
        // The clip travels as an int and is turned back into a test::Clip for the call.
        QTest::addColumn<int>("clip");
        QTest::addColumn<int>("stream");
        QTest::addColumn<QStringList>("expected");
        // Matroska and MP4 store these lines in different formats, yet both have to give the same
        // text, with the italic tags kept.
        const QStringList french{QStringLiteral("Bonjour, ça va ?"),
                                 QStringLiteral("<i>Très bien, merci.</i>")};
        QTest::newRow("subrip in matroska") << int(test::Clip::Mkv_Subtitles) << 2 << french;
        QTest::newRow("ass in matroska")
            << int(test::Clip::Mkv_Subtitles) << 3 << QStringList{"Hello there", "Up top"};
        QTest::newRow("mov_text in mp4") << int(test::Clip::Mp4_MovText) << 2 << french;
    }
    void text_streams_inside_videos_are_read()
    {
        QFETCH(int, clip);
        QFETCH(int, stream);
        QFETCH(QStringList, expected);
        QTemporaryDir cache;
        // The local int named stream hides the helper function, so the call needs the leading ::.
        const LoadedSubtitles loaded =
            load_subtitle_track(::stream(test::clip_path(test::Clip(clip)), stream), cache.path());
        QVERIFY(loaded.readable);
        QCOMPARE(texts(loaded.cues), expected);
    }

    // Loads the same track three times: the first converts it, the second reads the cache, and the
    // third converts again because the source has changed in between.
    void conversions_are_made_once_and_follow_the_source()
    {
        QTemporaryDir videos;
        QTemporaryDir cache;
        const QString ass = videos.filePath(QStringLiteral("Film.en.ass"));
        QVERIFY(QFile::copy(QStringLiteral(ORVELA_TEST_DATA_DIR "/subtitles/clip.en.ass"), ass));
        const SubtitleTrack track = file(ass);

        QCOMPARE(texts(load_subtitle_track(track, cache.path()).cues),
                 (QStringList{"Hello there", "Up top"}));
        // Taken before the source is edited, since the name is worked out from the track and the
        // file as they are at the time of the call. The check after the edit needs this older
        // name.
        const QString cached = subtitle_cache_file(track, cache.path());
        QVERIFY(QFileInfo::exists(cached));
        QVERIFY(cached.startsWith(cache.path()));
        // The second time reads what was kept: a changed cache file shows its change.
        test::write_file(cached, "WEBVTT\n\n00:00.000 --> 00:01.000\nDepuis le cache\n");
        QCOMPARE(texts(load_subtitle_track(track, cache.path()).cues), QStringList{"Depuis le cache"});

        // An edited source is converted again.
        QFile edited(ass);
        QVERIFY(edited.open(QIODevice::Append));
        edited.write("Dialogue: 0,0:00:05.00,0:00:06.00,Default,,0,0,0,,Added\n");
        // Closing writes the buffered line out; a conversion started before that could miss it.
        edited.close();
        // An edited source gets another cache name, so the conversion of the older text is no
        // longer looked up.
        QVERIFY(subtitle_cache_file(track, cache.path()) != cached);
        QCOMPARE(texts(load_subtitle_track(track, cache.path()).cues),
                 (QStringList{"Hello there", "Up top", "Added"}));

        // Nothing was written beside the video.
        QCOMPARE(QDir(videos.path()).entryList(QDir::Files), QStringList{"Film.en.ass"});
    }

    // With lines at 5, 40 and 200 s, a stretch from 0 covers up to 120 s and holds the first two,
    // one from 30 s covers up to 150 s and holds the second, and one from 90 s covers up to 210 s
    // and holds the last. The first start is counted from the start of the film, not of the
    // stretch.
    void a_stretch_holds_the_cues_around_a_position_data()
    {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<qint64>("from_ms");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<qint64>("first_start_ms");
        QTest::newRow("subrip, from the start")
            << "srt" << qint64(0) << QStringList{"Au début", "Au milieu"} << qint64(5000);
        QTest::newRow("subrip, further on")
            << "srt" << qint64(30000) << QStringList{"Au milieu"} << qint64(40000);
        QTest::newRow("ass, further on")
            << "ass" << qint64(30000) << QStringList{"Au milieu"} << qint64(40000);
        // Past the stretch's length from the film's start: its end is a time of the film.
        QTest::newRow("ass, late") << "ass" << qint64(90000) << QStringList{"Bien plus tard"}
                                   << qint64(200000);
    }

    // A film of four minutes with lines at 5 s, 40 s and 3 min 20: a stretch read from a
    // position holds the lines of the next two minutes, at their own times, and leaves nothing
    // in the cache; the whole track read afterwards holds them all.
    void a_stretch_holds_the_cues_around_a_position()
    {
        QFETCH(QString, codec);
        QFETCH(qint64, from_ms);
        QFETCH(QStringList, expected);
        QFETCH(qint64, first_start_ms);
        QTemporaryDir dir;
        const QString srt = dir.filePath(QStringLiteral("lines.srt"));
        // The literal is split after \xA9 because b is a hexadecimal digit: written together, the
        // compiler would read \xA9b as one escape.
        test::write_file(srt, "1\n00:00:05,000 --> 00:00:07,000\nAu d\xC3\xA9"
                              "but\n\n"
                              "2\n00:00:40,000 --> 00:00:42,000\nAu milieu\n\n"
                              "3\n00:03:20,000 --> 00:03:22,000\nBien plus tard\n");
        const QString film = dir.filePath(QStringLiteral("Long.mkv"));
        ProcessOptions options;
        options.timeout_seconds = 120;
        // The film is made by ffmpeg, which has to be installed where the tests run. At 10 frames
        // a second, -g 50 puts keyframes no more than 5 s apart, so there are places to seek to
        // near each position asked for.
        QVERIFY(orvela_subprocess_check_call({QStringLiteral("ffmpeg"),
                                              "-v",
                                              "error",
                                              "-y",
                                              "-f",
                                              "lavfi",
                                              "-i",
                                              "testsrc=size=160x90:rate=10:duration=240",
                                              "-i",
                                              srt,
                                              "-map",
                                              "0:v",
                                              "-map",
                                              "1:s",
                                              "-c:v",
                                              "libx264",
                                              "-preset",
                                              "ultrafast",
                                              "-g",
                                              "50",
                                              "-c:s",
                                              codec,
                                              film},
                                             options)
                    .ok);
        // The video is mapped first and takes index 0, so the subtitles are stream 1.
        SubtitleTrack track = stream(film, 1);
        // "srt" is the name given to ffmpeg for encoding, while a stream report calls the same
        // format "subrip", and a track carries the reported name. "ass" is the same in both.
        track.codec = codec == QLatin1String("srt") ? QStringLiteral("subrip") : codec;
        const QString cache = dir.filePath(QStringLiteral("cache"));
        QVERIFY(subtitle_track_needs_pass(track, cache));

        const LoadedSubtitles stretch = load_subtitle_stretch(track, from_ms, cache);
        QVERIFY(stretch.readable);
        QVERIFY(!stretch.whole());
        QCOMPARE(stretch.covered_from_ms, from_ms);
        QCOMPARE(stretch.covered_to_ms, from_ms + SUBTITLE_STRETCH_MS);
        QCOMPARE(texts(stretch.cues), expected);
        // Reading the first cue relies on the comparison above, which has already ended the test
        // if the list came back empty.
        QCOMPARE(stretch.cues.first().start_ms, first_start_ms);
        // For ass, the script has to hold the lines of the stretch and no others; for subrip, none
        // of the three.
        for (const QString& line :
             {QStringLiteral("Au début"), QStringLiteral("Au milieu"), QStringLiteral("Bien plus tard")}) {
            QCOMPARE(stretch.styled_script.contains(line.toUtf8()),
                     codec == QLatin1String("ass") && expected.contains(line));
        }
        // A directory that does not exist lists no files either, so this holds whether or not the
        // stretch created it.
        QCOMPARE(QDir(cache).entryList(QDir::Files), QStringList{});
        // A partial read must not count as the whole track, or the lines outside the stretch would
        // never be loaded.
        QVERIFY(subtitle_track_needs_pass(track, cache));

        // Reading the whole track fills the cache, which is why the same question is answered the
        // other way below.
        const LoadedSubtitles whole = load_subtitle_track(track, cache);
        QVERIFY(whole.whole());
        QCOMPARE(texts(whole.cues), (QStringList{"Au début", "Au milieu", "Bien plus tard"}));
        QCOMPARE(whole.styled_script.contains("Bien plus tard"), codec == QLatin1String("ass"));
        QVERIFY(!subtitle_track_needs_pass(track, cache));
    }

    void styled_tracks_keep_their_script_data()
    {
        QTest::addColumn<bool>("embedded");
        QTest::newRow("ass file") << false;
        QTest::newRow("ass stream in matroska") << true;
    }
    // A styled track comes back in two forms: plain cue texts, and the script those texts were
    // taken from. Both are checked for a file beside a video and for a stream inside one.
    void styled_tracks_keep_their_script()
    {
        QFETCH(bool, embedded);
        QTemporaryDir dir;
        SubtitleTrack track;
        if (embedded) {
            track = stream(test::clip_path(test::Clip::Mkv_Subtitles), 3);
            // Set by hand because stream() leaves it out. The file case sets no codec, and its
            // track has to be recognised as styled all the same.
            track.codec = QStringLiteral("ass");
        } else {
            const QString ass = dir.filePath(QStringLiteral("Film.en.ass"));
            QVERIFY(QFile::copy(QStringLiteral(ORVELA_TEST_DATA_DIR "/subtitles/clip.en.ass"), ass));
            track = file(ass);
        }
        QVERIFY(subtitle_track_is_styled(track));
        const LoadedSubtitles loaded = load_subtitle_track(track, dir.filePath(QStringLiteral("cache")));
        QVERIFY(loaded.readable);
        QCOMPARE(texts(loaded.cues), (QStringList{"Hello there", "Up top"}));
        // The script as the file gives it, styles and override tags included.
        QVERIFY(loaded.styled_script.contains("[V4+ Styles]"));
        // The override tag is gone from the cue text "Up top" compared above, but has to remain in
        // the script, where it places the line on the screen.
        QVERIFY(loaded.styled_script.contains("{\\an8}Up top"));
        // A plain track has none.
        QVERIFY(load_subtitle_track(stream(test::clip_path(test::Clip::Mkv_Subtitles), 2), dir.path())
                    .styled_script.isEmpty());
    }

    void unreadable_tracks_are_told_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("srt without a cue") << "Film.srt" << QByteArray("just some words\n");
        QTest::newRow("ass that is junk") << "Film.ass" << QByteArray("\x01\x02 not ass at all");
        // An empty name means that no file is written, so the path stays on missing.srt.
        QTest::newRow("gone") << "" << QByteArray();
    }
    void unreadable_tracks_are_told()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("missing.srt"));
        if (!name.isEmpty()) {
            path = dir.filePath(name);
            test::write_file(path, bytes);
        }
        const LoadedSubtitles loaded = load_subtitle_track(file(path), dir.filePath(QStringLiteral("cache")));
        QVERIFY(!loaded.readable);
        QVERIFY(loaded.cues.isEmpty());
    }

    // Asking for a stream the clip does not have must fail without leaving a file in the cache,
    // where a later load could take it for a finished conversion.
    void a_missing_stream_is_unreadable()
    {
        QTemporaryDir cache;
        const LoadedSubtitles loaded =
            load_subtitle_track(stream(test::clip_path(test::Clip::Mp4_5s), 7), cache.path());
        QVERIFY(!loaded.readable);
        QCOMPARE(QDir(cache.path()).entryList(QDir::Files), QStringList{});
    }

    void choices_are_remembered_per_video()
    {
        test::LibraryFixture library(QStringLiteral("subtitle_choices"));
        Database& db = library.db();
        const qint64 film = library.add({{"title", "Film"}});
        const qint64 other = library.add({{"title", "Other"}});

        // Nothing chosen yet, and the library file has no table for it.
        QCOMPARE(fetch_subtitle_choice(db, film), std::nullopt);
        // Reading a choice must not create the table; it appears with the first choice stored.
        QCOMPARE(db.query_value("SELECT COUNT(*) FROM sqlite_master WHERE name = 'subtitle_choices'").toInt(),
                 0);

        store_subtitle_choice(db, film, SubtitleChoice{QStringLiteral("file:Film.fr.srt"), -300});
        // A choice of no subtitles is stored like any other, so it reads back as a choice and not
        // as std::nullopt, which stands for a video where nothing was chosen.
        store_subtitle_choice(db, other, SubtitleChoice{QString(), 0}); // chose none
        QCOMPARE(fetch_subtitle_choice(db, film), (SubtitleChoice{QStringLiteral("file:Film.fr.srt"), -300}));
        QCOMPARE(fetch_subtitle_choice(db, other), (SubtitleChoice{QString(), 0}));

        // The second store replaces the film's first choice. The offset of 99,000,000 ms, more
        // than 27 hours, comes back cut to SUBTITLE_OFFSET_LIMIT_MS.
        store_subtitle_choice(db, film, SubtitleChoice{QStringLiteral("stream:2"), 99'000'000});
        QCOMPARE(fetch_subtitle_choice(db, film),
                 (SubtitleChoice{QStringLiteral("stream:2"), SUBTITLE_OFFSET_LIMIT_MS}));

        // A damaged offset moves nothing.
        db.execute("UPDATE subtitle_choices SET offset_ms = 'abc' WHERE video_id = ?", {film});
        // SQLite lets text into the column, so the reader has to cope with it: 'abc' reads as 0,
        // and the choice itself is still found.
        QCOMPARE(fetch_subtitle_choice(db, film)->offset_ms, 0);
    }
};

// Runs with a QCoreApplication only, so the tests need no display.
QTEST_GUILESS_MAIN(TestSubtitleLoading)
#include "tst_subtitle_loading.moc"
