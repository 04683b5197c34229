// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <QLabel>
#include <QMediaPlayer>
#include <QSlider>

#include <memory>

#include "app/ui/dialog_service.h"
#include "library/extras_and_parts.h"
#include "library/ui/folder_scan_runner.h"
#include "playback/ui/orvela_video_player.h"
#include "playback/ui/seek_bar.h"
#include "support/player_fixture.h"
#include "support/scan_wait.h"

using namespace orvela;
using test::Clip;

namespace {

// Bounds on real media work on a loaded machine, not what is measured.
constexpr int kLoadTimeoutMs = 15000;
// Long enough for the first part (5 s) to play through, with room for a slow start.
constexpr int kPartPlayedTimeoutMs = 40000;

} // namespace

// A film cut in two files, scanned as the library does it, in a real player window: one film,
// one bar over the whole, one position and one watched mark on the film's row.
class TestFilmInParts : public QObject, private test::PlayerFixture {
    Q_OBJECT

private:
    std::unique_ptr<test::FakePlayerHost> m_host;
    std::unique_ptr<OrvelaVideoPlayer> m_player;
    QList<FilmPart> m_parts;

    qint64 film() const { return m_parts.first().id; }

    OrvelaVideoPlayer* open(qint64 id, bool start_from_zero = false)
    {
        const std::optional<VideoRow> row = fetch_video_by_id(*m_host->db, id);
        m_player = std::make_unique<OrvelaVideoPlayer>(row->path(), QStringLiteral("Heat"), m_host.get(), id,
                                                       QList<qint64>{film()}, start_from_zero);
        m_player->show();
        return m_player.get();
    }

private slots:
    void initTestCase()
    {
        DialogService::set_instance(&m_dialogs);
        check_headless_playback(kLoadTimeoutMs);
        PlaybackSession::set_default_delays({.opening_seek_to_zero_ms = 120,
                                             .switch_seek_ms = 130,
                                             .resume_seek_ms = 130,
                                             .next_video_ms = 50});
    }

    void init()
    {
        start_fixture(QStringLiteral("parts"));
        m_host = std::make_unique<test::FakePlayerHost>(m_calls);
        copy(Clip::Mp4_5s, QStringLiteral("Heat (1995)/Heat (1995) - part1.mp4"));
        copy(Clip::Mp4_70s, QStringLiteral("Heat (1995)/Heat (1995) - part2.mp4"));
        FolderScanRunner runner;
        const FolderScanRunner::Outcome outcome = test::run_scan(runner, *m_host->db, m_videos);
        QCOMPARE(outcome.added, 1);
        QCOMPARE(outcome.attached, 1);
        m_parts =
            fetch_film_parts(*m_host->db, m_host->db->query_value("SELECT MIN(id) FROM videos").toLongLong());
        QCOMPARE(m_parts.size(), 2);
    }

    void cleanup()
    {
        m_player.reset();
        m_host.reset();
    }

    // The first part's end opens the second in the same window; the bar, the time and the
    // saved point go on from where the first part stopped.
    void parts_play_one_after_another()
    {
        OrvelaVideoPlayer* p = open(film());
        QTRY_VERIFY_WITH_TIMEOUT(settled(p), kLoadTimeoutMs);
        QCOMPARE(p->session()->part_index(), 0);
        QCOMPARE(p->title_label()->text(), QStringLiteral("Heat · partie 1/2"));
        // The bar runs over the whole film from the start, with the lengths the scan measured.
        QVERIFY2(qAbs(p->position_slider()->maximum() - 75000) < 1500,
                 qPrintable(QString::number(p->position_slider()->maximum())));
        // A golden mark where the second part begins.
        auto* bar = qobject_cast<SeekBar*>(p->position_slider());
        QVERIFY(bar);
        QTRY_COMPARE(bar->part_marks().size(), 1);
        QVERIFY2(qAbs(bar->part_marks().first() - 5000) < 300,
                 qPrintable(QString::number(bar->part_marks().first())));
        QTRY_VERIFY_WITH_TIMEOUT(p->session()->part_index() == 1 && settled(p), kPartPlayedTimeoutMs);
        QCOMPARE(p->path(), m_parts.at(1).path);
        QCOMPARE(p->video_id(), std::optional<qint64>(film()));
        QCOMPARE(p->title_label()->text(), QStringLiteral("Heat · partie 2/2"));
        QTRY_VERIFY_WITH_TIMEOUT(p->player()->position() > 300, kLoadTimeoutMs);
        QTRY_VERIFY(p->position_slider()->value() >= 5000);
        QVERIFY(p->time_label()->text().endsWith(QStringLiteral(" / 01:15")));
        QVERIFY(p->time_label()->text().startsWith(QStringLiteral("00:0")));
        // One position, the film's: a point of the whole, on the film's row.
        p->save_progress();
        QVERIFY(m_host->column(film(), "progress_position").toDouble() >= 5.0);
        QVERIFY(m_host->column(film(), "progress").toDouble() < 0.2);
        QCOMPARE(m_host->column(film(), "watched").toInt(), 0);
        QCOMPARE(m_host->column(m_parts.at(1).id, "progress_position").toDouble(), 0.0);
        // The film's row keeps the whole film's length.
        QVERIFY(qAbs(m_host->column(film(), "duration").toDouble() - 75.0) < 1.5);
    }

