// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include "media/ffmpeg_locator.h"
#include "media/media_probe.h"
#include "support/test_clips.h"
#include "support/test_environment.h"

using namespace orvela;

// Turns ffprobe answers into MediaProbe values and checks what is read, first from JSON written
// out here and then from real clips. Qt Test runs each private slot and feeds the rows of a slot
// ending in _data to the slot of the same name without that ending, so the column names and types
// must match the QFETCH calls. The slots with literal input need neither a tool nor a file; only
// the last one looks for ffprobe. No state passes from one slot to another.
class TestMediaProbe : public QObject {
    Q_OBJECT

private slots:
    void reads_the_picture_of_an_answer_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("display_width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<bool>("interlaced");
        QTest::addColumn<QString>("transfer");

        // The shown width is the stored width times the sample aspect: 720 × 64 / 45 = 1024. The
        // height is left alone, and the field order "tt" counts as interlaced.
        QTest::newRow("PAL DVD, 16:9 in 720x576")
            << QByteArray(R"({"streams": [{"index": 0, "codec_type": "video", "width": 720, "height": 576,
                "sample_aspect_ratio": "64:45", "field_order": "tt"}]})")
            << 1024 << 576 << 0 << true << QString();
        QTest::newRow("square pixels, progressive")
            << QByteArray(R"({"streams": [{"index": 0, "codec_type": "video", "width": 1920, "height": 1080,
                "sample_aspect_ratio": "1:1", "field_order": "progressive"}]})")
            << 1920 << 1080 << 0 << false << QString();
        // A ratio of 0:1 taken literally would give a width of zero, so the stored 640 must come
        // back unchanged. A missing field order reads as not interlaced.
        QTest::newRow("no aspect written, 0:1 and nonsense read as square")
            << QByteArray(R"({"streams": [{"index": 0, "codec_type": "video", "width": 640, "height": 480,
                "sample_aspect_ratio": "0:1"}]})")
            << 640 << 480 << 0 << false << QString();
        // The sign is turned round: a matrix rotation of -90 is stored as 90. The display width
        // stays 1920, so it does not take the rotation into account.
        QTest::newRow("phone video, display matrix turned back a quarter")
            << QByteArray(R"({"streams": [{"index": 0, "codec_type": "video", "width": 1920, "height": 1080,
                "side_data_list": [{"side_data_type": "Display Matrix", "rotation": -90}]}]})")
            << 1920 << 1080 << 90 << false << QString();
        // The tag holds text and keeps its sign, unlike the display matrix above: "270" stays 270.
        QTest::newRow("older rotate tag")
            << QByteArray(R"({"streams": [{"index": 0, "codec_type": "video", "width": 1280, "height": 720,
                "tags": {"rotate": "270"}}]})")
            << 1280 << 720 << 270 << false << QString();
        QTest::newRow("HDR10")
            << QByteArray(R"({"streams": [{"index": 0, "codec_type": "video", "width": 3840, "height": 2160,
                "color_transfer": "smpte2084", "color_primaries": "bt2020", "pix_fmt": "yuv420p10le"}]})")
            << 3840 << 2160 << 0 << false << QStringLiteral("smpte2084");
        // The first video stream is marked as an attached picture, so main_video() must pass over
        // it and give the 1280x544 stream. Taking the first stream of kind video would fail here.
        QTest::newRow("a cover picture comes first, the film second")
            << QByteArray(R"({"streams": [{"index": 0, "codec_type": "video", "width": 600, "height": 600,
                "disposition": {"attached_pic": 1}},
                {"index": 1, "codec_type": "video", "width": 1280, "height": 544}]})")
            << 1280 << 544 << 0 << false << QString();
        // Numbers that are negative or too large for an int become 0 instead of wrapping. The
        // absurd aspect and rotation must do no harm either, and the stream itself is still kept,
        // since the test asks for a main video in this row too.
        QTest::newRow("damaged sizes read as none")
            << QByteArray(R"({"streams": [{"index": 0, "codec_type": "video", "width": -5, "height": 1e300,
                "sample_aspect_ratio": "999999:1", "tags": {"rotate": "1e308"}}]})")
            << 0 << 0 << 0 << false << QString();
    }

    void reads_the_picture_of_an_answer()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, display_width);
        QFETCH(int, height);
        QFETCH(int, rotation);
        QFETCH(bool, interlaced);
        QFETCH(QString, transfer);
        const MediaProbe probe = parse_media_probe_json(json);
        QVERIFY(probe.read);
        const ProbedStream* video = probe.main_video();
        // A failed QVERIFY leaves the slot, so the pointer is not followed below when no video was
        // found.
        QVERIFY(video);
        QCOMPARE(video->display_width(), display_width);
        QCOMPARE(video->height, height);
        QCOMPARE(video->rotation, rotation);
        QCOMPARE(video->interlaced(), interlaced);
        QCOMPARE(video->color_transfer, transfer);
    }

    void reads_chapters_in_time_order()
    {
        // The answer lists its chapters out of order and has an empty stream list, which still
        // counts as read. Four go in and three come out: the one whose start is "nope" is dropped,
        // because it has no place in time.
        const MediaProbe probe = parse_media_probe_json(R"({"streams": [], "chapters": [
            {"id": 2, "start_time": "600.000000", "end_time": "1200.5", "tags": {"title": "Deux"}},
            {"id": 1, "start_time": "0.000000", "end_time": "600.000000", "tags": {"title": " Un\n"}},
            {"id": 3, "start_time": "1300", "end_time": "1250"},
            {"id": 4, "start_time": "nope", "end_time": "1"}]})");
        QVERIFY(probe.read);
        QCOMPARE(probe.chapters.size(), 3);
        // The title " Un\n" loses the space and line break around it. The extra parentheses keep
        // the commas inside the braces from being taken as separate macro arguments.
        QCOMPARE(probe.chapters.at(0), (ProbedChapter{0.0, 600.0, QStringLiteral("Un")}));
        QCOMPARE(probe.chapters.at(1), (ProbedChapter{600.0, 1200.5, QStringLiteral("Deux")}));
        // An end before its start is read as the start: no chapter runs backwards.
        QCOMPARE(probe.chapters.at(2), (ProbedChapter{1300.0, 1300.0, QString()}));
    }

    void anything_else_is_an_empty_probe_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("ffmpeg's human report") << QByteArray("Input #0, matroska,webm, from 'a.mkv':\n");
        QTest::newRow("a list, not an object") << QByteArray("[1, 2]");
        // This is valid JSON but has no stream list, which makes it unread. The chapter test shows
        // the other side of the rule: a list that is present but empty is read.
        QTest::newRow("an object without streams") << QByteArray(R"({"error": {"code": -2}})");
        // The text breaks off inside the first stream, and nothing of that stream may be kept.
        QTest::newRow("cut short") << QByteArray("{\"streams\": [{\"index\": 0, \"codec_type\": \"vid");
    }

    void anything_else_is_an_empty_probe()
    {
        QFETCH(QByteArray, bytes);
        const MediaProbe probe = parse_media_probe_json(bytes);
        QVERIFY(!probe.read);
        QVERIFY(probe.streams.isEmpty());
        QVERIFY(probe.chapters.isEmpty());
        QCOMPARE(probe.main_video(), nullptr);
    }

    void names_formats_as_people_know_them_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("AV1") << "av1"
                             << "AV1";
        QTest::newRow("HEVC") << "hevc"
                              << "HEVC (H.265)";
        QTest::newRow("MPEG-2") << "mpeg2video"
                                << "MPEG-2";
        QTest::newRow("transport stream") << "mpegts"
                                          << "MPEG-TS";
        // ffprobe names this container with a comma-separated list, and the whole list maps to one
        // name.
        QTest::newRow("Matroska as ffprobe writes it") << "matroska,webm"
                                                       << "Matroska";
        // A name without an entry of its own falls back to its capitals, so the result still says
        // something.
        QTest::newRow("unknown, in capitals") << "cavs"
                                              << "CAVS";
    }

    void names_formats_as_people_know_them()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(media_format_display_name(name), shown);
    }

    void reads_real_files()
    {
        // The application directory is set up before the cache is reset, so the lookup below
        // starts afresh in this test's own surroundings.
        test::make_app_dir(QStringLiteral("media-probe"));
        reset_ffmpeg_cache_for_tests();
        QVERIFY2(!get_ffprobe_exe().isEmpty(), "the tests need ffprobe on the search path");

        const MediaProbe wide = read_media_probe(test::clip_path(test::Clip::Mkv_Anamorphic));
        QVERIFY(wide.main_video());
        QCOMPARE(wide.main_video()->width, 720);
        // The same pair as in the literal PAL row, 720 stored and 1024 shown, now from a file that
        // ffprobe has read.
        QCOMPARE(wide.main_video()->display_width(), 1024);
        QCOMPARE(wide.container, QStringLiteral("matroska,webm"));
        QCOMPARE(wide.of_kind(QStringLiteral("audio")).size(), 1);

        const MediaProbe chapters = read_media_probe(test::clip_path(test::Clip::Mkv_Chapters));
        QCOMPARE(chapters.chapters.size(), 3);
        QCOMPARE(chapters.chapters.at(1).title, QStringLiteral("La poursuite"));
        QCOMPARE(chapters.chapters.at(1).start_seconds, 2.0);
        // The accented title also shows that text from the tool is decoded as UTF-8.
        QCOMPARE(chapters.chapters.at(2).title, QStringLiteral("Générique"));

        const MediaProbe ts = read_media_probe(test::clip_path(test::Clip::Ts_Mpeg2));
        QCOMPARE(ts.container, QStringLiteral("mpegts"));
        QVERIFY(ts.main_video());
        QCOMPARE(ts.main_video()->codec, QStringLiteral("mpeg2video"));

        // A path to no file and an empty path both answer with an unread probe, so callers test
        // the read flag.
        QVERIFY(!read_media_probe(test::sandbox_root() + QStringLiteral("/missing.mkv")).read);
        QVERIFY(!read_media_probe(QString()).read);
    }
};

// The guiless main builds a QCoreApplication, so the test runs without a display. The moc file is
// included after it because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestMediaProbe)
#include "tst_media_probe.moc"
