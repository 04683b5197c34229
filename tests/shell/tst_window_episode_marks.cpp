// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QFile>
#include <QTest>

#include "app/app_paths.h"
#include "library/episode_marks_store.h"
#include "shell/orvela_video_rozir.h"
#include "support/main_window_fixture.h"
#include "support/recording_dialog_service.h"
#include "support/season_clips.h"
#include "support/test_environment.h"

using namespace orvela;

// The main window finds a scanned season's titles and credits by itself.
class TestWindowEpisodeMarks : public QObject, private test::MainWindowFixture {
    Q_OBJECT

private slots:
    // From here on scan_folder() gets its answer from the fixture's dialogs object, so a test
    // queues a folder in dialogs.folders instead of driving a chooser.
    void initTestCase() { DialogService::set_instance(&dialogs); }
    void init() { start_library(); }
    void cleanup() { close_library(); }

    void a_scanned_season_gets_its_titles_and_credits_without_being_asked()
    {
        // The titles last the same 45 seconds in each episode but start after a different cold
        // open: 0 to 45, 31.7 to 76.7 and 12.2 to 57.2. A fixed offset would therefore not fit all
        // three.
        test::SeasonRecipe recipe;
        recipe.titles_seconds = 45.0;
        recipe.credits_seconds = 30.0;
        for (const double cold_open : {0.0, 31.7, 12.2}) {
            test::EpisodeRecipe episode;
            episode.length = 420.0;
            episode.cold_open = cold_open;
            recipe.episodes.push_back(episode);
        }
        const std::vector<test::MadeEpisode> made =
            test::make_season(QStringLiteral(ORVELA_TEST_CLIPS_DIR "/season"), recipe);
        const QString root = APP_DIR() + QStringLiteral("/videos/Ma Serie/Saison 1");
        QDir().mkpath(root);
        for (size_t i = 0; i < made.size(); ++i) {
            // The loop order ties recipe to number: index 1, with the cold open of 31.7, becomes
            // S01E02. The zero in the name is literal, so the pattern suits at most nine episodes.
            QVERIFY(QFile::copy(made[i].path,
                                QDir(root).filePath(QStringLiteral("Ma.Serie.S01E0%1.mkv").arg(i + 1))));
        }
        open_browser();
        dialogs.folders << root;
        w().scan_folder();

        Database& db = library->db();
        // The scan is the only request made. The wait runs the event loop for up to two minutes,
        // until three rows exist.
        QTRY_VERIFY_WITH_TIMEOUT(
            db.query_value(QStringLiteral("SELECT COUNT(*) FROM episode_marks")).toInt() == 3, 120'000);
        const qint64 second =
            db.query_value(QStringLiteral("SELECT id FROM videos WHERE path LIKE '%S01E02.mkv'"))
                .toLongLong();
        const EpisodeMarks marks = fetch_episode_marks(db, second);
        QVERIFY(marks.intro.has_value());
        // Expected values come from the recipe: 31.7 + 45 = 76.7 for the end of the titles, and
        // 420 - 30 = 390 for the start of the credits, each within a second.
        QVERIFY(std::abs(marks.intro->start - 31.7) <= 1.0);
        QVERIFY(std::abs(marks.intro->end - 76.7) <= 1.0);
        QVERIFY(marks.credits.has_value());
        QVERIFY(std::abs(marks.credits->start - 390.0) <= 1.0);
    }
};

QTEST_MAIN(TestWindowEpisodeMarks)
#include "tst_window_episode_marks.moc"