    // A point saved in the second part opens that part there; the bar moves back to the first.
    void resumes_inside_the_part_its_point_lies_in()
    {
        m_host->db->execute("UPDATE videos SET progress_position = 40.0 WHERE id = ?", {film()});
        OrvelaVideoPlayer* p = open(film());
        QTRY_VERIFY_WITH_TIMEOUT(settled(p), kLoadTimeoutMs);
        QCOMPARE(p->session()->part_index(), 1);
        QCOMPARE(p->path(), m_parts.at(1).path);
        const qint64 within = p->player()->position();
        QVERIFY2(within >= 34000 && within < 38000, qPrintable(QString::number(within)));
        QTRY_VERIFY(p->position_slider()->value() >= 39000);

        // Back across the parts: the first file opens at the point asked for.
        p->session()->move_to(2000);
        QCOMPARE(p->session()->part_index(), 0);
        QCOMPARE(p->path(), m_parts.at(0).path);
        QTRY_VERIFY_WITH_TIMEOUT(settled(p), kLoadTimeoutMs);
        QVERIFY2(p->player()->position() >= 1900 && p->player()->position() < 4500,
                 qPrintable(QString::number(p->player()->position())));
        QTRY_VERIFY(p->position_slider()->value() < 5000);
        // And ten seconds on from there is in the second part.
        p->seek_relative(10000);
        QCOMPARE(p->session()->part_index(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(settled(p), kLoadTimeoutMs);
        QVERIFY2(p->player()->position() >= 6000 && p->player()->position() < 10000,
                 qPrintable(QString::number(p->player()->position())));
    }

    // The film is seen when its last part ends, not when the first does; the parts' own rows
    // are left as they were.
    void the_last_part_ends_the_film()
    {
        OrvelaVideoPlayer* p = open(film());
        QTRY_VERIFY_WITH_TIMEOUT(settled(p), kLoadTimeoutMs);
        p->session()->move_to(73500);
        QCOMPARE(p->session()->part_index(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_host->column(film(), "watched").toInt(), 1, kLoadTimeoutMs);
        QCOMPARE(m_host->column(film(), "progress").toDouble(), 1.0);
        QVERIFY(qAbs(m_host->column(film(), "progress_position").toDouble() - 75.0) < 1.5);
        QCOMPARE(m_host->column(m_parts.at(1).id, "watched").toInt(), 0);
        QCOMPARE(m_host->column(m_parts.at(1).id, "progress").toDouble(), 0.0);
    }

    // Asked for by its second part (the hero panel's Bonus menu), the film opens there, from
    // that part's start, and is saved as the film.
    void opened_by_a_later_part_plays_the_film_from_that_part()
    {
        m_host->db->execute("UPDATE videos SET progress_position = 40.0 WHERE id = ?", {film()});
        OrvelaVideoPlayer* p = open(m_parts.at(1).id);
        QCOMPARE(p->video_id(), std::optional<qint64>(film()));
        QCOMPARE(p->session()->part_index(), 1);
        QCOMPARE(p->path(), m_parts.at(1).path);
        QTRY_VERIFY_WITH_TIMEOUT(settled(p), kLoadTimeoutMs);
        QVERIFY2(p->player()->position() < 4000, qPrintable(QString::number(p->player()->position())));
        // The bar follows at the media's next report, once it has the film's length.
        QTRY_VERIFY(p->position_slider()->value() >= 5000);
        p->save_progress();
        const double saved = m_host->column(film(), "progress_position").toDouble();
        QVERIFY2(saved >= 5.0 && saved < 10.0, qPrintable(QString::number(saved)));
    }
};

QTEST_MAIN(TestFilmInParts)
#include "tst_film_in_parts.moc"
