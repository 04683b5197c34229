// SPDX-License-Identifier: GPL-3.0-or-later
#include <atomic>
#include <thread>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtTest>

#include "app/app_paths.h"
#include "app/process_launcher.h"
#include "media/ffmpeg_locator.h"
#include "media/hover_preview_frames.h"
#include "media_test_tools.h"
#include "support/test_clips.h"
#include "support/test_environment.h"

using namespace orvela;

namespace {

// Tests hover previews from the choice of time points, through their text form and folder names,
// to the JPEG files the real ffmpeg makes. initTestCase() renders a 3 s clip once, and init()
// gives each case an emptied video folder and forgotten lookups. Cases put a clip or plain bytes
// in m_root, build the frames, then compare the returned names with the files on disk and the
// arguments RecordingFfmpeg logged. The recorder must be in place before the build whose calls are
// counted, since it logs only runs that go through it.
QString write_file(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(content);
    return path;
}

// Drops the folders but keeps the order, so a comparison also checks how the frames are sorted.
QStringList frame_names(const QStringList& paths)
{
    QStringList names;
    for (const QString& path : paths) {
        names.append(QFileInfo(path).fileName());
    }
    return names;
}

} // namespace

class TestHoverPreviewFrames : public QObject {
    Q_OBJECT

private:
    QString m_app_dir;
    QString m_root;
    // Made once for the whole run; cases copy it under their own names and leave the original
    // alone.
    QString m_three_second_clip;

    // Cases can share one path because the RecordingFfmpeg constructor removes the old log, so
    // each count starts at zero.
    QString call_log() const { return test::sandbox_root() + QStringLiteral("/hover-calls.log"); }

private slots:
    void initTestCase()
    {
        QVERIFY2(!test::system_ffmpeg().isEmpty(), "the tests need ffmpeg on the search path");
        // A clip shorter than the fixed points: only 0.5 s and 2 s fall inside it.
        m_three_second_clip = test::sandbox_root() + QStringLiteral("/clip_3s.mp4");
        ProcessOptions options;
        options.timeout_seconds = 120;
        // The -y lets ffmpeg overwrite a clip left at this path. The picture is only 160 pixels
        // wide, which matters for the width check on the finished frames.
        const ProcessResult made =
            orvela_subprocess_check_call({test::system_ffmpeg(), "-y", "-v", "error", "-f", "lavfi", "-i",
                                          "testsrc=size=160x90:rate=10:duration=3", "-c:v", "libx264",
                                          "-preset", "ultrafast", "-pix_fmt", "yuv420p", m_three_second_clip},
                                         options);
        QVERIFY(made.ok);
    }

    void init()
    {
        m_app_dir = test::make_app_dir(QStringLiteral("hover"));
        m_root = test::sandbox_root() + QStringLiteral("/hover-videos");
        // QFile::copy() does not overwrite an existing file, so a clip left from an earlier run
        // would make the copies below fail.
        QDir(m_root).removeRecursively();
        QDir().mkpath(m_root);
        reset_ffmpeg_cache_for_tests();
    }

    void cleanup() { reset_ffmpeg_cache_for_tests(); }

    void time_points_data()
    {
        QTest::addColumn<double>("duration");
        QTest::addColumn<QStringList>("points");

        // Above 80 s the points are 12, 28, 44, 60 and 76 % of the length.
        QTest::newRow("100 s") << 100.0 << QStringList{"12.0", "28.0", "44.0", "60.0", "76.0"};
        // The middle rule stays 3 s away from both ends and puts 30, 50 and 70 % between them: for
        // 50 s that is 3, 15, 25, 35 and 47.
        QTest::newRow("50 s") << 50.0 << QStringList{"3.0", "15.0", "25.0", "35.0", "47.0"};
        // The upper limit belongs to the middle rule: 80 s ends at 80 - 3 = 77, while 80.5 s
        // already starts at 12 %, or 9.66.
        QTest::newRow("80 s uses the middle rule")
            << 80.0 << QStringList{"3.0", "24.0", "40.0", "56.0", "77.0"};
        QTest::newRow("just over 80 s") << 80.5 << QStringList{"9.66", "22.54", "35.42", "48.3", "61.18"};
        // The lower limit belongs to the fixed points, even though 20 s would leave room for the
        // middle rule; 20.5 s is the first row to use it.
        QTest::newRow("20 s uses the fixed points") << 20.0 << QStringList{"0.5", "2.0", "4.0", "6.0", "8.0"};
        QTest::newRow("just over 20 s") << 20.5 << QStringList{"3.0", "6.15", "10.25", "14.35", "17.5"};
        QTest::newRow("unknown") << 0.0 << QStringList{"0.5", "2.0", "4.0", "6.0", "8.0"};
        QTest::newRow("negative") << -12.0 << QStringList{"0.5", "2.0", "4.0", "6.0", "8.0"};
        // NaN compares false with any limit, so this row pins down that it ends at the fixed
        // points, as zero and negative lengths do.
        QTest::newRow("not a number") << qQNaN() << QStringList{"0.5", "2.0", "4.0", "6.0", "8.0"};
        QTest::newRow("fractional long")
            << 185.35 << QStringList{"22.242", "51.898", "81.554", "111.21", "140.866"};
        // Points are rounded to six decimals: 12 % of 81.1234567 is 9.734814804, which becomes
        // 9.734815.
        QTest::newRow("finer than a microsecond")
            << 81.1234567 << QStringList{"9.734815", "22.714568", "35.694321", "48.674074", "61.653827"};
        QTest::newRow("two hours") << 7200.0 << QStringList{"864.0", "2016.0", "3168.0", "4320.0", "5472.0"};
    }

