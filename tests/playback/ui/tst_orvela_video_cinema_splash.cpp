// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QAudioOutput>
#include <QElapsedTimer>
#include <QMediaPlayer>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include "app/app_paths.h"
#include "playback/ui/orvela_video_cinema_splash.h"
#include "support/play_out.h"
#include "support/test_clips.h"
#include "support/test_environment.h"

using namespace orvela;

namespace {

// Bytes no demuxer recognises, under the intro's name.
QString undecodable_file(const QString& folder)
{
    // mkpath creates missing parents and succeeds when the folder already exists, so a caller can
    // pass a subfolder such as /noise or /assets before anything has made it.
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("intro.mp4"));
    QFile file(path);
    // An empty path reports that the file could not be made; both callers check for it, so a
    // set-up failure is not mistaken for something the splash did.
    if (!file.open(QIODevice::WriteOnly)) {
        return {};
    }
    QByteArray noise;
    for (int i = 0; i < 64 * 1024; ++i) {
        // The byte depends only on its index, so each run writes the same 65536 bytes: index 0
        // gives 13, index 1 gives 7932 % 251 = 151.
        noise.append(char((i * 7919 + 13) % 251));
    }
    file.write(noise);
    // The local QFile flushes and closes as the function returns, so the bytes are on disk before
    // the caller opens the path.
    return path;
}

// Asks the media player and not the window, so a splash that was hidden but kept sounding would
// still be caught.
bool playing(const OrvelaVideoCinemaSplash& splash)
{
    return splash.media_player()->playbackState() == QMediaPlayer::PlayingState;
}

} // namespace

// Shows the splash with real clips and checks the ways it can end: a key, a click, the end of the
// clip, or a file that cannot be decoded. The last test goes through the start-up function instead
// of building the splash itself.
class TestOrvelaVideoCinemaSplash : public QObject {
    Q_OBJECT

private slots:
    void shape_and_place()
    {
        OrvelaVideoCinemaSplash splash(test::clip_path(test::Clip::Mp4_70s));
        splash.show();
        QVERIFY(splash.windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(splash.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(splash.windowModality(), Qt::ApplicationModal);
        QCOMPARE(splash.size(), QSize(960, 540));
        QCOMPARE(splash.windowTitle(), QStringLiteral("ORVELA • Video Rozir Intro"));
        QCOMPARE(splash.audio_output()->volume(), 0.82f);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // The window is centred in the area left free by panels: in a free area of 1920 x 1040 at
        // 0,0 it stands at 480,250.
        QCOMPARE(splash.pos(),
                 QPoint(area.left() + (area.width() - 960) / 2, area.top() + (area.height() - 540) / 2));
        // Once the clip plays only the hard limit is left running.
        QTRY_VERIFY_WITH_TIMEOUT(playing(splash), 4000);
        QTRY_VERIFY(!splash.load_fail_timer()->isActive());
        QVERIFY(splash.hard_timeout_timer()->isActive());
        QVERIFY(splash.hard_timeout_timer()->remainingTime() <= OrvelaVideoCinemaSplash::HARD_TIMEOUT_MS);
        QVERIFY(splash.isVisible());
        splash.close();
        QCOMPARE(splash.media_player()->playbackState(), QMediaPlayer::StoppedState);
    }

    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("ends");
        QTest::newRow("space") << int(Qt::Key_Space) << Qt::KeyboardModifiers() << true;
        QTest::newRow("return") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << true;
        // The keypad's Enter arrives with KeypadModifier set, so a handler that accepted keys only
        // without modifiers would fail this row.
        QTest::newRow("keypad enter")
            << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << true;
        QTest::newRow("escape") << int(Qt::Key_Escape) << Qt::KeyboardModifiers() << true;
        QTest::newRow("letter") << int(Qt::Key_A) << Qt::KeyboardModifiers() << false;
        QTest::newRow("arrow") << int(Qt::Key_Right) << Qt::KeyboardModifiers() << false;
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, ends);
        OrvelaVideoCinemaSplash splash(test::clip_path(test::Clip::Mp4_70s));
        splash.show();
        QTRY_VERIFY_WITH_TIMEOUT(playing(splash), 4000);
        QTest::keyClick(&splash, Qt::Key(key), modifiers);
        // Read straight after the key with no waiting: hiding and stopping must both be done by
        // the time the key event returns.
        QCOMPARE(!splash.isVisible(), ends);
        QCOMPARE(playing(splash), !ends);
        if (ends) {
            // QDialog by itself rejects on Escape, so the escape row also requires the splash to
            // handle that key before the base class does.
            QCOMPARE(splash.result(), int(QDialog::Accepted));
        }
    }

