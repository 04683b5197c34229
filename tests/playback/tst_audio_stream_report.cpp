// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include "app/app_paths.h"
#include "media/ffmpeg_locator.h"
#include "playback/audio_stream_report.h"
#include "support/test_clips.h"
#include "support/test_environment.h"

using namespace orvela;

namespace {

using Streams = QList<AudioStreamInfo>;

// Checks the way from ffprobe's JSON to a list of audio streams, and from a language code to the
// name shown for it. The parsing table feeds bytes straight to the parser, so it needs neither a
// file nor a process. The last test goes the whole way, running ffprobe on real clips, and so
// depends on the program being installed. Expected entries are built in the order index, language,
// title.
AudioStreamInfo stream(int index, const QString& language, const QString& title)
{
    return AudioStreamInfo{index, language, title};
}

} // namespace

// The data column holds a list of these, and Qt registers a QList by itself once its element type
// is declared.
Q_DECLARE_METATYPE(AudioStreamInfo)

namespace QTest {
// QtTest calls this to print the entries that differ when a comparison fails, for example {1,
// 'fre', 'Français'}. It frees the result with delete[], so the text must come from qstrdup and
// not point into a temporary.
template <> char* toString(const AudioStreamInfo& info)
{
    // Language and title go in through one call, which fills both places in a single pass: a
    // percent sign in the language is not taken for the title's place.
    return qstrdup(
        QStringLiteral("{%1, '%2', '%3'}").arg(info.index).arg(info.language, info.title).toUtf8());
}
} // namespace QTest

// The slots share no state and can run in any order; only reads_real_file needs a directory and
// ffprobe.
class TestAudioStreamReport : public QObject {
    Q_OBJECT

private slots:
    void parses_report_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<Streams>("expected");

