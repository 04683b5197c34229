// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <QTemporaryDir>

#include "library/database.h"
#include "playback/audio_stream_report.h"
#include "playback/subtitle_loader.h"
#include "playback/subtitle_store.h"
#include "support/library_fixture.h"
#include "support/test_clips.h"
#include "support/test_files.h"

using namespace orvela;

namespace {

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

QStringList texts(const QList<SubtitleCue>& cues)
{
    QStringList out;
    for (const SubtitleCue& c : cues) {
        out << c.text;
    }
    return out;
}

} // namespace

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
            labels << QStringLiteral("%1 %2 %3").arg(t.stream_index).arg(t.codec, subtitle_track_label(t));
        }
        QCOMPARE(labels,
                 (QStringList{"2 subrip Français (forcé)", "3 subrip Anglais (SDH)",
                              "4 hdmv_pgs_subtitle Anglais (image, non pris en charge)", "5 ass Piste 5"}));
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
        QTest::addColumn<int>("clip");
        QTest::addColumn<int>("stream");
        QTest::addColumn<QStringList>("expected");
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
        const LoadedSubtitles loaded =
            load_subtitle_track(::stream(test::clip_path(test::Clip(clip)), stream), cache.path());
        QVERIFY(loaded.readable);
        QCOMPARE(texts(loaded.cues), expected);
    }

    void conversions_are_made_once_and_follow_the_source()
    {
        QTemporaryDir videos;
        QTemporaryDir cache;
        const QString ass = videos.filePath(QStringLiteral("Film.en.ass"));
        QVERIFY(QFile::copy(QStringLiteral(ORVELA_TEST_DATA_DIR "/subtitles/clip.en.ass"), ass));
        const SubtitleTrack track = file(ass);

        QCOMPARE(texts(load_subtitle_track(track, cache.path()).cues),
                 (QStringList{"Hello there", "Up top"}));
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
        edited.close();
        QVERIFY(subtitle_cache_file(track, cache.path()) != cached);
        QCOMPARE(texts(load_subtitle_track(track, cache.path()).cues),
                 (QStringList{"Hello there", "Up top", "Added"}));

        // Nothing was written beside the video.
        QCOMPARE(QDir(videos.path()).entryList(QDir::Files), QStringList{"Film.en.ass"});
    }

    void unreadable_tracks_are_told_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("srt without a cue") << "Film.srt" << QByteArray("just some words\n");
        QTest::newRow("ass that is junk") << "Film.ass" << QByteArray("\x01\x02 not ass at all");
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
        QCOMPARE(db.query_value("SELECT COUNT(*) FROM sqlite_master WHERE name = 'subtitle_choices'").toInt(),
                 0);

        store_subtitle_choice(db, film, SubtitleChoice{QStringLiteral("file:Film.fr.srt"), -300});
        store_subtitle_choice(db, other, SubtitleChoice{QString(), 0}); // chose none
        QCOMPARE(fetch_subtitle_choice(db, film), (SubtitleChoice{QStringLiteral("file:Film.fr.srt"), -300}));
        QCOMPARE(fetch_subtitle_choice(db, other), (SubtitleChoice{QString(), 0}));

        store_subtitle_choice(db, film, SubtitleChoice{QStringLiteral("stream:2"), 99'000'000});
        QCOMPARE(fetch_subtitle_choice(db, film),
                 (SubtitleChoice{QStringLiteral("stream:2"), SUBTITLE_OFFSET_LIMIT_MS}));

        // A damaged offset moves nothing.
        db.execute("UPDATE subtitle_choices SET offset_ms = 'abc' WHERE video_id = ?", {film});
        QCOMPARE(fetch_subtitle_choice(db, film)->offset_ms, 0);
    }
};

QTEST_GUILESS_MAIN(TestSubtitleLoading)
#include "tst_subtitle_loading.moc"
