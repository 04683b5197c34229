// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

#include <optional>

#include "app/app_paths.h"
#include "app/process_launcher.h"
#include "media/ffmpeg_locator.h"
#include "media/video_duration.h"
#include "media_test_tools.h"
#include "support/test_clips.h"
#include "support/test_environment.h"

using namespace orvela;

class TestVideoDuration : public QObject {
    Q_OBJECT

private:
    QString m_app_dir;
    QString m_videos;

    // Puts a file with the given bytes into this row's video folder and returns its path. The
    // QFile is closed when it goes out of scope, so the content is on disk before the caller has
    // the path.
    QString write_file(const QString& name, const QByteArray& content)
    {
        const QString path = QDir(m_videos).filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(content);
        return path;
    }

private slots:
    void initTestCase()
    {
        // A failure here skips the whole class with a clear message, instead of letting each
        // measuring test fail with a puzzling 0.
        QVERIFY2(!test::system_ffmpeg().isEmpty(), "the tests need ffmpeg on the search path");
        QVERIFY2(!test::system_ffprobe().isEmpty(),
                 "the tests need ffprobe (package ffmpeg) on the search path");
    }

    // Runs before every row of a data-driven test, not just once per slot, so rows cannot see each
    // other's files or tools.
    void init()
    {
        m_app_dir = test::make_app_dir(QStringLiteral("duration"));
        m_videos = test::sandbox_root() + QStringLiteral("/duration-videos");
        // Clips left from an earlier row or run are removed before the folder is made again.
        QDir(m_videos).removeRecursively();
        QDir().mkpath(m_videos);
        reset_ffmpeg_cache_for_tests();
    }

    void cleanup() { reset_ffmpeg_cache_for_tests(); }

    void parses_the_report_data()
    {
        QTest::addColumn<QByteArray>("report");
        // The name of the file that was probed, which lets the parser recognise text in the report
        // that comes from the name. It is left empty where the name plays no part.
        QTest::addColumn<QString>("input_name");
        QTest::addColumn<double>("seconds");

        // 1 × 3600 + 2 × 60 + 3.5 = 3723.5. This fragment has neither indentation nor an input
        // header, and is still read.
        QTest::newRow("hours minutes fraction")
            << QByteArray("Duration: 01:02:03.50,") << QString() << 3723.5;
        QTest::newRow("not available")
            << QByteArray("  Duration: N/A, start: 0.000000, bitrate: N/A") << QString() << 0.0;
        QTest::newRow("empty report") << QByteArray() << QString() << 0.0;
        QTest::newRow("no fraction") << QByteArray("  Duration: 00:00:05, start: 0") << QString() << 5.0;
        QTest::newRow("spaces after the colon")
            << QByteArray("  Duration:   00:01:10.25,") << QString() << 70.25;
        // Without an input header the first line wins. Below, a report with a header and two full
        // length lines is refused instead.
        QTest::newRow("first of two")
            << QByteArray("  Duration: 00:00:04.00,\n  Duration: 00:00:09.00,") << QString() << 4.0;
        QTest::newRow("full report") << QByteArray(
                                            "ffmpeg version 5.1 Copyright (c) 2000-2022\n"
                                            "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from '/v/a.mp4':\n"
                                            "  Metadata:\n"
                                            "    major_brand     : isom\n"
                                            "  Duration: 00:00:05.00, start: 0.000000, bitrate: 131 kb/s\n"
                                            "  Stream #0:0[0x1](und): Video: h264\n"
                                            "At least one output file must be specified\n")
                                     << QString() << 5.0;
        QTest::newRow("bytes that are not utf-8")
            << QByteArray("Input #0, avi, from '/v/\xff\xfe.avi':\n  Duration: 00:02:00.00, start: 0\n")
            << QString() << 120.0;
        // The forged text stands behind a tag name on its line, so the line does not begin as the
        // length line does.
        QTest::newRow("title tag pretending to be the length")
            << QByteArray("Input #0, matroska,webm, from '/v/a.mkv':\n"
                          "  Metadata:\n"
                          "    title           : Duration: 10:00:00.00\n"
                          "  Duration: 00:00:06.00, start: 0.000000, bitrate: 100 kb/s\n")
            << QString() << 6.0;
        // The line break in the name puts a forged line at the very place where the real one would
        // begin. Given the name, the parser can pass over it and answer 5 s instead of 9 h 9 min 9
        // s.
        QTest::newRow("file name pretending to be the length")
            << QByteArray("Input #0, mov,mp4,m4a,3gp,3g2,mj2, from '/v/x\n"
                          "  Duration: 09:09:09.00.mp4':\n"
                          "  Duration: 00:00:05.00, start: 0.000000, bitrate: 131 kb/s\n")
            << QStringLiteral("/v/x\n  Duration: 09:09:09.00.mp4") << 5.0;
    }

