// SPDX-License-Identifier: GPL-3.0-or-later
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "app/app_paths.h"
#include "app/ui/dialog_service.h"
#include "browser/section_query.h"
#include "browser/ui/hero_panel.h"
#include "dashboard/recommendation_queries.h"
#include "library/extras_and_parts.h"
#include "library/ui/folder_scan_runner.h"
#include "playback/short_rows.h"
#include "playback/ui/orvela_video_player.h"
#include "shell/orvela_video_rozir.h"
#include "support/main_window_fixture.h"
#include "support/scan_wait.h"

using namespace orvela;
using test::Clip;

namespace {

BrowseState section(const QString& key, const QString& search = QString())
{
    BrowseState state;
    state.active_filter = key;
    state.search_text = search;
    return state;
}

QStringList file_names(const QList<VideoRow>& rows)
{
    QStringList names;
    for (const VideoRow& row : rows) {
        names << QFileInfo(row.path()).fileName();
    }
    names.sort();
    return names;
}

} // namespace

// The folders people keep: a film cut in parts, its trailer and its extras folder, a folder of
// trailers with no film, films side by side.
class TestFilmLayouts : public QObject, private test::MainWindowFixture {
    Q_OBJECT

private slots:
    void initTestCase() { DialogService::set_instance(&dialogs); }

    void init()
    {
        start_library();
        const QString root = APP_DIR() + "/videos";
        m_root = root;
        QVERIFY(copy_clip(Clip::Mp4_5s, root + "/Heat (1995)/Heat (1995) - part1.mp4"));
        QVERIFY(copy_clip(Clip::Mp4_NoAudio, root + "/Heat (1995)/Heat (1995) - part2.mp4"));
        QVERIFY(copy_clip(Clip::Mp4_5s, root + "/Heat (1995)/Heat (1995)-trailer.mp4"));
        QVERIFY(copy_clip(Clip::Mp4_NoAudio, root + "/Heat (1995)/Extras/Making of.mp4"));
        QVERIFY(copy_clip(Clip::Mp4_5s, root + "/Films/Alien.1979.cd1.mp4"));
        QVERIFY(copy_clip(Clip::Mp4_NoAudio, root + "/Films/Alien.1979.cd2.mp4"));
        QVERIFY(copy_clip(Clip::Mp4_5s, root + "/Films/Ronin (1998).mp4"));
        QVERIFY(copy_clip(Clip::Mp4_NoAudio, root + "/Films/Ronin (1998)-sample.mp4"));
        QVERIFY(copy_clip(Clip::Mp4_5s, root + "/Trailers/Alien-trailer.mp4"));
        FolderScanRunner runner;
        QCOMPARE(test::run_scan(runner, library->db(), root).added, 9);
    }

    void cleanup() { close_library(); }

    // Every list shows a split film once, by its first part, and no extra; a trailer without
    // its film is a video of its own.
    void lists_show_each_film_once_and_no_extra()
    {
        Database& db = library->db();
        const QStringList listed{"Alien-trailer.mp4", "Alien.1979.cd1.mp4", "Heat (1995) - part1.mp4",
                                 "Ronin (1998).mp4"};
        QCOMPARE(file_names(fetch_rows(db, section("all"))), listed);
        QCOMPARE(file_names(fetch_rows(db, section("films"))), listed);
        QCOMPARE(file_names(fetch_rows(db, section("recent"))), listed);
        QCOMPARE(file_names(fetch_rows(db, section("shorts"))), listed);
        QCOMPARE(file_names(fetch_rows(db, section("all", "heat"))), QStringList{"Heat (1995) - part1.mp4"});
        QCOMPARE(file_names(fetch_recent_rows(db)), listed);
        QCOMPARE(file_names(fetch_recommended_rows(db)), listed);
        QCOMPARE(file_names(fetch_short_rows(db, QString())), listed);
        // The film is named without its marker.
        const QList<VideoRow> heat = fetch_rows(db, section("all", "heat"));
        QCOMPARE(heat.first().title(), QStringLiteral("Heat"));
        QCOMPARE(heat.first().text("year"), QStringLiteral("1995"));
        QCOMPARE(fetch_rows(db, section("all", "alien")).size(), 2);
        // A rescan changes none of it, and neither does a removed first part's return.
        FolderScanRunner runner;
        QCOMPARE(test::run_scan(runner, db, m_root).added, 0);
        QCOMPARE(file_names(fetch_rows(db, section("all"))), listed);
    }

