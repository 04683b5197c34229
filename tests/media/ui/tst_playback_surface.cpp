// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QPushButton>
#include <QVideoWidget>
#include <QWidget>

#include "media/ui/media_seeker.h"
#include "media/ui/playback_surface.h"
#include "support/test_clips.h"
#include "support/test_environment.h"

using namespace orvela;
using test::Clip;

namespace {

constexpr int kTimeoutMs = 15000;

} // namespace

class TestPlaybackSurface : public QObject {
    Q_OBJECT

private slots:
    void a_silent_volume_is_also_muted_data()
    {
        QTest::addColumn<float>("volume");
        QTest::addColumn<bool>("muted");
        QTest::newRow("preview") << 0.0F << true;
        QTest::newRow("player") << 0.75F << false;
    }

    void a_silent_volume_is_also_muted()
    {
        QFETCH(float, volume);
        QFETCH(bool, muted);
        QWidget owner;
        PlaybackSurface surface(volume, &owner, nullptr);
        QCOMPARE(surface.audio()->volume(), volume);
        QCOMPARE(surface.audio()->isMuted(), muted);
        // A silent surface's sound is not decoded at all.
        QCOMPARE(surface.player()->audioOutput(), muted ? nullptr : surface.audio());
        QCOMPARE(surface.player()->videoOutput(), static_cast<QObject*>(surface.video()));
        QCOMPARE(surface.video()->parentWidget(), &owner);
    }

    void play_button_follows_the_player()
    {
        QWidget owner;
        PlaybackSurface surface(0.0F, &owner, nullptr);
        QPushButton button(QStringLiteral("?"));
        surface.follow_with_play_button(&button);
        surface.play_file(test::clip_path(Clip::Mp4_5s));
        QTRY_COMPARE_WITH_TIMEOUT(button.text(), QStringLiteral("Pause"), kTimeoutMs);
        surface.toggle_play();
        QTRY_COMPARE_WITH_TIMEOUT(button.text(), QStringLiteral("Lecture"), kTimeoutMs);
        QCOMPARE(surface.player()->playbackState(), QMediaPlayer::PausedState);
        surface.toggle_play();
        QTRY_COMPARE_WITH_TIMEOUT(button.text(), QStringLiteral("Pause"), kTimeoutMs);
    }

    void release_lets_go_of_the_file_and_the_waiting_seek()
    {
        QWidget owner;
        PlaybackSurface surface(0.0F, &owner, nullptr);
        QSignalSpy landed(surface.seeker(), &MediaSeeker::landed);
        surface.play_file(test::clip_path(Clip::Mp4_70s));
        surface.seeker()->seek(30000);
        QVERIFY(surface.seeker()->has_pending());

        surface.release();
        QVERIFY(!surface.seeker()->has_pending());
        QVERIFY(surface.player()->source().isEmpty());
        QCOMPARE(surface.player()->mediaStatus(), QMediaPlayer::NoMedia);
        QCOMPARE(surface.player()->playbackState(), QMediaPlayer::StoppedState);
        // The same surface plays again afterwards, from the start.
        surface.play_file(test::clip_path(Clip::Mp4_5s));
        QTRY_VERIFY_WITH_TIMEOUT(surface.is_playing() && surface.player()->position() > 300, kTimeoutMs);
        QVERIFY(surface.player()->position() < 5000);
        QCOMPARE(landed.size(), 0);
    }

    void change_media_data()
    {
        QTest::addColumn<bool>("paused_after");
        QTest::addColumn<bool>("asked_twice");
        QTest::newRow("played") << false << false;
        QTest::newRow("left paused") << true << false;
        // A newer change before the first is done: only the newer source comes in.
        QTest::newRow("asked again meanwhile") << false << true;
    }

    // A playing player is paused within the call and keeps its media; the new source comes in
    // on later turns of the event loop, then plays (or waits, paused) from its start.
    void change_media()
    {
        QFETCH(bool, paused_after);
        QFETCH(bool, asked_twice);
        QWidget owner;
        PlaybackSurface surface(0.0F, &owner, nullptr);
        const QUrl first = QUrl::fromLocalFile(test::clip_path(Clip::Mp4_70s));
        surface.play_file(first.toLocalFile());
        QTRY_VERIFY_WITH_TIMEOUT(surface.is_playing() && surface.player()->position() > 300, kTimeoutMs);
        QSignalSpy changed(&surface, &PlaybackSurface::media_changed);
        QSignalSpy sources(surface.player(), &QMediaPlayer::sourceChanged);

        const QUrl wanted = QUrl::fromLocalFile(test::clip_path(Clip::Mp4_5s));
        const auto after = paused_after ? PlaybackSurface::After::Pause : PlaybackSurface::After::Play;
        surface.change_media(asked_twice ? QUrl::fromLocalFile(test::clip_path(Clip::Mp4_White)) : wanted,
                             after);
        if (asked_twice) {
            surface.change_media(wanted, after);
        }
        QCOMPARE(surface.player()->playbackState(), QMediaPlayer::PausedState);
        QCOMPARE(surface.player()->source(), first);
        QVERIFY(surface.changing());
        QCOMPARE(surface.coming_source(), std::optional<QUrl>(wanted));

        QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, kTimeoutMs);
        QVERIFY(!surface.changing());
        QVERIFY(!surface.coming_source());
        QCOMPARE(surface.player()->source(), wanted);
        // Let go of (the empty source), then the one asked for last: nothing in between.
        QCOMPARE(sources.size(), 2);
        QCOMPARE(sources.last().first().toUrl(), wanted);
        if (paused_after) {
            QCOMPARE(surface.player()->playbackState(), QMediaPlayer::PausedState);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(surface.is_playing() && surface.player()->position() > 300, kTimeoutMs);
            QVERIFY(surface.player()->position() < 5000);
        }
    }

    // stop_soon() pauses within the call and stops on a later turn, keeping the source; it
    // also cancels a change not done yet.
    void stop_soon_stops_and_keeps_the_source()
    {
        QWidget owner;
        PlaybackSurface surface(0.0F, &owner, nullptr);
        const QUrl first = QUrl::fromLocalFile(test::clip_path(Clip::Mp4_70s));
        surface.play_file(first.toLocalFile());
        QTRY_VERIFY_WITH_TIMEOUT(surface.is_playing() && surface.player()->position() > 300, kTimeoutMs);
        QSignalSpy changed(&surface, &PlaybackSurface::media_changed);

        surface.change_media(QUrl::fromLocalFile(test::clip_path(Clip::Mp4_5s)),
                             PlaybackSurface::After::Play);
        surface.stop_soon();
        QCOMPARE(surface.player()->playbackState(), QMediaPlayer::PausedState);
        QVERIFY(!surface.coming_source());
        QTRY_COMPARE_WITH_TIMEOUT(surface.player()->playbackState(), QMediaPlayer::StoppedState, kTimeoutMs);
        QTRY_VERIFY(!surface.changing());
        QCOMPARE(surface.player()->source(), first);
        QCOMPARE(changed.size(), 0);
    }
};

QTEST_MAIN(TestPlaybackSurface)
#include "tst_playback_surface.moc"
