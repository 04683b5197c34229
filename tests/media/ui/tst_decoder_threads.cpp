// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QVideoSink>

#include "app/process_launcher.h"
#include "media/ffmpeg_locator.h"
#include "media/ui/decoder_threads.h"
#include "media/ui/playback_surface.h"
#include "support/test_clips.h"
#include "support/test_environment.h"

using namespace orvela;
using test::Clip;

namespace {

// Plays H.264 clips of three picture sizes and checks how many threads the software decoder was
// given for each. One data-driven test plays a clip until its first frame reaches a video sink,
// then compares the recorded thread choice with the row's numbers. The media framework must be
// started before the first player, so that happens once, ahead of the rows.
constexpr int kTimeoutMs = 20000;

} // namespace

// A software decoder gets the threads its picture needs, learnt from the real stream before it
// opens.
class TestDecoderThreads : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        PlaybackSurface::start_media_framework();
        QVERIFY(m_dir.isValid());
    }

    void threads_follow_the_picture_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("threads");
        QTest::newRow("small") << test::clip_path(Clip::Mp4_5s) << 320 << 180 << 2;
        QTest::newRow("full HD") << test::clip_path(Clip::Mp4_1080p) << 1920 << 1080 << 4;
        QTest::newRow("larger") << QStringLiteral("1440p") << 2560 << 1440 << 6;
    }
    void threads_follow_the_picture()
    {
        QFETCH(QString, path);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, threads);
        // This row's path is only a marker: the clip is encoded here, one second at 25 frames a
        // second, and path then names the real file, so the steps below are the same for all three
        // rows.
        if (path == QLatin1String("1440p")) {
            path = m_dir.filePath(QStringLiteral("large.mp4"));
            const ProcessResult made = orvela_subprocess_run(
                {get_ffmpeg_exe(), QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-f"),
                 QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral("testsrc2=size=2560x1440:rate=25:duration=1"), QStringLiteral("-c:v"),
                 QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"), path},
                ProcessOptions{});
            QVERIFY(made.ok);
        }

        QMediaPlayer player;
        QVideoSink sink;
        player.setVideoSink(&sink);
        int frames = 0;
        connect(&sink, &QVideoSink::videoFrameChanged, this, [&frames] { ++frames; });
        player.setSource(QUrl::fromLocalFile(path));
        player.play();
        // Waiting for a frame proves the decoder is open; last_decoder_thread_choice() takes no
        // player, so it must be read only after this one has decoded something.
        QTRY_VERIFY_WITH_TIMEOUT(frames > 0, kTimeoutMs);
        const std::optional<DecoderThreadChoice> choice = last_decoder_thread_choice();
        QVERIFY(choice);
        QCOMPARE(choice->decoder, QStringLiteral("avdec_h264"));
        QCOMPARE(choice->width, width);
        QCOMPARE(choice->height, height);
        QCOMPARE(choice->threads, threads);
        // The size rule called directly must agree with what playback used, for example 1920x1080
        // giving 4 both ways.
        QCOMPARE(decoder_threads_for(width, height), threads);
        player.stop();
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestDecoderThreads)
#include "tst_decoder_threads.moc"