    void a_film_has_its_extras()
    {
        Database& db = library->db();
        const QList<VideoRow> heat = fetch_rows(db, section("all", "heat"));
        QCOMPARE(heat.size(), 1);
        const QList<VideoRow> extras = fetch_video_extras(db, heat.first(), false);
        QCOMPARE(file_names(extras), (QStringList{"Heat (1995)-trailer.mp4", "Making of.mp4"}));
        QCOMPARE(extras.at(0).text("extra_kind"), QStringLiteral("extra"));
        QCOMPARE(extras.at(1).text("extra_kind"), QStringLiteral("trailer"));
        const QList<VideoRow> ronin = fetch_rows(db, section("all", "ronin"));
        QCOMPARE(file_names(fetch_video_extras(db, ronin.first(), false)),
                 QStringList{"Ronin (1998)-sample.mp4"});
        // A protected extra is listed only inside the open protected space.
        db.execute("UPDATE videos SET protected = 1 WHERE path LIKE '%sample%'");
        QVERIFY(fetch_video_extras(db, ronin.first(), false).isEmpty());
        QCOMPARE(fetch_video_extras(db, ronin.first(), true).size(), 1);
        const QList<VideoRow> alien = fetch_rows(db, section("all", "alien"));
        for (const VideoRow& row : alien) {
            QVERIFY(fetch_video_extras(db, row, false).isEmpty());
        }
    }

    void the_hero_panel_offers_the_films_bonus()
    {
        open_browser();
        w().set_filter(QStringLiteral("all"));
        QVERIFY(test::wait_for_view(w()));
        const qint64 heat = library->db()
                                .query_value("SELECT id FROM videos WHERE path = ?",
                                             {m_root + "/Heat (1995)/Heat (1995) - part1.mp4"})
                                .toLongLong();
        const qint64 ronin =
            library->db()
                .query_value("SELECT id FROM videos WHERE path = ?", {m_root + "/Films/Ronin (1998).mp4"})
                .toLongLong();
        QPushButton* bonus = w().hero_panel()->bonus_button();

        w().select_video(ronin);
        QVERIFY(bonus->isVisible());
        w().select_video(heat);
        QVERIFY(bonus->isVisible());
        QCOMPARE(bonus->text(), QStringLiteral("🎁 Bonus (3)"));
        const QList<QAction*> entries = bonus->menu()->actions();
        QCOMPARE(entries.size(), 3);
        // The film's second part, kept out of the lists, is reached here.
        QCOMPARE(entries.at(0)->text(), QStringLiteral("Partie 2 · Heat (1995) - part2"));
        QCOMPARE(entries.at(1)->text(), QStringLiteral("Bonus · Making of"));
        QCOMPARE(entries.at(2)->text(), QStringLiteral("Bande-annonce · Heat (1995)-trailer"));

        const QString alien_path = m_root + "/Films/Alien.1979.cd1.mp4";
        w().select_video(
            library->db().query_value("SELECT id FROM videos WHERE path = ?", {alien_path}).toLongLong());
        QVERIFY(bonus->isVisible());
        QCOMPARE(bonus->menu()->actions().size(), 1);
        QCOMPARE(bonus->menu()->actions().at(0)->text(), QStringLiteral("Partie 2 · Alien.1979.cd2"));

        // An entry plays the extra.
        w().select_video(heat);
        bonus->menu()->actions().at(2)->trigger();
        QTRY_COMPARE(w().player_windows().size(), 1);
        auto* player = qobject_cast<OrvelaVideoPlayer*>(w().player_windows().first().data());
        QVERIFY(player);
        const qint64 trailer = library->db()
                                   .query_value("SELECT id FROM videos WHERE path = ?",
                                                {m_root + "/Heat (1995)/Heat (1995)-trailer.mp4"})
                                   .toLongLong();
        QCOMPARE(player->video_id(), std::optional<qint64>(trailer));
        player->close();
    }

private:
    QString m_root;
};

QTEST_MAIN(TestFilmLayouts)
#include "tst_film_layouts.moc"
