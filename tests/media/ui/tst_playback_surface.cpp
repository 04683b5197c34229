/*
 * Checks how PlaybackSurface ties together a player, an audio output, a video widget and a seeker,
 * with real clips where playback matters. Built with volume 0, a surface is muted and leaves its
 * player without an audio output, so the tests that play clips make no sound. They wait for
 * playback to start or pause, whereas release() must have taken full effect by the time it
 * returns.
 */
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
        // The audio output exists in the silent row too and keeps its volume; it is just not
        // attached to the player.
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
        // A text the surface does not use, so a later "Pause" must have come from following the
        // player.
        QPushButton button(QStringLiteral("?"));
        surface.follow_with_play_button(&button);
        surface.play_file(test::clip_path(Clip::Mp4_5s));
        QTRY_COMPARE_WITH_TIMEOUT(button.text(), QStringLiteral("Pause"), kTimeoutMs);
        // The toggle depends on the current state, so the test waits for each label before
        // toggling again.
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
        // Makes sure the seek is still waiting, or release() would have nothing to drop.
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
        // A seek left over from the first clip could have been carried out on the second one, and
        // would be counted here.
        QCOMPARE(landed.size(), 0);
    }
};

QTEST_MAIN(TestPlaybackSurface)
#include "tst_playback_surface.moc"
