// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <QAudioOutput>
#include <QFile>
#include <QMediaPlayer>

#include "media/ui/media_seeker.h"
#include "support/test_clips.h"
#include "support/test_environment.h"

using namespace orvela;
using test::Clip;

namespace {

// Checks how a seek asked too early is kept until the media can take it, then carried out,
// replaced, cancelled or dropped. Each test starts a player and asks for its seeks in the same
// turn of the event loop, before loading has had a chance to finish, then waits for what follows.
// The seeker is local to the test while the player is a member, so the seeker is gone before
// cleanup() frees the player.
constexpr int kTimeoutMs = 15000;

} // namespace

class TestMediaSeeker : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<QAudioOutput> m_audio;

    // Returns with the media still loading, as no event has been processed yet; the tests rely on
    // that. The pointer is borrowed and holds until cleanup().
    QMediaPlayer* start(const QString& path)
    {
        m_player = std::make_unique<QMediaPlayer>();
        m_audio = std::make_unique<QAudioOutput>();
        m_player->setAudioOutput(m_audio.get());
        m_player->setSource(QUrl::fromLocalFile(path));
        m_player->play();
        return m_player.get();
    }

private slots:
    void cleanup()
    {
        // The player goes first because it still refers to the audio output.
        m_player.reset();
        m_audio.reset();
    }

    void seek_asked_before_the_media_can_seek_lands()
    {
        QMediaPlayer* player = start(test::clip_path(Clip::Mp4_70s));
        MediaSeeker seeker(player);
        QSignalSpy landed(&seeker, &MediaSeeker::landed);
        QVERIFY(!player->isSeekable());
        seeker.seek(30000);
        QVERIFY(seeker.has_pending());
        QCOMPARE(seeker.effective_position(), qint64(30000));

        QTRY_COMPARE_WITH_TIMEOUT(landed.size(), 1, kTimeoutMs);
        QCOMPARE(landed.first().first().toLongLong(), qint64(30000));
        QVERIFY(!seeker.has_pending());
        // Playback goes on from there, not from 0:00.
        QTRY_VERIFY_WITH_TIMEOUT(player->position() > 30500, kTimeoutMs);
        QVERIFY(player->position() < 40000);
    }

    void newer_seek_replaces_a_waiting_one()
    {
        QMediaPlayer* player = start(test::clip_path(Clip::Mp4_70s));
        MediaSeeker seeker(player);
        QSignalSpy landed(&seeker, &MediaSeeker::landed);
        seeker.seek(50000);
        seeker.seek(-3000); // below 0 reads as 0
        QCOMPARE(seeker.effective_position(), qint64(0));
        seeker.seek(20000);
        QTRY_COMPARE_WITH_TIMEOUT(landed.size(), 1, kTimeoutMs);
        QCOMPARE(landed.first().first().toLongLong(), qint64(20000));
    }

    void cancelled_seek_does_nothing()
    {
        QMediaPlayer* player = start(test::clip_path(Clip::Mp4_70s));
        MediaSeeker seeker(player);
        QSignalSpy landed(&seeker, &MediaSeeker::landed);
        seeker.seek(30000);
        seeker.cancel();
        QCOMPARE(seeker.effective_position(), player->position());
        // Waiting until the player can seek and has moved gives a seek that survived cancel() its
        // chance to show.
        QTRY_VERIFY_WITH_TIMEOUT(player->isSeekable() && player->position() > 500, kTimeoutMs);
        QVERIFY(player->position() < 30000);
        QCOMPARE(landed.size(), 0);
    }

    void seek_past_the_end_goes_to_the_end()
    {
        QMediaPlayer* player = start(test::clip_path(Clip::Mp4_5s));
        MediaSeeker seeker(player);
        QSignalSpy landed(&seeker, &MediaSeeker::landed);
        // The length is not known yet, so the limit can only be applied once the media has loaded;
        // the comparison below therefore reads duration() after the landing.
        seeker.seek(999000);
        QTRY_COMPARE_WITH_TIMEOUT(landed.size(), 1, kTimeoutMs);
        QCOMPARE(landed.first().first().toLongLong(), player->duration());
        QTRY_COMPARE_WITH_TIMEOUT(player->mediaStatus(), QMediaPlayer::EndOfMedia, kTimeoutMs);
    }

    // A file of no bytes exists but holds no media, so the waiting seek must end in abandoned()
    // instead of staying pending for ever.
    void media_that_never_loads_drops_the_seek()
    {
        const QString path = test::sandbox_root() + QStringLiteral("/empty.mp4");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QMediaPlayer* player = start(path);
        MediaSeeker seeker(player);
        QSignalSpy abandoned(&seeker, &MediaSeeker::abandoned);
        seeker.seek(3000);
        QTRY_COMPARE_WITH_TIMEOUT(abandoned.size(), 1, kTimeoutMs);
        QVERIFY(!seeker.has_pending());
    }
};

QTEST_MAIN(TestMediaSeeker)
#include "tst_media_seeker.moc"