    void reads_only_the_first_inputs_own_line_data()
    {
        QTest::addColumn<QByteArray>("report");
        QTest::addColumn<double>("seconds");
        // Every report below is built on this header, as only what follows the first input's own
        // header may count.
        const QByteArray header("Input #0, matroska,webm, from '/tmp/orvela-probe-x/probe.mkv':\n");
        QTest::newRow("tag named Duration") << header + "  Metadata:\n"
                                                        "    Duration        : 99:00:00.00\n"
                                                        "  Duration: 00:00:15.00, start: 0.000000\n"
                                            << 15.0;
        // ffmpeg continues a value with line breaks behind padding and a colon, so the forged text
        // does not start its line.
        QTest::newRow("tag value with a line break")
            << header + "  Metadata:\n"
                        "    title           : a\n"
                        "                    :   Duration: 99:00:00.00\n"
                        "  Duration: 00:00:15.00, start: 0.000000\n"
            << 15.0;
        // Indentation decides: the forged line has four spaces, the input's own line two.
        QTest::newRow("stream tag before the line")
            << header + "    Duration: 99:00:00.00\n  Duration: 00:00:07.50, start: 0\n"
            << 7.5;
        // The input's own line says N/A, and that is the answer. The stream's 15 s must not be
        // used in its place.
        QTest::newRow("only a stream's length") << header + "  Duration: N/A, start: 0\n"
                                                            "    DURATION        : 00:00:15.000000000\n"
                                                << 0.0;
        // The header of the next input closes the block, so its hour is not borrowed when the
        // first input has no length.
        QTest::newRow("second input does not count")
            << header + "  Duration: N/A\nInput #1, mov, from 'b':\n  Duration: 01:00:00.00\n"
            << 0.0;
        QTest::newRow("output block does not count")
            << header + "  Metadata:\nOutput #0, mp4, to 'o.mp4':\n  Duration: 01:00:00.00\n"
            << 0.0;
        QTest::newRow("a line before the first input does not count")
            << "  Duration: 09:00:00.00\n" + header + "  Duration: 00:00:03.00, start: 0\n"
            << 3.0;
        // The log line has a prefix in front of the word, so it is no candidate and does not make
        // the report ambiguous.
        QTest::newRow("a log line inside the block")
            << header + "[matroska @ 0x1] Duration: 09:00:00.00\n  Duration: 00:00:03.00, start: 0\n"
            << 3.0;
        // A line break in a tag's name gives a forged line with the right indentation and all the
        // usual fields. Two such lines, 99 h and 15 s, cannot be told apart, so the answer is 0
        // rather than a guess.
        QTest::newRow("tag name with a line break before the line")
            << header + "  Metadata:\n"
                        "    x\n  Duration: 99:00:00.00, start: 0.000000, bitrate: 1 kb/s\n: v\n"
                        "  Duration: 00:00:15.00, start: 0.000000, bitrate: 9 kb/s\n"
            << 0.0;
        // The same clash in the opposite order, with the true line first. Neither "take the first"
        // nor "take the last" would pass both rows.
        QTest::newRow("stream tag name with a line break after the line")
            << header + "  Duration: 00:00:15.00, start: 0.000000, bitrate: 9 kb/s\n"
                        "  Stream #0:0: Video: h264\n"
                        "    Metadata:\n"
                        "      y\n  Duration: 99:00:00.00, start: 0.000000, bitrate: 1 kb/s\n: v\n"
            << 0.0;
        // A lone carriage return ends a line just as a line feed does.
        QTest::newRow("carriage returns") << header + "\r  Duration: 00:00:02.00, start: 0\r" << 2.0;
    }

