// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QPushButton>
#include <QVideoWidget>
#include <QWidget>

#include "media/ui/media_seeker.h"
#include "media/ui/playback_surface.h"
#include "support/event_loop_end.h"
#include "support/fake_player_host.h"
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
    // As the program does at start, before its first player.
    void initTestCase() { PlaybackSurface::start_media_framework(); }

    // Making a player lists the machine's devices; none of the Vulkan drivers (and the
    // compiler they bring) may come in with that list.
    void the_first_player_loads_no_vulkan_driver()
    {
        PlaybackSurface surface(0.0F, nullptr, nullptr, PlaybackSurface::Picture::Painted);
        QVERIFY(surface.player());
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray loaded = maps.readAll();
        QVERIFY2(!loaded.contains("libvulkan_"), "a Vulkan driver was loaded");
        QVERIFY2(!loaded.contains("libLLVM"), "a compiler was loaded");
    }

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

    void release_lets_go_of_the_file_and_the_waiting_seek_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("later");
        // Asked in the turn the play was: the seek still waits for the media.
        QTest::newRow("just started") << "started" << true;
        QTest::newRow("playing") << "playing" << true;
        QTest::newRow("paused") << "paused" << false;
        QTest::newRow("at its end") << "ended" << false;
    }

    // A player let go while it plays is held still within the call and let go over the next
    // turns of the event loop (a stop in one call would hold the window); a paused or ended
    // one within the call. Either way the file, a waiting seek and the source go, released()
    // is told once, and the same surface plays again afterwards.
    void release_lets_go_of_the_file_and_the_waiting_seek()
    {
        QFETCH(QString, state);
        QFETCH(bool, later);
        QWidget owner;
        PlaybackSurface surface(0.0F, &owner, nullptr);
        QSignalSpy landed(surface.seeker(), &MediaSeeker::landed);
        QSignalSpy released(&surface, &PlaybackSurface::released);
        const QString path = test::clip_path(Clip::Mp4_70s);
        surface.play_file(path);
        if (state == QLatin1String("started")) {
            surface.seeker()->seek(30000);
            QVERIFY(surface.seeker()->has_pending());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(surface.is_playing() && surface.player()->position() > 300, kTimeoutMs);
        }
        if (state == QLatin1String("paused")) {
            surface.toggle_play();
            QTRY_COMPARE_WITH_TIMEOUT(surface.player()->playbackState(), QMediaPlayer::PausedState,
                                      kTimeoutMs);
        } else if (state == QLatin1String("ended")) {
            surface.player()->setPosition(surface.player()->duration() - 200);
            QTRY_COMPARE_WITH_TIMEOUT(surface.player()->mediaStatus(), QMediaPlayer::EndOfMedia, kTimeoutMs);
        }
        QVERIFY(test::file_is_open(path));

        surface.release();
        QVERIFY(!surface.seeker()->has_pending());
        QVERIFY(!surface.is_playing());
        QCOMPARE(surface.releasing(), later);
        QCOMPARE(released.size(), later ? 0 : 1);
        QTRY_COMPARE_WITH_TIMEOUT(released.size(), 1, kTimeoutMs);
        QVERIFY(!surface.releasing());
        QVERIFY(surface.player()->source().isEmpty());
        QCOMPARE(surface.player()->mediaStatus(), QMediaPlayer::NoMedia);
        QCOMPARE(surface.player()->playbackState(), QMediaPlayer::StoppedState);
        QTRY_VERIFY_WITH_TIMEOUT(!test::file_is_open(path), kTimeoutMs);
        // The same surface plays again afterwards, from the start.
        surface.play_file(test::clip_path(Clip::Mp4_5s));
        QTRY_VERIFY_WITH_TIMEOUT(surface.is_playing() && surface.player()->position() > 300, kTimeoutMs);
        QVERIFY(surface.player()->position() < 5000);
        QCOMPARE(landed.size(), 0);
        QCOMPARE(released.size(), 1);
    }

    // A play asked while a release is under way takes the player back: the new file plays and
    // nothing is let go under it.
    void a_play_during_the_release_takes_the_player_back()
    {
        QWidget owner;
        PlaybackSurface surface(0.0F, &owner, nullptr);
        QSignalSpy released(&surface, &PlaybackSurface::released);
        surface.play_file(test::clip_path(Clip::Mp4_70s));
        QTRY_VERIFY_WITH_TIMEOUT(surface.is_playing() && surface.player()->position() > 300, kTimeoutMs);
        surface.release();
        QVERIFY(surface.releasing());

        const QUrl next = QUrl::fromLocalFile(test::clip_path(Clip::Mp4_5s));
        surface.play_file(next.toLocalFile());
        QVERIFY(!surface.releasing());
        QTRY_VERIFY_WITH_TIMEOUT(surface.is_playing() && surface.player()->position() > 1000, kTimeoutMs);
        QCOMPARE(surface.player()->source(), next);
        QCOMPARE(released.size(), 0);
    }

    // The program's last window closed while its player is let go: the event loop ends by
    // itself, and only once the file is let go (a pipeline torn down with the program would
    // hold its end for about 300 ms).
    void the_program_ends_once_the_release_is_done()
    {
        QWidget owner;
        owner.resize(320, 180);
        PlaybackSurface surface(0.0F, &owner, nullptr);
        surface.video()->resize(320, 180);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        surface.play_file(test::clip_path(Clip::Mp4_70s));
        QTRY_VERIFY_WITH_TIMEOUT(surface.is_playing() && surface.player()->position() > 300, kTimeoutMs);
        QSignalSpy released(&surface, &PlaybackSurface::released);

        // As a player window closes: its media let go, then the window hidden.
        QTimer::singleShot(0, &owner, [&] {
            surface.release();
            owner.close();
        });
        QVERIFY(test::event_loop_ends_by_itself(kTimeoutMs));
        QCOMPARE(released.size(), 1);
        QVERIFY(surface.player()->source().isEmpty());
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
