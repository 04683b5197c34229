#include <QtTest>

#include <QMediaPlayer>
#include <QVideoSink>
#include <QVideoWidget>

#include <memory>

#include "app/ui/dialog_service.h"
#include "playback/subtitle_store.h"
#include "playback/ui/orvela_video_player.h"
#include "playback/ui/subtitle_chooser.h"
#include "support/fake_player_host.h"
#include "support/player_fixture.h"
#include "support/test_files.h"

using namespace orvela;
using test::Clip;

namespace {

constexpr int kLoadTimeoutMs = 20000;

class TestHost : public test::FakePlayerHost {
public:
    using FakePlayerHost::FakePlayerHost;

    qint64 add(const QString& path)
    {
        db->execute(QStringLiteral("INSERT INTO videos (path, title) VALUES (?, ?)"),
                    {path, QFileInfo(path).completeBaseName()});
        return db->last_insert_id();
    }
};

QString sink_text(OrvelaVideoPlayer* p)
{
    return p->video->videoSink() ? p->video->videoSink()->subtitleText() : QString();
}

} // namespace

class TestPlayerSubtitles : public QObject, private test::PlayerFixture {
    Q_OBJECT

private:
    std::unique_ptr<TestHost> m_host;
    std::unique_ptr<OrvelaVideoPlayer> m_player;

    OrvelaVideoPlayer* open(const QString& path, qint64 id)
    {
        m_player = std::make_unique<OrvelaVideoPlayer>(path, QString(), m_host.get(), id, QList<qint64>{id});
        m_player->show();
        return m_player.get();
    }

    SubtitleChooser* chooser() const
    {
        return m_player->findChild<SubtitleChooser*>(QStringLiteral("Subtitles"));
    }

    QStringList items() const
    {
        QStringList out;
        for (int i = 0; i < chooser()->count(); ++i) {
            out << chooser()->itemText(i);
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        DialogService::set_instance(&m_dialogs);
        check_headless_playback(kLoadTimeoutMs);
    }

    void init()
    {
        start_fixture(QStringLiteral("subtitles"));
        m_host = std::make_unique<TestHost>(m_calls);
    }

    void cleanup()
    {
        m_player.reset();
        m_host.reset();
    }

    void tracks_are_listed_and_french_shows_by_default()
    {
        const QString path = copy(Clip::Mkv_Subtitles, QStringLiteral("Film.mkv"));
        // A Windows-1252 file beside it, and one that belongs to another video.
        test::write_file(QDir(m_videos).filePath(QStringLiteral("Film.en.sdh.srt")),
                         QByteArray("1\r\n00:00:00,000 --> 00:00:05,000\r\nCaf\xE9 cr\xE8me\r\n"));
        test::write_file(QDir(m_videos).filePath(QStringLiteral("Film2.srt")),
                         QByteArray("1\n00:00:00,000 --> 00:00:05,000\nPas le sien\n"));
        const qint64 id = m_host->add(path);
        OrvelaVideoPlayer* p = open(path, id);
        QSignalSpy listed(chooser(), &SubtitleChooser::listed);
        QTRY_VERIFY_WITH_TIMEOUT(listed.count() == 1 || chooser()->count() > 1, kLoadTimeoutMs);
        QCOMPARE(items(), (QStringList{"Aucun", "Français", "Anglais", "Anglais (SDH) · fichier"}));
        // The clip's audio has no language: French subtitles are shown.
        QCOMPARE(chooser()->currentText(), QStringLiteral("Français"));
        QTRY_COMPARE_WITH_TIMEOUT(sink_text(p), QStringLiteral("Bonjour, ça va ?"), kLoadTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(sink_text(p), QStringLiteral("Très bien, merci."), kLoadTimeoutMs);

        // The file beside the video, with its accents right.
        chooser()->setCurrentIndex(3);
        emit chooser()->activated(3);
        p->player->setPosition(1000);
        QTRY_COMPARE_WITH_TIMEOUT(sink_text(p), QStringLiteral("Café crème"), kLoadTimeoutMs);

        // The file goes while the video plays: its text goes with it.
        QVERIFY(QFile::remove(QDir(m_videos).filePath(QStringLiteral("Film.en.sdh.srt"))));
        QTRY_COMPARE_WITH_TIMEOUT(sink_text(p), QString(), kLoadTimeoutMs);
        p->player->setPosition(2000);
        QTest::qWait(500);
        QCOMPARE(sink_text(p), QString());
    }

    void choice_and_offset_are_remembered()
    {
        const QString path = copy(Clip::Mkv_Subtitles, QStringLiteral("Film.mkv"));
        const qint64 id = m_host->add(path);
        OrvelaVideoPlayer* p = open(path, id);
        QTRY_VERIFY_WITH_TIMEOUT(chooser()->count() == 3 && chooser()->isEnabled(), kLoadTimeoutMs);
        QCOMPARE(chooser()->currentIndex(), 1);

        // S moves to the next track, H moves the text later and says so.
        QTest::keyClick(p, Qt::Key_S);
        QCOMPARE(chooser()->currentText(), QStringLiteral("Anglais"));
        QTest::keyClick(p, Qt::Key_H);
        QTest::keyClick(p, Qt::Key_H);
        QCOMPARE(sink_text(p), QStringLiteral("Sous-titres : +200 ms"));
        QCOMPARE(fetch_subtitle_choice(*m_host->library(), id),
                 (SubtitleChoice{QStringLiteral("stream:3"), 200}));
        // S past the last track: none.
        QTest::keyClick(p, Qt::Key_S);
        QCOMPARE(chooser()->currentText(), QStringLiteral("Aucun"));
        QTest::keyClick(p, Qt::Key_S);
        QCOMPARE(chooser()->currentText(), QStringLiteral("Français"));
        QTest::keyClick(p, Qt::Key_S);
        QTest::keyClick(p, Qt::Key_S);
        QCOMPARE(fetch_subtitle_choice(*m_host->library(), id), (SubtitleChoice{QString(), 200}));

        // Played again: none, as chosen, instead of the French default.
        m_player.reset();
        p = open(path, id);
        QTRY_VERIFY_WITH_TIMEOUT(chooser()->count() == 3 && chooser()->isEnabled(), kLoadTimeoutMs);
        QCOMPARE(chooser()->currentText(), QStringLiteral("Aucun"));
        QCOMPARE(chooser()->offset_ms(), 200);
        QTest::qWait(1500);
        QCOMPARE(sink_text(p), QString());
    }

    void unreadable_files_are_marked_and_show_nothing()
    {
        const QString path = copy(Clip::Mp4_5s, QStringLiteral("Film.mp4"));
        test::write_file(QDir(m_videos).filePath(QStringLiteral("Film.fr.srt")), QByteArray(4096, '\x01'));
        const qint64 id = m_host->add(path);
        OrvelaVideoPlayer* p = open(path, id);
        QTRY_VERIFY_WITH_TIMEOUT(chooser()->count() == 2, kLoadTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(chooser()->currentText(), QStringLiteral("Français · fichier (illisible)"),
                                  kLoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(p->player->position() > 500, kLoadTimeoutMs);
        QCOMPARE(sink_text(p), QString());
    }
};

QTEST_MAIN(TestPlayerSubtitles)
#include "tst_player_subtitles.moc"