    void reads_only_the_first_inputs_own_line()
    {
        QFETCH(QByteArray, report);
        QFETCH(double, seconds);
        // Called without an input name, so the form of the report alone has to settle each row.
        QCOMPARE(parse_ffmpeg_duration_report(report), seconds);
    }

    void parses_the_ffprobe_answer_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<double>("seconds");
        QTest::newRow("length as ffprobe writes it")
            << QByteArray("{\n    \"format\": {\n        \"duration\": "
                          "\"5.000000\"\n    }\n}\n")
            << 5.0;
        QTest::newRow("hours with a fraction")
            << QByteArray("{\"format\": {\"duration\": \"3723.500000\"}}") << 3723.5;
        // The length may be a JSON number as well as the quoted text ffprobe writes.
        QTest::newRow("a number") << QByteArray("{\"format\": {\"duration\": 12.25}}") << 12.25;
        QTest::newRow("no length") << QByteArray("{\n    \"format\": {\n\n    }\n}\n") << 0.0;
        QTest::newRow("nothing at all") << QByteArray("{\n\n}\n") << 0.0;
        QTest::newRow("empty answer") << QByteArray() << 0.0;
        QTest::newRow("not json") << QByteArray("  Duration: 00:00:05.00, start: 0.000000") << 0.0;
        QTest::newRow("not available") << QByteArray("{\"format\": {\"duration\": \"N/A\"}}") << 0.0;
        // This row and the two after it hold text that converts to a double without error. A
        // successful conversion is therefore not enough: the value must also be finite and not
        // negative.
        QTest::newRow("negative") << QByteArray("{\"format\": {\"duration\": \"-4.000000\"}}") << 0.0;
        QTest::newRow("infinite") << QByteArray("{\"format\": {\"duration\": \"inf\"}}") << 0.0;
        QTest::newRow("not a number") << QByteArray("{\"format\": {\"duration\": \"nan\"}}") << 0.0;
        // Only "duration" inside the "format" of the top-level object counts. This row and the
        // next two put a believable 9 s in other places and expect 0.
        QTest::newRow("a stream's length only")
            << QByteArray("{\"streams\": [{\"duration\": \"9.000000\"}], \"format\": {}}") << 0.0;
        QTest::newRow("length outside the format") << QByteArray("{\"duration\": \"9.000000\"}") << 0.0;
        QTest::newRow("an array") << QByteArray("[{\"format\": {\"duration\": \"9.000000\"}}]") << 0.0;
        QTest::newRow("cut short") << QByteArray("{\"format\": {\"duration\": \"9.0") << 0.0;
    }

    void parses_the_ffprobe_answer()
    {
        QFETCH(QByteArray, json);
        QFETCH(double, seconds);
        QCOMPARE(parse_ffprobe_duration_json(json), seconds);
    }

    // Real clips whose tags or names try to pass for the length, measured with ffprobe and,
    // on a system without it, from ffmpeg's report.
    void crafted_files_keep_their_true_length_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("options"); // ffmpeg output options that plant the forgery
        QTest::addColumn<bool>("with_ffprobe");
        QTest::addColumn<double>("seconds");
        // One forgery, used for two rows. The ffprobe row expects 5 s in every case, so only the
        // result of ffmpeg's report is stored.
        struct Crafted {
            const char* tag;
            QString name;
            QStringList options;
            double report_seconds; // what ffmpeg's report gives
        };
        // Has the indentation and the fields of a real length line, so it cannot be told from one
        // by its form.
        const QString forged_line =
            QStringLiteral("  Duration: 99:00:00.00, start: 0.000000, bitrate: 1 kb/s");
        const QList<Crafted> crafted{
            {"tags and name with forged lines",
             QString::fromUtf8("faux\n  Duration: 99:00:00.00 \xEF\xBF\xBD.mkv"),
             {QStringLiteral("-metadata"), QStringLiteral("Duration=99:00:00.00"),
              QStringLiteral("-metadata"), QStringLiteral("title=x\n  Duration: 98:00:00.00\nInput #0, y")},
             5.0},
            {"tag value with a forged line",
             QStringLiteral("valeur.mkv"),
             {QStringLiteral("-metadata"), QStringLiteral("title=x\n") + forged_line},
             5.0},
            {"file name with a forged line",
             QStringLiteral("x\n  Duration: 99:00:00.00, start: 0.000000\n.mp4"),
             {},
             5.0},
            // A tag's name is printed as it is: the report then holds two lines of the length's
            // own form, and refuses to choose (0). ffprobe is not fooled.
            {"tag name with a line break and a forged line",
             QStringLiteral("nom.mp4"),
             {QStringLiteral("-metadata"), QStringLiteral("x\n") + forged_line + QStringLiteral("\n=v"),
              QStringLiteral("-movflags"), QStringLiteral("use_metadata_tags")},
             0.0},
        };
        // Each entry gives two rows, one per tool, so the four forgeries make eight rows.
        for (const Crafted& c : crafted) {
            QTest::addRow("%s, ffprobe", c.tag) << c.name << c.options << true << 5.0;
            QTest::addRow("%s, report without ffprobe", c.tag)
                << c.name << c.options << false << c.report_seconds;
        }
    }

    void crafted_files_keep_their_true_length()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, options);
        QFETCH(bool, with_ffprobe);
        QFETCH(double, seconds);
        const QString clip = QDir(m_videos).filePath(name);
        // The streams are copied from the 5 s clip, so the true length stays 5 s whatever the
        // options write into the tags. The arguments go as a list, which lets line breaks in names
        // and tags arrive intact. This runs before the search path is emptied below.
        const ProcessResult made = orvela_subprocess_run(
            QStringList{test::system_ffmpeg(), QStringLiteral("-v"), QStringLiteral("error"),
                        QStringLiteral("-i"), test::clip_path(test::Clip::Mp4_5s), QStringLiteral("-c"),
                        QStringLiteral("copy")} +
            options + QStringList{QStringLiteral("-y"), clip});
        // ffmpeg's own error text becomes the failure message if the clip could not be made.
        QVERIFY2(made.ok && QFileInfo(clip).size() > 0, made.stderr_data.constData());

        // Without ffprobe: a stand-in ffmpeg beside the program, and nothing on the search path.
        std::optional<test::RecordingFfmpeg> ffmpeg_beside;
        // Both helpers are optionals so that they are built only for the rows without ffprobe, yet
        // last until the slot ends. Created inside the if block, they would be gone before the
        // measurement.
        std::optional<test::NoFfmpeg> empty_path;
        if (!with_ffprobe) {
            ffmpeg_beside.emplace(m_app_dir, test::sandbox_root() + QStringLiteral("/crafted-calls.log"));
            empty_path.emplace(test::sandbox_root() + QStringLiteral("/empty-bin"));
        }
        // Confirms that the row takes the path its name promises; otherwise a report row could
        // pass by using ffprobe unnoticed.
        QCOMPARE(get_ffprobe_exe().isEmpty(), !with_ffprobe);
        const double measured = get_video_duration_seconds(clip);
        // The tolerance allows for the container's rounding, while 0 and 5 remain far apart: a
        // refused report cannot pass for a measured one.
        QVERIFY2(qAbs(measured - seconds) < 0.1, qPrintable(QString::number(measured)));
        if (ffmpeg_beside) {
            // One run has to be enough, even where the report is refused and the answer is 0.
            QCOMPARE(ffmpeg_beside->calls().size(), 1);
        }
    }

    void parses_the_report()
    {
        QFETCH(QByteArray, report);
        QFETCH(QString, input_name);
        QFETCH(double, seconds);
        // Uses the form with the input name, which the row with a forged file name depends on.
        QCOMPARE(parse_ffmpeg_duration_report(report, input_name), seconds);
    }

    void formats_durations_data()
    {
        QTest::addColumn<QVariant>("seconds");
        QTest::addColumn<QString>("text");

        QTest::newRow("zero") << QVariant(0) << QString();
        QTest::newRow("negative") << QVariant(-3) << QString();
        // Anything under one second gives empty text rather than "0:00", the same as an unknown
        // length.
        QTest::newRow("below one second") << QVariant(0.4) << QString();
        QTest::newRow("null") << QVariant::fromValue(nullptr) << QString();
        QTest::newRow("invalid") << QVariant() << QString();
        // Fractions are cut off, not rounded, so 59.9 does not become a full minute.
        QTest::newRow("just under a minute") << QVariant(59.9) << QStringLiteral("0:59");
        QTest::newRow("one minute five") << QVariant(65) << QStringLiteral("1:05");
        // 3725 s is one hour with 125 s left, which is 2 min 5 s. Once there are hours, the
        // minutes are padded to two digits.
        QTest::newRow("over an hour") << QVariant(3725.4) << QStringLiteral("1:02:05");
        QTest::newRow("ten hours") << QVariant(36000) << QStringLiteral("10:00:00");
        QTest::newRow("numeric text") << QVariant(QStringLiteral("90")) << QStringLiteral("1:30");
        // Spaces around the number are ignored: 125.9 is cut to 125, which gives 2:05.
        QTest::newRow("numeric text with fraction")
            << QVariant(QStringLiteral(" 125.9 ")) << QStringLiteral("2:05");
        QTest::newRow("empty text") << QVariant(QString()) << QString();
        QTest::newRow("words") << QVariant(QStringLiteral("une heure")) << QString();
        // NaN compares false with everything, so a test for "less than one" does not catch it.
        QTest::newRow("not a number") << QVariant(qQNaN()) << QString();
        QTest::newRow("infinity") << QVariant(qInf()) << QString();
        QTest::newRow("long long") << QVariant(qint64(7200)) << QStringLiteral("2:00:00");
        QTest::newRow("a date") << QVariant(QDate(2024, 1, 1)) << QString();
    }

    void formats_durations()
    {
        QFETCH(QVariant, seconds);
        QFETCH(QString, text);
        QCOMPARE(format_duration_seconds(seconds), text);
    }

    void missing_file_starts_no_process_data()
    {
        QTest::addColumn<bool>("with_ffprobe");
        QTest::newRow("ffprobe") << true;
        QTest::newRow("ffmpeg's report without ffprobe") << false;
    }

    void missing_file_starts_no_process()
    {
        QFETCH(bool, with_ffprobe);
        const test::RecordingFfmpeg tool(m_app_dir,
                                         test::sandbox_root() + QStringLiteral("/duration-calls.log"),
                                         with_ffprobe ? QStringLiteral("ffprobe") : QStringLiteral("ffmpeg"));
        // Without ffprobe the stand-in ffmpeg beside the program is the only tool found.
        std::optional<test::NoFfmpeg> empty_path;
        if (!with_ffprobe) {
            empty_path.emplace(test::sandbox_root() + QStringLiteral("/empty-bin"));
        }
        QCOMPARE(with_ffprobe ? get_ffprobe_exe() : get_ffmpeg_exe(), tool.exe());
        QCOMPARE(get_ffprobe_exe().isEmpty(), !with_ffprobe);
        // A missing file, an empty path and a folder are three ways of having no file to read.
        // Each must answer 0 before any tool starts, which the empty call list then shows.
        QCOMPARE(get_video_duration_seconds(QDir(m_videos).filePath(QStringLiteral("absent.mp4"))), 0.0);
        QCOMPARE(get_video_duration_seconds(QString()), 0.0);
        QCOMPARE(get_video_duration_seconds(m_videos), 0.0);
        QCOMPARE(tool.calls().size(), 0);

        // The same stand-in does note a real probe, so the count above means something.
        const QString clip = QDir(m_videos).filePath(QStringLiteral("present.mp4"));
        QVERIFY(test::copy_clip(test::Clip::Mp4_5s, clip));
        QVERIFY(qAbs(get_video_duration_seconds(clip) - 5.0) < 0.1);
        const QList<QStringList> calls = tool.calls();
        QCOMPARE(calls.size(), 1);
        if (with_ffprobe) {
            // The container's length alone, as JSON.
            QCOMPARE(
                calls.first(),
                (QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                             QStringLiteral("format=duration"), QStringLiteral("-of"), QStringLiteral("json"),
                             QFileInfo(clip).absoluteFilePath()}));
        } else {
            // ffmpeg reads the clip through a link with a plain name, never the clip's own name.
            QCOMPARE(calls.first().size(), 2);
            // No output file is named, so ffmpeg only describes its input and stops. That
            // description is the report the parser reads.
            QCOMPARE(calls.first().first(), QStringLiteral("-i"));
            // The plain name keeps the line breaks and forged text of a file name out of the
            // report, while the extension stays.
            QCOMPARE(QFileInfo(calls.first().at(1)).fileName(), QStringLiteral("probe.mp4"));
        }
    }

    void measures_a_real_clip_data()
    {
        QTest::addColumn<test::Clip>("clip");
        QTest::addColumn<double>("seconds");
        QTest::newRow("5 s mp4") << test::Clip::Mp4_5s << 5.0;
        // A length over a minute also exercises the minutes field: ffmpeg would write it as
        // 00:01:10.
        QTest::newRow("70 s mp4") << test::Clip::Mp4_70s << 70.0;
        QTest::newRow("6 s mkv") << test::Clip::Mkv_TwoAudio << 6.0;
    }

    void measures_a_real_clip()
    {
        QFETCH(test::Clip, clip);
        QFETCH(double, seconds);
        const double measured = get_video_duration_seconds(test::clip_path(clip));
        QVERIFY2(qAbs(measured - seconds) < 0.1, qPrintable(QString::number(measured)));
    }

    void unreadable_files_have_no_duration_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("name");
        // The array may start uninitialised because the loop overwrites all 65536 bytes. The fixed
        // seed makes the noise the same on every run, so a failure can be repeated.
        QByteArray noise(64 * 1024, Qt::Uninitialized);
        QRandomGenerator generator(20240601);
        for (char& byte : noise) {
            byte = static_cast<char>(generator.bounded(256));
        }
        // All three names carry a video extension, so the answer has to come from the content, not
        // from the name.
        QTest::newRow("empty file") << QByteArray() << QStringLiteral("vide.mp4");
        QTest::newRow("random bytes") << noise << QStringLiteral("bruit.mkv");
        QTest::newRow("text") << QByteArray("pas une vidéo\n") << QStringLiteral("texte.avi");
    }

    void unreadable_files_have_no_duration()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        // The file is written first and then measured; a tool that cannot read it leads to 0, not
        // to an error.
        QCOMPARE(get_video_duration_seconds(write_file(name, content)), 0.0);
    }

    void no_ffmpeg_means_no_duration()
    {
        // The clip itself is sound, as other tests measure it, so 0 can only come from the missing
        // tools. The object needs a name: an unnamed temporary would be destroyed at the end of
        // its own statement.
        const test::NoFfmpeg no_ffmpeg(test::sandbox_root() + QStringLiteral("/empty-bin"));
        QCOMPARE(get_video_duration_seconds(test::clip_path(test::Clip::Mp4_5s)), 0.0);
    }

    void awkward_names_are_measured_data()
    {
        QTest::addColumn<QString>("name");
        // Qt Test copies the row name, so handing it a pointer into the list's element is enough.
        for (const auto& [tag, name] : test::awkward_video_names()) {
            QTest::newRow(tag.constData()) << name;
        }
    }

    void awkward_names_are_measured()
    {
        QFETCH(QString, name);
        const QString clip = QDir(m_videos).filePath(name);
        // Each row copies the same 5 s clip, so the name is the only thing that varies and any
        // other result is due to it.
        QVERIFY(test::copy_clip(test::Clip::Mp4_5s, clip));
        const double measured = get_video_duration_seconds(clip);
        QVERIFY2(qAbs(measured - 5.0) < 0.1, qPrintable(QString::number(measured)));
    }
};

// Starts the tests with a QCoreApplication alone. The generated moc code has to come after the
// class it describes, hence the include on the last line.
QTEST_GUILESS_MAIN(TestVideoDuration)
#include "tst_video_duration.moc"
