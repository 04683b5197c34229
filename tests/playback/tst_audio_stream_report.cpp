/*
 * Checks how ffmpeg's text report on a file becomes a list of audio streams, and how language
 * codes become names to show. Most cases give parse_audio_stream_report() a written report, so
 * they need no ffmpeg and can hold odd input such as a misleading file name. The last test runs
 * read_audio_stream_report() on real clips and so needs ffmpeg to be found. Wherever there is no
 * audio stream to report, the expected result is an empty list.
 */
#include <QtTest>

#include "app/app_paths.h"
#include "media/ffmpeg_locator.h"
#include "playback/audio_stream_report.h"
#include "support/test_clips.h"
#include "support/test_environment.h"

using namespace orvela;

namespace {

using Streams = QList<AudioStreamInfo>;

// Plain literals become QString here, decoded as UTF-8, so "Français" equals the title spelled out
// in bytes in the reports.
AudioStreamInfo stream(int index, const QString& language, const QString& title)
{
    return AudioStreamInfo{index, language, title};
}

} // namespace

// Lets a list of these be a test data column: addColumn() accepts only declared types, and a QList
// of a declared type counts as one.
Q_DECLARE_METATYPE(AudioStreamInfo)

namespace QTest {
// QCOMPARE calls this to print list entries that differ. QtTest frees the text with delete[],
// hence the copy made by qstrdup(). Language and title are filled in by one arg() call, so a
// percent sign in the first cannot be taken for a placeholder.
template <> char* toString(const AudioStreamInfo& info)
{
    return qstrdup(
        QStringLiteral("{%1, '%2', '%3'}").arg(info.index).arg(info.language, info.title).toUtf8());
}
} // namespace QTest

class TestAudioStreamReport : public QObject {
    Q_OBJECT

private slots:
    void parses_report_data()
    {
        QTest::addColumn<QByteArray>("report");
        QTest::addColumn<QString>("input_name");
        QTest::addColumn<Streams>("expected");

        // The index is the number after "#0:", so the first audio track is 1, not 0. The video's
        // title, "Picture", must not reach a track. The literal is broken after \xa7 because a hex
        // escape would also swallow the "a" that follows.
        QTest::newRow("two tagged tracks")
            << QByteArray("Input #0, matroska,webm, from 'two.mkv':\n"
                          "  Metadata:\n"
                          "    ENCODER         : Lavf59.27.100\n"
                          "  Duration: 00:00:06.02, start: 0.000000\n"
                          "  Stream #0:0: Video: h264, yuv420p, 320x180\n"
                          "    Metadata:\n"
                          "      title           : Picture\n"
                          "  Stream #0:1(fre): Audio: aac (LC), 44100 Hz\n"
                          "    Metadata:\n"
                          "      title           : Fran\xc3\xa7"
                          "ais\n"
                          "      ENCODER         : Lavc59.37.100 aac\n"
                          "  Stream #0:2(eng): Audio: aac (LC), 44100 Hz\n"
                          "    Metadata:\n"
                          "      title           : English\n"
                          "At least one output file must be specified\n")
            << QString() << Streams{stream(1, "fre", "Français"), stream(2, "eng", "English")};

        // Lines end in \r\n, and an id in brackets stands between the index and the language.
        // "und" comes out as an empty language, and handler_name is not taken for a title.
        QTest::newRow("mp4 ids, undetermined language, no title")
            << QByteArray("Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'a.mp4':\r\n"
                          "  Stream #0:0[0x1](und): Video: h264 (avc1 / 0x31637661)\r\n"
                          "  Stream #0:1[0x2](und): Audio: aac (LC) (mp4a / 0x6134706D), 44100 Hz\r\n"
                          "    Metadata:\r\n"
                          "      handler_name    : SoundHandler\r\n")
            << QString() << Streams{stream(1, "", "")};

        QTest::newRow("no language at all") << QByteArray("Input #0, avi, from 'b.avi':\n"
                                                          "  Stream #0:0: Video: mpeg4\n"
                                                          "  Stream #0:1: Audio: mp3, 48000 Hz\n")
                                            << QString() << Streams{stream(1, "", "")};

        // A line with an empty key continues the value before it, joined with a single space.
        QTest::newRow("title over two lines")
            << QByteArray("Input #0, matroska,webm, from 'c.mkv':\n"
                          "  Stream #0:1(jpn): Audio: opus\n"
                          "    Metadata:\n"
                          "      title           : Commentary\n"
                          "                      : with the director\n"
                          "      DURATION        : 00:00:06.023000000\n")
            << QString() << Streams{stream(1, "jpn", "Commentary with the director")};

        // The title belongs to stream 2, a subtitle; stream 1 has no metadata of its own and stays
        // untitled.
        QTest::newRow("title of a later block is not taken")
            << QByteArray("Input #0, matroska,webm, from 'd.mkv':\n"
                          "  Stream #0:1(ger): Audio: ac3\n"
                          "  Stream #0:2(eng): Subtitle: subrip\n"
                          "    Metadata:\n"
                          "      title           : Subtitles\n")
            << QString() << Streams{stream(1, "ger", "")};

        QTest::newRow("video only") << QByteArray("Input #0, mov,mp4, from 'v.mp4':\n"
                                                  "  Stream #0:0[0x1](und): Video: h264\n")
                                    << QString() << Streams{};

        // Without an "Input" line there are no streams to find, and the error text gives an empty
        // list.
        QTest::newRow("not a media file")
            << QByteArray("e.mp4: Invalid data found when processing input\n") << QString() << Streams{};

        QTest::newRow("empty report") << QByteArray() << QString() << Streams{};

        // A file name can hold a line break and a fake stream line of its own.
        const QString trap = QStringLiteral("x\n  Stream #0:9(spa): Audio: fake.mkv");
        // The report repeats the file name as it is, line break included. The parser is given the
        // name so that it can tell that text from the real report; otherwise a Spanish stream 9
        // would appear beside the Italian stream 1.
        QTest::newRow("stream line inside the file name")
            << (QByteArray("Input #0, matroska,webm, from '") + trap.toUtf8() +
                QByteArray("':\n  Stream #0:1(ita): Audio: aac\n"))
            << trap << Streams{stream(1, "ita", "")};

        // Streams of the second input start again at 0, so taking them in would give two entries
        // with the same index.
        QTest::newRow("only the first input counts") << QByteArray("Input #0, wav, from 'a.wav':\n"
                                                                   "  Stream #0:0: Audio: pcm_s16le\n"
                                                                   "Input #1, wav, from 'b.wav':\n"
                                                                   "  Stream #1:0(eng): Audio: pcm_s16le\n")
                                                     << QString() << Streams{stream(0, "", "")};
    }

