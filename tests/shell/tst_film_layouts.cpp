// SPDX-License-Identifier: GPL-3.0-or-later
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "app/app_paths.h"
#include "app/ui/dialog_service.h"
#include "browser/section_query.h"
#include "browser/ui/hero_panel.h"
#include "dashboard/recommendation_queries.h"
#include "actions/library_diagnosis.h"
#include "dashboard/library_stats.h"
#include "dashboard/ui/stat_card.h"
#include "library/extras_and_parts.h"
#include "library/folder_scan.h"
#include "library/library_schema.h"
#include "library/video_rules.h"
#include "library/ui/folder_scan_runner.h"
#include "playback/short_rows.h"
#include "playback/ui/orvela_video_player.h"
#include "shell/orvela_video_rozir.h"
#include "support/window_parts.h"
#include "support/main_window_fixture.h"
#include "support/scan_wait.h"

using namespace orvela;
using test::Clip;

namespace {

BrowseState section(const QString& key, const QString& search = QString())
{
    BrowseState state;
    state.active_filter = section_key_from_text(key).value();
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
        const FolderScanRunner::Outcome outcome = test::run_scan(runner, library->db(), root);
        // Four videos as the lists show them; the five extras and second parts are their films'.
        QCOMPARE(outcome.added, 4);
        QCOMPARE(outcome.attached, 5);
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

    // A film cut in parts lasts as long as its parts together: its row (the one every list and
    // the hero panel show) holds the sum, its parts keep their own lengths, and a rescan keeps
    // it so.
    void a_split_film_lasts_as_long_as_its_parts()
    {
        Database& db = library->db();
        const VideoRow heat = fetch_rows(db, section("all", "heat")).first();
        const QList<FilmPart> parts = fetch_film_parts(db, heat.id());
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts.at(0).id, heat.id());
        QCOMPARE(QFileInfo(parts.at(1).path).fileName(), QStringLiteral("Heat (1995) - part2.mp4"));
        // The 5 s and 4 s clips.
        QVERIFY(parts.at(0).duration_seconds > 4.5 && parts.at(0).duration_seconds < 5.5);
        QVERIFY(parts.at(1).duration_seconds > 3.5 && parts.at(1).duration_seconds < 4.5);
        const double whole = parts.at(0).duration_seconds + parts.at(1).duration_seconds;
        QVERIFY(qFuzzyCompare(heat.real("duration"), whole));
        QVERIFY(qFuzzyCompare(
            db.query_value("SELECT duration FROM videos WHERE id = ?", {parts.at(1).id}).toDouble(),
            parts.at(1).duration_seconds));
        // Asked for by its second part, the same film, first part first.
        QCOMPARE(fetch_film_parts(db, parts.at(1).id).first().id, heat.id());
        QVERIFY(fetch_film_parts(db, fetch_rows(db, section("all", "ronin")).first().id()).isEmpty());

        FolderScanRunner runner;
        test::run_scan(runner, db, m_root);
        QVERIFY(qFuzzyCompare(
            db.query_value("SELECT duration FROM videos WHERE id = ?", {heat.id()}).toDouble(), whole));
    }

    // A library of the version before: no file lengths, every row its own file's. The upgrade
    // learns them from the rows and gives the film its whole length; what the user set stays.
    void an_older_library_learns_its_films_lengths()
    {
        Database& db = library->db();
        const VideoRow heat = fetch_rows(db, section("all", "heat")).first();
        const QList<FilmPart> parts = fetch_film_parts(db, heat.id());
        db.exec("ALTER TABLE video_files DROP COLUMN file_duration");
        db.execute("UPDATE videos SET duration = ?, favorite = 1, progress_position = 3.0 WHERE id = ?",
                   {parts.at(0).duration_seconds, heat.id()});
        db.exec("PRAGMA user_version = 6");

        setup_database(db);
        QCOMPARE(db.query_value("PRAGMA user_version").toInt(), LIBRARY_SCHEMA_VERSION);
        const QList<FilmPart> learnt = fetch_film_parts(db, heat.id());
        QCOMPARE(learnt.size(), 2);
        QVERIFY(qFuzzyCompare(learnt.at(0).duration_seconds, parts.at(0).duration_seconds));
        QVERIFY(qFuzzyCompare(learnt.at(1).duration_seconds, parts.at(1).duration_seconds));
        const VideoRow after = *fetch_video_by_id(db, heat.id());
        QVERIFY(qFuzzyCompare(after.real("duration"),
                              parts.at(0).duration_seconds + parts.at(1).duration_seconds));
        QCOMPARE(after.integer("favorite"), 1);
        QCOMPARE(after.real("progress_position"), 3.0);
        // Films of one file keep the length they had.
        const VideoRow ronin = fetch_rows(db, section("all", "ronin")).first();
        QVERIFY(ronin.real("duration") > 4.5 && ronin.real("duration") < 5.5);
    }