    void time_points()
    {
        QFETCH(double, duration);
        QFETCH(QStringList, points);
        QStringList written;
        for (double point : hover_preview_time_points(duration)) {
            QVERIFY(point >= 0.0);
            // Points are compared as text, the same form that later cases find after -ss in the
            // ffmpeg calls.
            written.append(format_hover_time_point(point));
        }
        QCOMPARE(written, points);
    }

    void time_point_text_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 3.0 << QStringLiteral("3.0");
        QTest::newRow("half") << 0.5 << QStringLiteral("0.5");
        QTest::newRow("two decimals") << 148.14 << QStringLiteral("148.14");
        QTest::newRow("zero") << 0.0 << QStringLiteral("0.0");
        QTest::newRow("never below zero") << -2.5 << QStringLiteral("0.0");
        // The sum is not exactly 0.3 in binary, and the text keeps enough digits to read back as
        // the same double.
        QTest::newRow("shortest form") << 0.1 + 0.2 << QStringLiteral("0.30000000000000004");
        // Large and small values are written out in full, and a whole number still gets its ".0".
        QTest::newRow("no exponent when large") << 1e21 << QStringLiteral("1000000000000000000000.0");
        QTest::newRow("no exponent when small") << 0.00001 << QStringLiteral("0.00001");
    }

    void time_point_text()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(format_hover_time_point(seconds), text);
    }

    void folder_names()
    {
        const QString video = QDir(m_root).filePath(QStringLiteral("Saison 1/Épisode 01.mkv"));
        const QString folder = build_hover_preview_dir(video);
        // The older name used only the first 16 of the 40 hex digits, where the present folder
        // uses all of them.
        const QString digest = QString::fromLatin1(
            QCryptographicHash::hash(video.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
        // Named by the path's digest alone: nothing of the title on disk.
        QCOMPARE(folder,
                 QDir(HOVER_PREVIEWS_DIR())
                     .filePath(QString::fromLatin1(
                         QCryptographicHash::hash(video.toUtf8(), QCryptographicHash::Sha1).toHex())));
        // The stem "Épisode 01" loses its accented first letter and its space turns into an
        // underscore.
        QCOMPARE(legacy_hover_preview_dir_name(video), QStringLiteral("pisode_01_") + digest);
        QCOMPARE(build_hover_preview_dir(video), folder);
        // The same file name in another folder must get another preview folder, because the whole
        // path is hashed.
        QVERIFY(build_hover_preview_dir(QDir(m_root).filePath(QStringLiteral("Saison 2/Épisode 01.mkv"))) !=
                folder);
        // The earlier stem was cut at 48 characters, and an empty one became "video".
        const QString long_name =
            QDir(m_root).filePath(QString(60, QLatin1Char('z')) + QStringLiteral(".mp4"));
        QVERIFY(legacy_hover_preview_dir_name(long_name).startsWith(QString(48, QLatin1Char('z')) +
                                                                    QLatin1Char('_')));
        QVERIFY(legacy_hover_preview_dir_name(QDir(m_root).filePath(QStringLiteral("東京.mp4")))
                    .startsWith(QStringLiteral("video_")));
    }

    void cached_frames_need_no_ffmpeg()
    {
        const QString video = write_file(QDir(m_root).filePath(QStringLiteral("cache.mp4")), "pas lu");
        const QString folder = build_hover_preview_dir(video);
        for (const char* name : {"frame_01.jpg", "frame_02.jpg", "frame_04.jpg"}) {
            write_file(QDir(folder).filePath(name), "jpeg");
        }
        // An empty frame file and a hidden part file do not count as frames, which leaves three of
        // the five files written here.
        write_file(QDir(folder).filePath(QStringLiteral("frame_03.jpg")), QByteArray());
        write_file(QDir(folder).filePath(QStringLiteral(".frame_05.jpg.part-1234.jpg")), "moitié");

        const test::NoFfmpeg no_ffmpeg(test::sandbox_root() + QStringLiteral("/empty-bin"));
        // Confirms that no ffmpeg is found beside the program either, so the frames below can only
        // be the cached ones.
        QCOMPARE(get_ffmpeg_exe(), QString());
        QCOMPARE(frame_names(build_hover_preview_frames(video, 120.0)),
                 (QStringList{"frame_01.jpg", "frame_02.jpg", "frame_04.jpg"}));
        QCOMPARE(build_hover_preview_frames(video).first(),
                 QDir(folder).filePath(QStringLiteral("frame_01.jpg")));
    }

    void more_than_five_cached_frames_give_the_first_five()
    {
        const QString video = write_file(QDir(m_root).filePath(QStringLiteral("beaucoup.mp4")), "pas lu");
        const QString folder = build_hover_preview_dir(video);
        // Written out of order to show that the result is sorted by name and then cut at five.
        // "frame_extra.jpg" sorts after the digits and is the one dropped.
        for (const char* name : {"frame_07.jpg", "frame_01.jpg", "frame_03.jpg", "frame_02.jpg",
                                 "frame_extra.jpg", "frame_05.jpg"}) {
            write_file(QDir(folder).filePath(name), "jpeg");
        }
        const test::RecordingFfmpeg ffmpeg(m_app_dir, call_log());
        QCOMPARE(
            frame_names(build_hover_preview_frames(video)),
            (QStringList{"frame_01.jpg", "frame_02.jpg", "frame_03.jpg", "frame_05.jpg", "frame_07.jpg"}));
        // Five usable files are enough, even though frame_04.jpg is absent, so nothing is made.
        QCOMPARE(ffmpeg.calls().size(), 0);
    }

    void without_ffmpeg_few_cached_frames_are_given()
    {
        const QString video = write_file(QDir(m_root).filePath(QStringLiteral("peu.mp4")), "pas lu");
        const QString folder = build_hover_preview_dir(video);
        write_file(QDir(folder).filePath(QStringLiteral("frame_02.jpg")), "jpeg");
        write_file(QDir(folder).filePath(QStringLiteral("frame_05.jpg")), "jpeg");
        const test::NoFfmpeg no_ffmpeg(test::sandbox_root() + QStringLiteral("/empty-bin"));
        // Fewer than five frames would normally lead to tries for the rest; without ffmpeg the two
        // present are returned as they are.
        QCOMPARE(frame_names(build_hover_preview_frames(video)),
                 (QStringList{"frame_02.jpg", "frame_05.jpg"}));
    }

    void missing_video_gives_nothing()
    {
        const QString video = QDir(m_root).filePath(QStringLiteral("absent.mp4"));
        QCOMPARE(build_hover_preview_frames(video, 100.0), QStringList());
        QCOMPARE(build_hover_preview_frames(QString()), QStringList());
        // Asking about an absent video must not leave a folder behind.
        QVERIFY(!QFileInfo::exists(build_hover_preview_dir(video)));
    }

    void three_second_clip_gives_two_frames()
    {
        const test::RecordingFfmpeg ffmpeg(m_app_dir, call_log());
        // ffprobe writes to a log of its own, so that its runs and those of ffmpeg can be counted
        // apart.
        const test::RecordingFfmpeg ffprobe(m_app_dir, call_log() + QStringLiteral(".ffprobe"),
                                            QStringLiteral("ffprobe"));
        const QString video = QDir(m_root).filePath(QStringLiteral("trois secondes.mp4"));
        QVERIFY(QFile::copy(m_three_second_clip, video));

        // A length of 0.0 means unknown, which makes the build measure the clip first.
        QCOMPARE(frame_names(build_hover_preview_frames(video, 0.0)),
                 (QStringList{"frame_01.jpg", "frame_02.jpg"}));
        // The length was measured (ffprobe), then the fixed points were tried (ffmpeg).
        QCOMPARE(ffprobe.calls().size(), 1);
        // All five points are tried although the clip lasts 3 s; the tries at 4, 6 and 8 s run but
        // yield no frame.
        QCOMPARE(ffmpeg.calls().size(), 5);
        QCOMPARE(ffmpeg.seeks(), (QStringList{"0.5", "2.0", "4.0", "6.0", "8.0"}));

        // Each later hover tries the three missing frames again.
        ffmpeg.clear();
        QCOMPARE(frame_names(build_hover_preview_frames(video, 3.0)),
                 (QStringList{"frame_01.jpg", "frame_02.jpg"}));
        QCOMPARE(ffmpeg.seeks(), (QStringList{"4.0", "6.0", "8.0"}));
        // The listing includes hidden entries, so a part file left by a failed try would show up
        // here.
        QCOMPARE(test::all_entries(build_hover_preview_dir(video)),
                 (QStringList{"frame_01.jpg", "frame_02.jpg"}));
        // The clip is 160 pixels wide, so 640 shows that the frame was scaled up.
        QCOMPARE(
            test::jpeg_width(QDir(build_hover_preview_dir(video)).filePath(QStringLiteral("frame_01.jpg"))),
            640);
    }

    void seventy_second_clip_gives_five_frames()
    {
        const test::RecordingFfmpeg ffmpeg(m_app_dir, call_log());
        const QString video = QDir(m_root).filePath(QStringLiteral("soixante-dix.mp4"));
        QVERIFY(test::copy_clip(test::Clip::Mp4_70s, video));

        const QStringList frames = build_hover_preview_frames(video, 70.0);
        QCOMPARE(frame_names(frames), (QStringList{"frame_01.jpg", "frame_02.jpg", "frame_03.jpg",
                                                   "frame_04.jpg", "frame_05.jpg"}));
        // 70 s falls under the middle rule: 3, then 30, 50 and 70 % (21, 35 and 49), then 70 - 3 =
        // 67.
        QCOMPARE(ffmpeg.seeks(), (QStringList{"3.0", "21.0", "35.0", "49.0", "67.0"}));
        for (const QString& frame : frames) {
            QCOMPARE(test::jpeg_width(frame), 640);
        }
        // Later hovers use the files.
        QCOMPARE(build_hover_preview_frames(video, 70.0), frames);
        QCOMPARE(ffmpeg.calls().size(), 5);
    }

    void two_builds_of_one_video_at_once()
    {
        const test::RecordingFfmpeg ffmpeg(m_app_dir, call_log());
        const QString video = QDir(m_root).filePath(QStringLiteral("deux cartes.mp4"));
        QVERIFY(test::copy_clip(test::Clip::Mp4_70s, video));

        std::atomic_int ready{0};
        QStringList first;
        QStringList second;
        auto build = [&](QStringList* out) {
            ++ready;
            // Holds each thread until both have started, so that the two builds overlap instead of
            // running one after the other.
            while (ready.load() < 2) {
                std::this_thread::yield();
            }
            *out = build_hover_preview_frames(video, 70.0);
        };
        std::thread a(build, &first);
        std::thread b(build, &second);
        // The lists are read only after both joins, so the threads' writes to them need no lock.
        a.join();
        b.join();

        QCOMPARE(first.size(), 5);
        QCOMPARE(second, first);
        // One build did the work, the other used its frames.
        QCOMPARE(ffmpeg.calls().size(), 5);
        QCOMPARE(
            test::all_entries(build_hover_preview_dir(video)),
            (QStringList{"frame_01.jpg", "frame_02.jpg", "frame_03.jpg", "frame_04.jpg", "frame_05.jpg"}));
        for (const QString& frame : first) {
            // jpeg_width() gives -1 for a file without its end marker, so this also shows that no
            // frame was left half written.
            QCOMPARE(test::jpeg_width(frame), 640);
        }
    }

    void undecodable_file_gives_an_empty_folder()
    {
        const test::RecordingFfmpeg ffmpeg(m_app_dir, call_log());
        QByteArray noise(32 * 1024, Qt::Uninitialized);
        // The fixed seed gives the same noise on every run, so a failure can be repeated.
        QRandomGenerator generator(5);
        for (char& byte : noise) {
            byte = static_cast<char>(generator.bounded(256));
        }
        const QString video = write_file(QDir(m_root).filePath(QStringLiteral("bruit.mp4")), noise);
        QCOMPARE(build_hover_preview_frames(video, 0.0), QStringList());
        QCOMPARE(ffmpeg.seeks(), (QStringList{"0.5", "2.0", "4.0", "6.0", "8.0"}));
        const QString folder = build_hover_preview_dir(video);
        // Unlike an absent video, one that exists but cannot be decoded does get its folder, which
        // stays empty after five failed tries.
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(test::all_entries(folder), QStringList());
    }

    void awkward_names_get_frames_data()
    {
        QTest::addColumn<QString>("name");
        for (const auto& [tag, name] : test::awkward_video_names()) {
            QTest::newRow(tag.constData()) << name;
        }
    }

    void awkward_names_get_frames()
    {
        QFETCH(QString, name);
        const QString video = QDir(m_root).filePath(name);
        QVERIFY(QFile::copy(m_three_second_clip, video));
        // One of the names contains "Duration: 09:09:09.00". If that were read as the length,
        // 32949 s, the first point would be 3953.88 s, far past the end of this 3 s clip, and no
        // frame would come out.
        QCOMPARE(frame_names(build_hover_preview_frames(video)),
                 (QStringList{"frame_01.jpg", "frame_02.jpg"}));
    }
};

// Runs the cases under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestHoverPreviewFrames)
#include "tst_hover_preview_frames.moc"