    void parses_report()
    {
        QFETCH(QByteArray, report);
        QFETCH(QString, input_name);
        QFETCH(Streams, expected);
        QCOMPARE(parse_audio_stream_report(report, input_name), expected);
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
        // The expected name is English, unlike the French ones above: a language without a French
        // name here still gets a readable one.
        QTest::newRow("a rare language keeps the player's name") << "haw"
                                                                 << "Hawaiian";
        // "und" and "zxx" are valid codes that name no language, so they give an empty text and
        // not the code itself.
        QTest::newRow("undetermined") << "und"
                                      << "";
        QTest::newRow("no linguistic content") << "zxx"
                                               << "";
        QTest::newRow("empty") << ""
                               << "";
        // Unlike "und", a code that is not recognised is shown as it stands, so the information is
        // not lost.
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
        reset_ffmpeg_cache_for_tests();
        // Checked first so that a missing ffmpeg is named as the cause, instead of showing up as a
        // wrong stream list below.
        QVERIFY2(!get_ffmpeg_exe().isEmpty(), "the tests need ffmpeg on the search path");

        const Streams two = read_audio_stream_report(test::clip_path(test::Clip::Mkv_TwoAudio));
        // The same tags as in the first written report, this time from ffmpeg's real output.
        QCOMPARE(two, (Streams{stream(1, "fre", "Français"), stream(2, "eng", "English")}));
        QCOMPARE(read_audio_stream_report(test::clip_path(test::Clip::Mp4_NoAudio)), Streams{});

        // A file name with a quote and spaces reaches ffmpeg as one argument.
        const QString odd = test::sandbox_root() + QStringLiteral("/l'été (VO) two.mkv");
        QVERIFY(test::copy_clip(test::Clip::Mkv_TwoAudio, odd));
        // Two streams show that the whole path arrived; split at a space or cut at the quote, it
        // would name no existing file.
        QCOMPARE(read_audio_stream_report(odd).size(), 2);

        // A missing file and an empty path give the same empty list as a clip without sound, so a
        // caller cannot tell these cases apart by the result.
        QCOMPARE(read_audio_stream_report(test::sandbox_root() + QStringLiteral("/missing.mkv")), Streams{});
        QCOMPARE(read_audio_stream_report(QString()), Streams{});
    }
};

// No widgets are used here, so the tests run with a QCoreApplication and need no display.
QTEST_GUILESS_MAIN(TestAudioStreamReport)
#include "tst_audio_stream_report.moc"