        QTest::newRow("two tagged tracks")
            << QByteArray(R"({"streams": [
                {"index": 0, "codec_type": "video", "codec_name": "h264", "tags": {"title": "Picture"}},
                {"index": 1, "codec_type": "audio", "codec_name": "aac",
                 "tags": {"language": "fre", "title": "Fran\u00e7ais", "ENCODER": "Lavc59.37.100 aac"}},
                {"index": 2, "codec_type": "audio", "codec_name": "aac",
                 "tags": {"language": "eng", "title": "English"}}]})")
            << Streams{stream(1, "fre", "Français"), stream(2, "eng", "English")};

        // "und" reads as no language, and the handler name is not taken for a title.
        QTest::newRow("undetermined language, no title") << QByteArray(R"({"streams": [
                {"index": 0, "codec_type": "video", "tags": {"language": "und"}},
                {"index": 1, "codec_type": "audio", "tags": {"language": "und", "handler_name": "SoundHandler"}}]})")
                                                         << Streams{stream(1, "", "")};

        QTest::newRow("no tags at all") << QByteArray(R"({"streams": [{"index": 0, "codec_type": "video"},
                                                                     {"index": 1, "codec_type": "audio"}]})")
                                        << Streams{stream(1, "", "")};

        // In a raw string \n is a JSON escape, so the parsed title holds a real line break, which
        // must come out as one space.
        QTest::newRow("upper-case tag names, a title over two lines")
            << QByteArray(R"({"streams": [{"index": 1, "codec_type": "audio",
                "tags": {"LANGUAGE": "jpn", "TITLE": "Commentary\nwith the director"}}]})")
            << Streams{stream(1, "jpn", "Commentary with the director")};

        QTest::newRow("a subtitle's title is not the audio's") << QByteArray(R"({"streams": [
                {"index": 1, "codec_type": "audio", "tags": {"language": "ger"}},
                {"index": 2, "codec_type": "subtitle", "tags": {"language": "eng", "title": "Subtitles"}}]})")
                                                               << Streams{stream(1, "ger", "")};

        QTest::newRow("video only") << QByteArray(R"({"streams": [{"index": 0, "codec_type": "video"}]})")
                                    << Streams{};

        // The stream is kept, with -1 and empty texts in place of the values that cannot be used,
        // so the number of tracks stays right.
        QTest::newRow("values of the wrong type")
            << QByteArray(R"({"streams": [{"index": "x", "codec_type": "audio",
                "tags": {"language": 7, "title": ["a"]}}]})")
            << Streams{stream(-1, "", "")};

        QTest::newRow("not a media file")
            << QByteArray("e.mp4: Invalid data found when processing input\n") << Streams{};

        QTest::newRow("empty answer") << QByteArray() << Streams{};

        // A title holding what looks like JSON or a stream stays one title.
        QTest::newRow("a title that looks like a stream")
            << QByteArray("{\"streams\": [{\"index\": 1, \"codec_type\": \"audio\", \"tags\": "
                          "{\"language\": \"ita\", \"title\": "
                          "\"\\\"}, {\\\"index\\\": 9, \\\"codec_type\\\": \\\"audio\\\"\"}}]}")
            << Streams{stream(1, "ita", "\"}, {\"index\": 9, \"codec_type\": \"audio\"")};
    }

    void parses_report()
    {
        QFETCH(QByteArray, json);
        QFETCH(Streams, expected);
        // Parsing keeps the streams of all kinds; picking the audio ones is a second step, and the
        // rows with video and subtitles test it.
        QCOMPARE(audio_streams_of(parse_media_probe_json(json)), expected);
    }

    void language_names_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        // Written in French for a French window.
        QTest::newRow("bibliographic code") << "fre"
                                            << "Français";
        QTest::newRow("terminology code") << "deu"
                                          << "Allemand";
        QTest::newRow("two letters") << "en"
                                     << "Anglais";
        QTest::newRow("upper case") << "ENG"
                                    << "Anglais";
        QTest::newRow("Japanese") << "jpn"
                                  << "Japonais";
        QTest::newRow("Spanish") << "spa"
                                 << "Espagnol";
        QTest::newRow("a rare language keeps the player's name") << "haw"
                                                                 << "Hawaiian";
        // This code and "zxx" name no language and give an empty text, unlike an unknown code,
        // which is shown as it stands.
        QTest::newRow("undetermined") << "und"
                                      << "";
        QTest::newRow("no linguistic content") << "zxx"
                                               << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("unknown code kept") << "qqq"
                                           << "qqq";
    }

    void language_names()
    {
        QFETCH(QString, code);
        QFETCH(QString, expected);
        QCOMPARE(audio_language_name(code), expected);
    }

    void reads_real_file()
    {
        test::make_app_dir(QStringLiteral("audio-report"));
        // Comes before the first request for ffprobe, so that the lookup below starts afresh.
        reset_ffmpeg_cache_for_tests();
        // Stops here with a clear message rather than letting the comparisons below fail without a
        // reason.
        QVERIFY2(!get_ffprobe_exe().isEmpty(), "the tests need ffprobe on the search path");

        const Streams two = read_audio_stream_report(test::clip_path(test::Clip::Mkv_TwoAudio));
        // The outer parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(two, (Streams{stream(1, "fre", "Français"), stream(2, "eng", "English")}));
        QCOMPARE(read_audio_stream_report(test::clip_path(test::Clip::Mp4_NoAudio)), Streams{});

        // A file name with a quote and spaces reaches ffmpeg as one argument.
        const QString odd = test::sandbox_root() + QStringLiteral("/l'été (VO) two.mkv");
        // Checked by itself, so that a failed copy is not mistaken for a failed reading.
        QVERIFY(test::copy_clip(test::Clip::Mkv_TwoAudio, odd));
        QCOMPARE(read_audio_stream_report(odd).size(), 2);

        // A missing file and an empty path give the same empty list as a clip without audio, so a
        // caller cannot tell them apart by the result.
        QCOMPARE(read_audio_stream_report(test::sandbox_root() + QStringLiteral("/missing.mkv")), Streams{});
        QCOMPARE(read_audio_stream_report(QString()), Streams{});
    }
};

QTEST_GUILESS_MAIN(TestAudioStreamReport)
#include "tst_audio_stream_report.moc"