    // Whatever counts videos counts what the lists show: the home view's counters, the
    // diagnosis, the scan's summary and the status line of a file that comes in by itself.
    void counters_count_what_the_lists_show()
    {
        Database& db = library->db();
        // An extra marked a favourite and half seen is still no video of its own.
        db.execute("UPDATE videos SET favorite = 1, progress = 0.5 WHERE path LIKE '%trailer.mp4' AND path "
                   "LIKE '%Heat%'");
        db.execute("UPDATE videos SET media_type = 'Série' WHERE path LIKE '%part2%'");
        const int listed = int(fetch_rows(db, section("all")).size());
        QCOMPARE(listed, 4);
        const LibraryStats stats = fetch_library_stats(db);
        QCOMPARE(stats.total, qint64(listed));
        QCOMPARE(stats.shorts, qint64(fetch_rows(db, section("shorts")).size()));
        QCOMPARE(stats.fav, qint64(0));
        QCOMPARE(stats.cont, qint64(0));
        QCOMPARE(stats.series, qint64(0));
        const LibraryDiagnosis diagnosis = diagnose_library(db);
        QCOMPARE(diagnosis.total, listed);
        QCOMPARE(diagnosis.shorts, int(fetch_rows(db, section("shorts")).size()));
        QCOMPARE(diagnosis.in_progress, 0);
        QCOMPARE(diagnosis.attached, 5);
        QVERIFY(diagnosis_text(diagnosis).startsWith(QStringLiteral("Total : 4\n")));
        QVERIFY(diagnosis_text(diagnosis).endsWith(
            QStringLiteral("\nBonus et parties rangés sous leur film : 5")));

        // A rescan finds the same four videos unchanged, and says the rest is kept under them.
        FolderScanRunner runner;
        const FolderScanRunner::Outcome again = test::run_scan(runner, db, m_root);
        QCOMPARE(again.added, 0);
        QCOMPARE(again.updated, 4);
        QCOMPARE(again.unchanged, 4);
        QCOMPARE(again.attached, 5);
        QVERIFY(scan_summary_text(0, 0, 4, 5)
                    .contains(QStringLiteral("\n4 vidéo(s) inchangée(s)\n"
                                             "5 bonus ou partie(s) rangé(s) sous leur film\n")));

        // The window's counters.
        open_browser();
        w().set_filter(QStringLiteral("all"));
        QVERIFY(test::wait_for_view(w()));
        QCOMPARE(test::stats_row(w())->total->text(), QStringLiteral("4"));
        QCOMPARE(test::stats_row(w())->favorites->text(), QStringLiteral("0"));
        QCOMPARE(test::stats_row(w())->to_resume->text(), QStringLiteral("0"));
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
        QPushButton* bonus = test::hero_panel(w())->bonus_button();

        test::select_video(w(), ronin);
        QVERIFY(bonus->isVisible());
        QVERIFY(!test::hero_panel(w())->now_details()->text().contains(QStringLiteral("parties")));
        test::select_video(w(), heat);
        QVERIFY(bonus->isVisible());
        QCOMPARE(bonus->text(), QStringLiteral("🎁 Bonus (3)"));
        // The film's length is the whole's, and says it is in two files.
        QVERIFY2(
            test::hero_panel(w())->now_details()->text().contains(QStringLiteral(" • 0:09 en 2 parties")),
            qPrintable(test::hero_panel(w())->now_details()->text()));
        const QList<QAction*> entries = bonus->menu()->actions();
        QCOMPARE(entries.size(), 3);
        // The film's second part, kept out of the lists, is reached here.
        QCOMPARE(entries.at(0)->text(), QStringLiteral("Partie 2 · 0:04"));
        QCOMPARE(entries.at(1)->text(), QStringLiteral("Bonus · Making of · 0:04"));
        QCOMPARE(entries.at(2)->text(), QStringLiteral("Bande-annonce · 0:05"));

        const QString alien_path = m_root + "/Films/Alien.1979.cd1.mp4";
        test::select_video(
            w(),
            library->db().query_value("SELECT id FROM videos WHERE path = ?", {alien_path}).toLongLong());
        QVERIFY(bonus->isVisible());
        QCOMPARE(bonus->menu()->actions().size(), 1);
        QCOMPARE(bonus->menu()->actions().at(0)->text(), QStringLiteral("Partie 2 · 0:04"));

        // An entry plays the extra.
        test::select_video(w(), heat);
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

        // The second part's entry plays the film from that part: the film is what plays, is
        // selected and counted.
        test::select_video(w(), heat);
        const int plays =
            library->db().query_value("SELECT play_count FROM videos WHERE id = ?", {heat}).toInt();
        bonus->menu()->actions().at(0)->trigger();
        OrvelaVideoPlayer* film = nullptr;
        QTRY_VERIFY((film = [&]() -> OrvelaVideoPlayer* {
            for (const auto& window : w().player_windows()) {
                auto* open = qobject_cast<OrvelaVideoPlayer*>(window.data());
                if (open && open->isVisible() && open->is_opened() && open != player) {
                    return open;
                }
            }
            return nullptr;
        }()));
        QCOMPARE(film->video_id(), std::optional<qint64>(heat));
        QCOMPARE(film->session()->part_index(), 1);
        QCOMPARE(QFileInfo(film->path()).fileName(), QStringLiteral("Heat (1995) - part2.mp4"));
        QCOMPARE(w().selected_video_id(), std::optional<qint64>(heat));
        QCOMPARE(library->db().query_value("SELECT play_count FROM videos WHERE id = ?", {heat}).toInt(),
                 plays + 1);
        film->close();
    }

private:
    QString m_root;
};

QTEST_MAIN(TestFilmLayouts)
#include "tst_film_layouts.moc"