    void click_ends_it()
    {
        OrvelaVideoCinemaSplash splash(test::clip_path(test::Clip::Mp4_70s));
        splash.show();
        QTRY_VERIFY_WITH_TIMEOUT(playing(splash), 4000);
        // A right click near the bottom corner of the 960 x 540 window: neither the button nor the
        // place may matter.
        QTest::mouseClick(&splash, Qt::RightButton, {}, QPoint(900, 500));
        QVERIFY(!splash.isVisible());
        QCOMPARE(splash.media_player()->playbackState(), QMediaPlayer::StoppedState);
    }

    // A 5 s clip ends with its last frame, well before the hard limit.
    void end_of_media_ends_it()
    {
        OrvelaVideoCinemaSplash splash(test::clip_path(test::Clip::Mp4_5s));
        QSignalSpy statuses(splash.media_player(), &QMediaPlayer::mediaStatusChanged);
        splash.show();
        QVERIFY(test::play_out(splash.media_player(), 12000));
        QTRY_VERIFY_WITH_TIMEOUT(!splash.isVisible(), 12000);
        QCOMPARE(splash.result(), int(QDialog::Accepted));
        bool ended = false;
        // The whole list is searched because stopping the player can report further statuses after
        // EndOfMedia.
        for (const QList<QVariant>& args : statuses) {
            ended = ended || args.at(0).value<QMediaPlayer::MediaStatus>() == QMediaPlayer::EndOfMedia;
        }
        QVERIFY(ended);
    }

    // Noise under the intro's name ends it through the error or the 4.5 s load limit.
    void undecodable_file_ends_it()
    {
        const QString path = undecodable_file(test::sandbox_root() + QStringLiteral("/noise"));
        QVERIFY(!path.isEmpty());
        OrvelaVideoCinemaSplash splash(path);
        splash.show();
        // The margin of 1.5 s on top of the load limit covers a run where no error comes and the
        // timer has to end the splash.
        QTRY_VERIFY_WITH_TIMEOUT(!splash.isVisible(), OrvelaVideoCinemaSplash::LOAD_FAIL_MS + 1500);
        QVERIFY(!playing(splash));
    }

    // Start-up's call: a broken intro installed beside the program, and start-up goes on
    // without waiting for the hard limit.
    void start_up_goes_on_after_a_broken_intro()
    {
        const QString app = test::make_app_dir(QStringLiteral("broken-intro"));
        QVERIFY(!undecodable_file(app + QStringLiteral("/assets")).isEmpty());
        QElapsedTimer clock;
        clock.start();
        run_video_cinema_splash_if_available();
        QVERIFY2(clock.elapsed() < OrvelaVideoCinemaSplash::HARD_TIMEOUT_MS,
                 qPrintable(QString::number(clock.elapsed())));
        // topLevelWidgets also lists hidden windows, so a splash that was closed but never
        // destroyed would be found here.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            QVERIFY(!qobject_cast<OrvelaVideoCinemaSplash*>(widget));
        }
    }
};

QTEST_MAIN(TestOrvelaVideoCinemaSplash)
#include "tst_orvela_video_cinema_splash.moc"
