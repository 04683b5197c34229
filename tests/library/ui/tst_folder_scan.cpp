// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app_paths.h"
#include "library/database.h"
#include "library/folder_scan.h"
#include "library/library_schema.h"
#include "media/ffmpeg_locator.h"
#include "media/video_duration.h"
#include "library/ui/folder_scan_flow.h"
#include "library/ui/folder_scan_runner.h"
#include "library/video_row.h"
#include "support/process_probe.h"
#include "support/scan_wait.h"
#include "support/test_clips.h"
#include "support/test_environment.h"
#include "support/test_files.h"

#include "app/process_launcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QScopeGuard>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvela;
using test::write_file;

namespace {

// Makes the paths relative to root and sorts them, so a test can compare them with a short literal
// list whatever order the walk found them in.
QStringList relative_sorted(const QStringList& files, const QString& root)
{
    QStringList out;
    for (const QString& f : files) {
        out << QDir(root).relativeFilePath(f);
    }
    out.sort();
    return out;
}

// Puts the script in the application folder as both ffmpeg and ffprobe ("{tool}" in it stands
// for the tool's name), where they are looked for first. Returns the ffmpeg.
QString install_stand_in_tools(const QString& script_text)
{
    for (const QString& tool : {QStringLiteral("ffprobe"), QStringLiteral("ffmpeg")}) {
        QFile script(APP_DIR() + "/" + tool);
        if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            // An empty result tells the caller that a script could not be written; the tests check
            // for it before they scan.
            return {};
        }
        script.write(QString(script_text).replace(QStringLiteral("{tool}"), tool).toUtf8());
        // Closing writes out the text and lets go of the file before a child runs it: Linux can
        // refuse to execute a file that is still open for writing.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // A lookup made earlier may have left another path in the cache, and the scan would then run
    // that tool instead of the script.
    reset_ffmpeg_cache_for_tests();
    return APP_DIR() + "/ffmpeg";
}

// An ffmpeg and ffprobe in the application folder that note their pid and every call, then hang.
QString install_hung_ffmpeg(const QString& calls_log)
{
    // $$ is the pid of the shell, and exec turns that same process into sleep. The pid in the log
    // is therefore the very process that hangs, and the one a test can later expect to be dead.
    return install_stand_in_tools(
        QStringLiteral("#!/bin/sh\necho $$ >> '%1'\nexec sleep 600\n").arg(calls_log));
}

// An ffmpeg and ffprobe in the application folder that note each call and run the real one.
QString install_counting_ffmpeg(const QString& calls_log)
{
    // The tool is named without a path, so the shell looks it up in PATH. "$*" logs all arguments
    // on one line, while "$@" hands them on unsplit. With exec, the scan gets the output and exit
    // status of the real tool.
    return install_stand_in_tools(
        QStringLiteral("#!/bin/sh\necho \"$*\" >> '%1'\nexec {tool} \"$@\"\n").arg(calls_log));
}

QStringList lines_of(const QString& path)
{
    QFile file(path);
    // No log yet means no call yet, so a missing file reads as an empty list. The cancel test
    // polls on this.
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // Each echo ends in a newline; without skipping empty parts the count of calls would be one
    // too high.
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// Every column of every row but id, keyed by path, for comparing two states of a library.
QMap<QString, QVariantMap> rows_by_path(Database& db)
{
    // A QMap sorts its keys, so the key lists of two results can be compared directly.
    QMap<QString, QVariantMap> out;
    for (const VideoRow& row : db.query_rows("SELECT * FROM videos")) {
        QVariantMap values;
        for (const QString& column : video_columns()) {
            if (column != "id") {
                values.insert(column, row.value(column));
            }
        }
        out.insert(row.path(), values);
    }
    return out;
}

// The columns of the user as the rescan tests set them before scanning again.
void expect_user_columns_kept(const VideoRow& row)
{
    // These values repeat the UPDATE statements of the two rescan tests and must change along with
    // them. A failed QCOMPARE leaves only this helper, but it still marks the running test as
    // failed.
    QCOMPARE(row.integer("favorite"), 1);
    QCOMPARE(row.integer("watched"), 1);
    QCOMPARE(row.real("progress"), 0.5);
    QCOMPARE(row.real("progress_position"), 2.5);
    QCOMPARE(row.integer("play_count"), 7);
    QCOMPARE(row.integer("protected"), 1);
    QCOMPARE(row.text("last_opened"), QStringLiteral("2025-01-01 00:00:00"));
    QCOMPARE(row.text("created_at"), QStringLiteral("2020-02-02 02:02:02"));
}

} // namespace

class TestFolderScan : public QObject {
    Q_OBJECT

private slots:
    void init();
    void walk_finds_videos_at_any_depth();
    void walk_handles_links();
    void first_scan_catalogues_every_file();
    void rescan_keeps_user_state();
    void rescan_rewrites_a_noisy_title_and_nothing_of_the_user();
    void poster_beside_a_known_video_is_taken_at_rescan();
    void bad_input_finishes();
    void vanished_file_gets_nothing();
    void database_error_rolls_back_the_whole_scan();
    void cancel_keeps_the_examined_files();
    void files_gone_during_the_scan_get_no_row_data();
    void files_gone_during_the_scan_get_no_row();
    void a_new_file_costs_a_probe_and_one_grab_data();
    void a_new_file_costs_a_probe_and_one_grab();
    void summary_text();
    void other_writes_survive_a_scan_that_ends_badly_data();
    void other_writes_survive_a_scan_that_ends_badly();
    void cancel_kills_hung_children_at_once();
    void a_hung_file_costs_one_time_limit();
    void unnameable_entries_are_counted();
    void walk_names_what_it_leaves_out();
    void left_out_texts_data();
    void left_out_texts();
    void unknown_duration_texts();
    void long_paths_are_elided_in_the_summary();
    void unchanged_files_are_not_probed_again();
    void chooser_start_folder_data();
    void chooser_start_folder();

private:
    // The folder the tests scan. It lies inside the application folder, so files placed in
    // APP_DIR() but not here are outside the scan.
    QString m_root;
    // The scan and the checks use this same connection, so in_transaction() after a scan shows
    // whether the scan left a transaction open.
    Database m_db;
};

void TestFolderScan::init()
{
    // Comes first because the root below is built from APP_DIR(). The name of the running test
    // function goes into the setup.
    test::make_app_dir(QString::fromLatin1(QTest::currentTestFunction()));
    m_root = APP_DIR() + "/library";
    QDir().mkpath(m_root);
    m_db.open(DB_FILE());
    // The schema has to be there before a test inserts rows of its own or a scan writes any.
    setup_database(m_db);
}

void TestFolderScan::walk_finds_videos_at_any_depth()
{
    write_file(m_root + "/a.mkv", "x");
    // Three folders down and with an upper-case suffix: neither keeps a file out of the list.
    write_file(m_root + "/deep/er/still/B.MKV", "x");
    // A leading dot does not hide a video from the walk.
    write_file(m_root + "/.hidden.mp4", "x");
    write_file(m_root + "/song.mp3", "x");
    write_file(m_root + "/notes.txt", "x");
    write_file(m_root + "/dir.mkv/inner.avi", "x"); // a folder named like a video is walked, not taken
    QCOMPARE(relative_sorted(collect_video_files(m_root), m_root),
             (QStringList{".hidden.mp4", "a.mkv", "deep/er/still/B.MKV", "dir.mkv/inner.avi"}));

    // A folder beside the root, so its file cannot mix with those above. A folder without videos
    // gives an empty list.
    QDir().mkpath(m_root + "/../audio-only");
    write_file(m_root + "/../audio-only/a.mp3", "x");
    QVERIFY(collect_video_files(m_root + "/../audio-only").isEmpty());
}

void TestFolderScan::walk_handles_links()
{
    write_file(m_root + "/real/film.mkv", "x");
    write_file(APP_DIR() + "/outside/elsewhere.mkv", "x");
    QVERIFY(QFile::link(m_root + "/real", m_root + "/real/loop"));           // a loop
    QVERIFY(QFile::link(APP_DIR() + "/outside", m_root + "/linked-folder")); // not followed
    // A link to a file is taken under the link's own name, even when its target lies outside the
    // root. Links to folders are not entered.
    QVERIFY(QFile::link(APP_DIR() + "/outside/elsewhere.mkv", m_root + "/link-to-file.mkv"));
    QVERIFY(QFile::link(APP_DIR() + "/nowhere.mkv", m_root + "/dangling.mkv"));
    // film.mkv appears once, although real/loop leads back to its own folder, and the dangling
    // link is left out because it has no file behind it.
    QCOMPARE(relative_sorted(collect_video_files(m_root), m_root),
             (QStringList{"link-to-file.mkv", "real/film.mkv"}));
}

void TestFolderScan::first_scan_catalogues_every_file()
{
    // The names matter as much as the content: title, year, season and episode are expected from
    // them, while the duration comes from the clip.
    QVERIFY(test::copy_clip(test::Clip::Mp4_5s, m_root + "/The.Matrix.1999.1080p.mp4"));
    QVERIFY(test::copy_clip(test::Clip::Mp4_5s, m_root + "/Dr.House/Dr.House.3x07.FRENCH.MKV"));
    FolderScanRunner runner;
    QStringList statuses;
    const auto outcome = test::run_scan(runner, m_db, m_root, [&](const QString& s) { statuses << s; });
    QCOMPARE(outcome.result, FolderScanRunner::Result::Finished);
    QCOMPARE(outcome.added, 2);
    QCOMPARE(outcome.updated, 0);
    // One status per file, each with its place and the total.
    QCOMPARE(statuses.size(), 2);
    QVERIFY(statuses[0].startsWith("Scan 1/2 : "));
    QVERIFY(statuses[1].startsWith("Scan 2/2 : "));

    // Sorting by title puts "Dr House" before "The Matrix", whatever order the scan wrote them in.
    const auto rows = m_db.query_rows("SELECT * FROM videos ORDER BY title");
    QCOMPARE(rows.size(), 2);
    const VideoRow& house = rows[0];
    QCOMPARE(house.title(), QStringLiteral("Dr House"));
    QCOMPARE(house.text("media_type"), QStringLiteral("Série"));
    QCOMPARE(house.integer("season"), 3);
    QCOMPARE(house.integer("episode"), 7);
    // The folder column keeps the folder's name as it is on disk, dots included, while the title
    // has them turned into spaces.
    QCOMPARE(house.text("folder"), QStringLiteral("Dr.House"));
    const VideoRow& matrix = rows[1];
    QCOMPARE(matrix.title(), QStringLiteral("The Matrix"));
    QCOMPARE(matrix.text("year"), QStringLiteral("1999"));
    // A film has NULL for its season, not 0.
    QVERIFY(matrix.is_null_value("season"));
    for (const VideoRow& row : rows) {
        // The length reported for a clip need not be exactly 5, hence the margin of 0.2 s.
        QVERIFY(qAbs(row.real("duration") - 5.0) < 0.2);
        QVERIFY(row.text("poster_path").startsWith(THUMBS_DIR()));
        QVERIFY(QFileInfo(row.text("poster_path")).size() > 0);
        QVERIFY(QFileInfo(row.path()).isAbsolute());
    }
    QVERIFY(!m_db.in_transaction());
}

void TestFolderScan::rescan_keeps_user_state()
{
    QVERIFY(test::copy_clip(test::Clip::Mp4_5s, m_root + "/clip.mp4"));
    FolderScanRunner runner;
    const auto no_status = [](const QString&) {};
    QCOMPARE(test::run_scan(runner, m_db, m_root, no_status).added, 1);
    // The library holds one row, so no WHERE is needed. Title and duration are altered along with
    // the user's columns: the scan must overwrite those two and leave the others alone.
    m_db.execute("UPDATE videos SET favorite = 1, watched = 1, progress = 0.5, progress_position = 2.5, "
                 "play_count = 7, protected = 1, last_opened = '2025-01-01 00:00:00', "
                 "created_at = '2020-02-02 02:02:02', title = 'Edited', duration = 99");
    const auto outcome = test::run_scan(runner, m_db, m_root, no_status);
    QCOMPARE(outcome.added, 0);
    // A path already in the table counts as updated. The row count at the end shows that no second
    // row was made for it.
    QCOMPARE(outcome.updated, 1);
    const VideoRow row = m_db.query_rows("SELECT * FROM videos").first();
    expect_user_columns_kept(row);
    // Recomputed from the file.
    QCOMPARE(row.title(), QStringLiteral("Clip"));
    QVERIFY(qAbs(row.real("duration") - 5.0) < 0.2);
    QCOMPARE(m_db.query_value("SELECT COUNT(*) FROM videos").toInt(), 1);
}

// A library scanned when titles kept their release noise: the rescan writes the clean title,
// season and episode, keeps the poster (its name comes from the file, not the title) and
// leaves every column of the user as it was.
void TestFolderScan::rescan_rewrites_a_noisy_title_and_nothing_of_the_user()
{
    // Everything after S01E02 is release noise; the title should be only what stands before it.
    const QString name = "Lupin.S01E02.MULTi.1080p.NF.WEB-DL.DDP5.1.x264-FRATERNiTY.mp4";
    QVERIFY(test::copy_clip(test::Clip::Mp4_5s, m_root + "/" + name));
    FolderScanRunner runner;
    const auto no_status = [](const QString&) {};
    QCOMPARE(test::run_scan(runner, m_db, m_root, no_status).added, 1);
    // Kept to show that the rescan ends with the same poster path although the title changes.
    const QString poster = m_db.query_value("SELECT poster_path FROM videos").toString();
    QVERIFY(poster.startsWith(THUMBS_DIR()));
    // Season, episode and media_type are set to values the file name contradicts, so the checks
    // below pass only if the rescan writes them again.
    m_db.execute(
        "UPDATE videos SET title = 'Lupin NF DDP5 1 -FRATERNiTY', clean_title = 'lupin nf ddp5 1 "
        "-fraternity', season = NULL, episode = NULL, media_type = 'Film', favorite = 1, watched = 1, "
        "progress = 0.5, progress_position = 2.5, play_count = 7, protected = 1, "
        "last_opened = '2025-01-01 00:00:00', created_at = '2020-02-02 02:02:02'");

    const auto outcome = test::run_scan(runner, m_db, m_root, no_status);
    QCOMPARE(outcome.added, 0);
    QCOMPARE(outcome.updated, 1);
    const VideoRow row = m_db.query_rows("SELECT * FROM videos").first();
    QCOMPARE(row.title(), QStringLiteral("Lupin"));
    QCOMPARE(row.text("clean_title"), QStringLiteral("lupin"));
    QCOMPARE(row.text("media_type"), QStringLiteral("Série"));
    QCOMPARE(row.integer("season"), 1);
    QCOMPARE(row.integer("episode"), 2);
    QCOMPARE(row.text("poster_path"), poster);
    QVERIFY(QFileInfo(poster).size() > 0);
    expect_user_columns_kept(row);
}

void TestFolderScan::poster_beside_a_known_video_is_taken_at_rescan()
{
    QVERIFY(test::copy_clip(test::Clip::Mp4_5s, m_root + "/film.mp4"));
    FolderScanRunner runner;
    const auto no_status = [](const QString&) {};
    test::run_scan(runner, m_db, m_root, no_status);
    const QString thumb = m_db.query_value("SELECT poster_path FROM videos").toString();
    QVERIFY(thumb.startsWith(THUMBS_DIR()));
    // With no new picture beside the video, a further scan keeps the grabbed thumbnail.
    test::run_scan(runner, m_db, m_root, no_status);
    QCOMPARE(m_db.query_value("SELECT poster_path FROM videos").toString(), thumb);
    // The thumbnail is simply a picture at hand. Under the name cover.jpg, in the video's own
    // folder, it takes precedence over the grabbed one.
    QVERIFY(QFile::copy(thumb, m_root + "/cover.jpg"));
    // The video itself has not changed since the last scan, so the search for a poster has to run
    // for unchanged files too.
    test::run_scan(runner, m_db, m_root, no_status);
    QCOMPARE(m_db.query_value("SELECT poster_path FROM videos").toString(), m_root + "/cover.jpg");
}

void TestFolderScan::bad_input_finishes()
{
    // Quotes and spaces would break an unquoted shell command, a leading dash could be read as an
    // option, and a newline would split anything handled line by line.
    const QStringList names{"with space 'quote' \"dq\".mp4", "-leading-dash.mp4", "Кино 映画 🎬.mp4",
                            "new\nline.mp4"};
    for (const QString& name : names) {
        QVERIFY(test::copy_clip(test::Clip::Mp4_5s, m_root + "/" + name));
    }
    write_file(m_root + "/empty.mkv", QByteArray());
    QByteArray noise(64 * 1024, '\0');
    for (int i = 0; i < noise.size(); ++i) {
        // A fixed formula gives the same noise on every run: i = 1 gives 7919 % 251 = 138. The
        // largest product, 65535 * 7919, is about 519 million and fits in an int.
        noise[i] = char((i * 7919) % 251);
    }
    write_file(m_root + "/noise.avi", noise);

    FolderScanRunner runner;
    const auto outcome = test::run_scan(runner, m_db, m_root, [](const QString&) {});
    QCOMPARE(outcome.result, FolderScanRunner::Result::Finished);
    // Four clips plus the empty file and the noise make 6: a file ffmpeg cannot read still gets
    // its row.
    QCOMPARE(outcome.added, names.size() + 2);
    for (const VideoRow& row : m_db.query_rows("SELECT * FROM videos")) {
        const QString name = QFileInfo(row.path()).fileName();
        if (names.contains(name)) {
            QVERIFY2(row.real("duration") > 4.5, qPrintable(name));
            QVERIFY2(!row.text("poster_path").isEmpty(), qPrintable(name));
        } else {
            // What could not be read is stored as 0 and an empty path, and the scan still ends as
            // finished.
            QCOMPARE(row.real("duration"), 0.0);
            QCOMPARE(row.text("poster_path"), QString());
        }
    }
}

void TestFolderScan::vanished_file_gets_nothing()
{
    // Calls the examination directly, without runner or database. The title comes from the name
    // alone, so it is there even though the file is not.
    const ScannedFile file = examine_video_file(m_root + "/gone.mkv");
    QCOMPARE(file.duration, 0.0);
    QCOMPARE(file.poster_path, QString());
    QCOMPARE(file.meta.title, QStringLiteral("Gone"));
}

void TestFolderScan::database_error_rolls_back_the_whole_scan()
{
    for (const char* name : {"a.mkv", "b.mkv", "c.mkv", "d.mkv"}) {
        write_file(m_root + "/" + name, "x");
    }
    // One of the four files is already known. Its title must still be "Old" at the end, so a
    // change to an existing row has to be undone just like an insert.
    m_db.execute("INSERT INTO videos (path, title, favorite) VALUES (?, 'Old', 1)", {m_root + "/a.mkv"});
    // RAISE(ABORT) fails the insert of c.mkv only. Any row kept from a.mkv, b.mkv or d.mkv would
    // show that the scan was not rolled back as a whole.
    m_db.exec("CREATE TRIGGER refuse BEFORE INSERT ON videos WHEN NEW.path LIKE '%c.mkv' "
              "BEGIN SELECT RAISE(ABORT, 'disk says no'); END");
    FolderScanRunner runner;
    const auto outcome = test::run_scan(runner, m_db, m_root, [](const QString&) {});
    QCOMPARE(outcome.result, FolderScanRunner::Result::Failed);
    // The user's words are French; SQLite's own text is for the log.
    QCOMPARE(outcome.error, QStringLiteral("erreur de la base de données"));
    // A transaction left open would swallow later writes on this connection until someone ended
    // it.
    QVERIFY(!m_db.in_transaction());
    const auto rows = m_db.query_rows("SELECT * FROM videos");
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].title(), QStringLiteral("Old"));
    QVERIFY(!runner.is_running());
}

// The files examined to the end before the cancel are kept, in one short transaction; the
// rest is left for the next scan, which adds it.
void TestFolderScan::cancel_keeps_the_examined_files()
{
    for (const char* name : {"a.mkv", "b.mkv", "c.mkv"}) {
        write_file(m_root + "/" + name, "x");
    }
    FolderScanRunner runner;
    int calls = 0;
    QString first;
    const auto outcome = test::run_scan(runner, m_db, m_root, [&](const QString& status) {
        // Files may be taken in any order, so the test learns from the status which came first:
        // "Scan 1/3 : a.mkv" is cut at " : " to leave "a.mkv".
        if (++calls == 1) {
            first = status.section(QStringLiteral(" : "), 1);
        } else if (calls == 2) {
            runner.cancel();
        }
    });
    QCOMPARE(outcome.result, FolderScanRunner::Result::Cancelled);
    QVERIFY(!m_db.in_transaction());
    QVERIFY(!runner.is_running());
    // The first file was examined before the second was announced; others may have been too.
    QVERIFY(outcome.added >= 1);
    // How many files the workers finish before the cancel depends on timing, so only the sum is
    // fixed: each of the three is either added or left.
    QCOMPARE(outcome.added + outcome.left, 3);
    QCOMPARE(m_db.query_value("SELECT COUNT(*) FROM videos").toInt(), outcome.added);
    QCOMPARE(m_db.query_value("SELECT COUNT(*) FROM videos WHERE path = ?", {m_root + "/" + first}).toInt(),
             1);
    // Each kept file has its stamp as well as its row, so the two tables stay in step after a
    // cancel.
    QCOMPARE(m_db.query_value("SELECT COUNT(*) FROM scan_file_stamps").toInt(), outcome.added);
    QCOMPARE(FolderScanFlow::cancelled_text(outcome.added, outcome.left),
             QStringLiteral("Scan annulé : %1 fichier(s) gardé(s), %2 laissé(s) pour le prochain scan.")
                 .arg(outcome.added)
                 .arg(outcome.left));

    const auto next = test::run_scan(runner, m_db, m_root);
    QCOMPARE(next.result, FolderScanRunner::Result::Finished);
    // The next scan adds exactly the files that were left; those already kept are not added twice.
    QCOMPARE(next.added, outcome.left);
    QCOMPARE(m_db.query_value("SELECT COUNT(*) FROM videos").toInt(), 3);
}

void TestFolderScan::files_gone_during_the_scan_get_no_row_data()
{
    QTest::addColumn<bool>("renamed");
    QTest::newRow("removed") << false;
    QTest::newRow("renamed") << true;
}

// The file announced first disappears (or takes another name) while the scan is at work: no
// row for it, whether its work had ended or not; a renamed one is the next scan's.
void TestFolderScan::files_gone_during_the_scan_get_no_row()
{
    QFETCH(bool, renamed);
    for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) {
        QVERIFY(test::copy_clip(test::Clip::Mp4_5s, m_root + "/" + name));
    }
    FolderScanRunner runner;
    QString gone;
    const auto outcome = test::run_scan(runner, m_db, m_root, [&](const QString& status) {
        // Acts on the first status only: once gone holds a path, later calls do nothing.
        if (gone.isEmpty()) {
            gone = m_root + "/" + status.section(QStringLiteral(" : "), 1);
            // Inside the lambda a failed QVERIFY returns from the lambda, not from the test; the
            // failure is recorded and the scan runs on.
            QVERIFY(renamed ? QFile::rename(gone, m_root + "/renamed.mp4") : QFile::remove(gone));
        }
    });
    QCOMPARE(outcome.result, FolderScanRunner::Result::Finished);
    // Three files less the one that went. It is counted as vanished, and the scan still ends as
    // finished.
    QCOMPARE(outcome.added, 2);
    QCOMPARE(outcome.vanished, 1);
    QCOMPARE(m_db.query_value("SELECT COUNT(*) FROM videos WHERE path = ?", {gone}).toInt(), 0);
    QCOMPARE(m_db.query_value("SELECT COUNT(*) FROM videos").toInt(), 2);

    const auto next = test::run_scan(runner, m_db, m_root);
    // The status already gives the total, so the list of files was complete before the rename and
    // the first scan cannot pick up the new name. The second scan adds it; after a removal there
    // is nothing to add.
    QCOMPARE(next.added, renamed ? 1 : 0);
    QCOMPARE(
        m_db.query_value("SELECT COUNT(*) FROM videos WHERE path = ?", {m_root + "/renamed.mp4"}).toInt(),
        renamed ? 1 : 0);
    QCOMPARE(m_db.query_value("SELECT COUNT(*) FROM videos WHERE path = ?", {gone}).toInt(), 0);
}

void TestFolderScan::a_new_file_costs_a_probe_and_one_grab_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("seek"); // where the one grab looks for the poster
    QTest::addColumn<bool>("poster");
    // A grab at 10 s would lie past the end of a 5 s clip, so 3 s is expected; the 70 s clip has
    // room for the 10 s point.
    QTest::newRow("5 s") << "short.mp4"
                         << "00:00:03" << true;
    QTest::newRow("70 s") << "long.mp4"
                          << "00:00:10" << true;
    // With no known length the grab looks at the very start, and for this file it finds no frame.
    QTest::newRow("not a video") << "broken.mkv"
                                 << "00:00:00" << false;
}

// The probe first, then a single frame grab at a point the length allows: no grab is spent on
// a seek past the end.
void TestFolderScan::a_new_file_costs_a_probe_and_one_grab()
{
    QFETCH(QString, name);
    QFETCH(QString, seek);
    QFETCH(bool, poster);
    if (name == QLatin1String("short.mp4")) {
        QVERIFY(test::copy_clip(test::Clip::Mp4_5s, m_root + "/" + name));
    } else if (name == QLatin1String("long.mp4")) {
        QVERIFY(test::copy_clip(test::Clip::Mp4_70s, m_root + "/" + name));
    } else {
        write_file(m_root + "/" + name, "x");
    }
    const QString calls = APP_DIR() + "/calls.log";
    // The scripts must be in place before the scan, or its calls would not reach the log.
    QVERIFY(!install_counting_ffmpeg(calls).isEmpty());
    FolderScanRunner runner;
    QCOMPARE(test::run_scan(runner, m_db, m_root).added, 1);
    // There is a single file, so the log lines stand in the order of its steps: the probe, then
    // the grab.
    const QStringList runs = lines_of(calls);
    QCOMPARE(runs.size(), 2);
    QVERIFY2(runs[0].contains("-show_entries"), qPrintable(runs[0]));
    QVERIFY2(runs[1].contains("-ss " + seek), qPrintable(runs[1]));
    const QString stored = m_db.query_value("SELECT poster_path FROM videos").toString();
    // For the broken file the stored path is empty, and QFileInfo gives size 0 for an empty path,
    // so one flag serves both checks.
    QCOMPARE(!stored.isEmpty(), poster);
    QCOMPARE(QFileInfo(stored).size() > 0, poster);
    // Forgets the path of the scripts, so that the next lookup searches afresh.
    reset_ffmpeg_cache_for_tests();
}

void TestFolderScan::summary_text()
{
    // The first number is the files added, the second the files updated.
    QCOMPARE(scan_summary_text(3, 12),
             QString::fromUtf8("3 vidéo(s) ajoutée(s)\n12 vidéo(s) mise(s) à jour\n\n"
                               "Les vidéos de moins d\u2019une minute apparaîtront "
                               "dans \u26A1 Shorts."));
    // The status shows the file name only, without its folder.
    QCOMPARE(FolderScanRunner::status_text(3, 120, "/x/y/film.mkv"), QStringLiteral("Scan 3/120 : film.mkv"));
}

void TestFolderScan::other_writes_survive_a_scan_that_ends_badly_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("cancelled") << true;
    QTest::newRow("failed") << false;
}

// A player's position saved while the scan runs is the player's own write: it stays
// whatever becomes of the scan.
void TestFolderScan::other_writes_survive_a_scan_that_ends_badly()
{
    QFETCH(bool, cancel);
    for (const char* name : {"a.mkv", "b.mkv", "c.mkv", "d.mkv"}) {
        write_file(m_root + "/" + name, "x");
    }
    // The file being played lies outside the scanned root, so no scan result explains a change to
    // its row. It is the only row so far, which is why the next query can read its id without a
    // WHERE.
    m_db.execute("INSERT INTO videos (path, title) VALUES (?, 'Playing')", {APP_DIR() + "/elsewhere/p.mkv"});
    const qint64 playing = m_db.query_value("SELECT id FROM videos").toLongLong();
    if (!cancel) {
        // For the failing case the insert of c.mkv is refused; the cancelled case needs no
        // trigger, as the callback ends that scan.
        m_db.exec("CREATE TRIGGER refuse BEFORE INSERT ON videos WHEN NEW.path LIKE '%c.mkv' "
                  "BEGIN SELECT RAISE(ABORT, 'disk says no'); END");
    }
    FolderScanRunner runner;
    int calls = 0;
    const auto outcome = test::run_scan(runner, m_db, m_root, [&](const QString&) {
        ++calls;
        // This write goes through the scan's own connection. If the scan held a transaction open
        // here, the update would become part of it and be lost in a rollback.
        m_db.execute("UPDATE videos SET progress_position = ?, play_count = ? WHERE id = ?",
                     {12.5 * calls, calls, playing});
        // By the third status the first two files have been examined, which is why at least two
        // rows are expected after the cancel.
        if (cancel && calls == 3) {
            runner.cancel();
        }
    });
    QCOMPARE(outcome.result, cancel ? FolderScanRunner::Result::Cancelled : FolderScanRunner::Result::Failed);
    QVERIFY(!m_db.in_transaction());
    // A cancel keeps the files examined before it; a failure writes none.
    QCOMPARE(m_db.query_value("SELECT COUNT(*) FROM videos").toInt(), 1 + (cancel ? outcome.added : 0));
    QVERIFY(cancel ? outcome.added >= 2 : outcome.added == 0);
    // A fresh connection sees the last save: it was committed, not held by the scan.
    Database other;
    other.open(DB_FILE());
    // The values grow with each status, so only the last save matches: after three calls the
    // position is 37.5 and the count 3.
    QCOMPARE(other.query_value("SELECT progress_position FROM videos WHERE id = ?", {playing}).toDouble(),
             12.5 * calls);
    QCOMPARE(other.query_value("SELECT play_count FROM videos WHERE id = ?", {playing}).toInt(), calls);
}

void TestFolderScan::cancel_kills_hung_children_at_once()
{
    for (const char* name : {"a.mkv", "b.mkv", "c.mkv", "d.mkv"}) {
        write_file(m_root + "/" + name, "x");
    }
    const QString pids = APP_DIR() + "/pids.log";
    QVERIFY(!install_hung_ffmpeg(pids).isEmpty());
    FolderScanRunner runner;
    // A zero timer fires once an event loop runs, so this starts the poll from within run_scan,
    // which returns only when the scan is over.
    QTimer::singleShot(0, &runner, [&] {
        // Cancel once the workers' ffmpeg children have started and hang.
        auto* poll = new QTimer(&runner);
        // The pointer poll is captured by value because it is a local of the outer lambda, which
        // has returned by the time the timer fires. The other captures belong to the test function
        // and outlive the scan.
        connect(poll, &QTimer::timeout, &runner, [&, poll] {
            if (!lines_of(pids).isEmpty()) {
                // Stopped first, so that the cancel is asked for only once.
                poll->stop();
                runner.cancel();
            }
        });
        poll->start(20);
    });
    const auto outcome = test::run_scan(runner, m_db, m_root, [](const QString&) {});
    // Each hung child would hold the scan for 20 s: the scan ended long before any limit.
    QCOMPARE(outcome.result, FolderScanRunner::Result::Cancelled);
    const QStringList started = lines_of(pids);
    QVERIFY(!started.isEmpty());
    // Files are examined side by side, with no more children at a time than the machine's ideal
    // thread count.
    QVERIFY(started.size() <= QThread::idealThreadCount());
    for (const QString& pid : started) {
        // A killed process can take a moment to disappear, so the test waits for each pid instead
        // of looking once.
        QVERIFY2(test::wait_until_dead(pid.toLongLong()),
                 qPrintable("ffmpeg " + pid + " outlived the cancel"));
    }
    // No file was examined to the end, so this cancel has nothing to keep.
    QCOMPARE(m_db.query_value("SELECT COUNT(*) FROM videos").toInt(), 0);
    reset_ffmpeg_cache_for_tests();
}

void TestFolderScan::a_hung_file_costs_one_time_limit()
{
    write_file(m_root + "/hangs.mkv", "x");
    const QString pids = APP_DIR() + "/pids.log";
    QVERIFY(!install_hung_ffmpeg(pids).isEmpty());
    // One second of the limit is as good as eight to show that it is taken once.
    set_video_duration_time_limit(1.0);
    const auto restore = qScopeGuard([] { set_video_duration_time_limit(0.0); });
    FolderScanRunner runner;
    const auto outcome = test::run_scan(runner, m_db, m_root, [](const QString&) {});
    QCOMPARE(outcome.result, FolderScanRunner::Result::Finished);
    // The probe timed out; the grab was not started.
    QCOMPARE(lines_of(pids).size(), 1);
    const VideoRow row = m_db.query_rows("SELECT * FROM videos").first();
    QCOMPARE(row.real("duration"), 0.0);
    QCOMPARE(row.text("poster_path"), QString());
    // A time-out says nothing of the file (the machine may have been busy): it is asked again.
    QCOMPARE(test::run_scan(runner, m_db, m_root, [](const QString&) {}).unchanged, 0);
    QCOMPARE(lines_of(pids).size(), 2);
    reset_ffmpeg_cache_for_tests();
}

void TestFolderScan::unnameable_entries_are_counted()
{
    // The one ordinary file, there to show that the scan goes on past the entries it has to skip.
    QVERIFY(test::copy_clip(test::Clip::Mp4_5s, m_root + "/good.mp4"));
    // The names below are not valid UTF-8 and would not survive a QString, so the files are made
    // with system calls on raw bytes.
    const QByteArray root = QFile::encodeName(m_root);
    // Latin-1 bytes, not UTF-8: é as 0xE9.
    for (const QByteArray& name : {QByteArray("/caf\xE9.mkv"), QByteArray("/\xFF\xFE.mp4")}) {
        const int fd = ::open((root + name).constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    // A non-video with such a name is no concern of the scan.
    const int other = ::open((root + "/notes\xE9.txt").constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(other >= 0);
    ::close(other);
    // A path longer than the system can open, reached through a chain of long folders.
    QByteArray deep = root;
    // 21 folders of 200 letters and a slash each add 21 * 201 = 4221 bytes to the root, more than
    // the 4096 a Linux path may have.
    const QByteArray part(200, 'd');
    QVERIFY(::chdir(root.constData()) == 0);
    // Each folder is made and entered by its short relative name, since calls given the whole path
    // would fail near the end of the chain.
    for (int i = 0; i < 21; ++i) {
        QVERIFY(::mkdir(part.constData(), 0755) == 0);
        QVERIFY(::chdir(part.constData()) == 0);
        deep += "/" + part;
    }
    const int fd = ::open("long.mkv", O_CREAT | O_WRONLY, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
    // The working directory belongs to the whole process, so the test leaves the deep folder
    // before scanning and before the chain is removed.
    QVERIFY(::chdir("/") == 0);
    QVERIFY(deep.size() > 4096);

    FolderScanRunner runner;
    // Each call accounts for one message, hence three for the three skipped files. QtTest also
    // fails the test if an announced warning does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ignoré"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ignoré"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ignoré"));
    const auto outcome = test::run_scan(runner, m_db, m_root, [](const QString&) {});
    QCOMPARE(outcome.result, FolderScanRunner::Result::Finished);
    QCOMPARE(outcome.added, 1);
    QCOMPARE(outcome.unreadable.size(), 3);
    QStringList names;
    for (const QString& path : outcome.unreadable) {
        names << QFileInfo(path).fileName();
    }
    names.sort();
    // Each byte that cannot be decoded becomes U+FFFD, written EF BF BD in UTF-8: one for \xE9,
    // two for \xFF\xFE. That character sorts after the Latin letters, so this name comes last.
    QCOMPARE(names, (QStringList{QString::fromUtf8("caf\xEF\xBF\xBD.mkv"), "long.mkv",
                                 QString::fromUtf8("\xEF\xBF\xBD\xEF\xBF\xBD.mp4")}));
    QCOMPARE(FolderScanRunner::ignored_text(int(outcome.unreadable.size())),
             QString::fromUtf8("3 fichier(s) ignoré(s) : nom illisible"));
    // With nothing ignored the text is empty.
    QCOMPARE(FolderScanRunner::ignored_text(0), QString());
    QCOMPARE(m_db.query_value("SELECT COUNT(*) FROM videos").toInt(), 1);
    // rm walks by descriptors: the temporary folder's own removal cannot reach that deep.
    QVERIFY(orvela_subprocess_run({"/bin/rm", "-rf", m_root + "/" + QString::fromLatin1(part)}).ok);
}

// Folders that cannot be read, video files that cannot be opened and folders past the depth
// limit are each named, and the rest of the walk goes on.
void TestFolderScan::walk_names_what_it_leaves_out()
{
    // What the walk may read is everyone's to read, whatever this process's mask.
    const mode_t mask = ::umask(022);
    write_file(m_root + "/ok.mkv", "x");
    write_file(m_root + "/locked/inside.mkv", "x");
    write_file(m_root + "/secret.mkv", "x");
    QString deep = m_root;
    // The 257th folder is the first past the limit. It is named as too deep and its video is not
    // collected, while the 256 above it are walked.
    for (int i = 0; i < 257; ++i) {
        deep += "/d";
    }
    write_file(deep + "/bottom.mkv", "x");
    // The rights are taken away only after the files are written, as an ordinary user could not
    // create inside.mkv in a folder without any.
    QVERIFY(QFile::setPermissions(m_root + "/locked", QFileDevice::Permissions()));
    QVERIFY(QFile::setPermissions(m_root + "/secret.mkv", QFileDevice::Permissions()));

    WalkProblems problems;
    QStringList files;
    if (::geteuid() == 0) {
        // Root reads everything: the walk runs with the file rights of an ordinary user, who
        // may pass through the folders above the library.
        for (QString up = m_root; up.startsWith(test::sandbox_root()) && up.size() > 1;
             up = QFileInfo(up).path()) {
            // Rights are only added here, on the root and the folders above it up to the sandbox
            // root; without them the ordinary user could not reach the library at all.
            QFile::setPermissions(up,
                                  QFile::permissions(up) | QFileDevice::ExeOther | QFileDevice::ReadOther);
        }
        ::setfsgid(65534);
        ::setfsuid(65534);
        // The file-system ids change only this thread's access to files, and leaving id 0 also
        // drops root's power to override file modes. The effective user stays root, which is what
        // allows the switch back right after.
        files = collect_video_files(m_root, &problems);
        ::setfsuid(0);
        ::setfsgid(0);
    } else {
        files = collect_video_files(m_root, &problems);
    }
    // Rights and mask are restored before the comparisons, because a failed QCOMPARE returns at
    // once and would leave a folder that cannot be cleaned up.
    QFile::setPermissions(m_root + "/locked",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile::setPermissions(m_root + "/secret.mkv", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ::umask(mask);

    // The video in the locked folder is not reported by itself: the walk cannot see it, so the
    // folder stands for it.
    QCOMPARE(relative_sorted(files, m_root), QStringList{"ok.mkv"});
    QCOMPARE(problems.unreadable_folders, QStringList{m_root + "/locked"});
    QCOMPARE(problems.unopenable_files, QStringList{m_root + "/secret.mkv"});
    QCOMPARE(problems.too_deep, QStringList{deep});
    QVERIFY(problems.unnameable.isEmpty());
    // One folder, one file and one too deep make 3; the list of names that cannot be read adds
    // nothing.
    QCOMPARE(problems.count(), 3);
}

void TestFolderScan::left_out_texts_data()
{
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("deep");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("summary");
    QTest::newRow("nothing") << QStringList{} << QStringList{} << QStringList{} << QString() << QString();
    QTest::newRow("one of each") << QStringList{"/v/locked"} << QStringList{"/v/a.mkv"}
                                 << QStringList{"/v/d/d"}
                                 << QString::fromUtf8(
                                        "1 dossier(s) illisible(s) · 1 fichier(s) impossible(s) à "
                                        "ouvrir · 1 dossier(s) trop profond(s)")
                                 << QString::fromUtf8("Non catalogué(s) :\n• dossier illisible : /v/locked\n"
                                                      "• fichier impossible à ouvrir : /v/a.mkv\n"
                                                      "• dossier trop profond : /v/d/d");
    QStringList many;
    for (int i = 0; i < 14; ++i) {
        many << QStringLiteral("/v/%1.mkv").arg(i);
    }
    QString listed = QString::fromUtf8("Non catalogué(s) :");
    for (int i = 0; i < 5; ++i) {
        listed += QString::fromUtf8("\n• fichier impossible à ouvrir : /v/%1.mkv").arg(i);
    }
    listed += QString::fromUtf8("\n… et 9 autre(s), dans le journal.");
    QTest::newRow("more than the box shows")
        << QStringList{} << many << QStringList{} << QString::fromUtf8("14 fichier(s) impossible(s) à ouvrir")
        << listed;
}

void TestFolderScan::left_out_texts()
{
    QFETCH(QStringList, folders);
    QFETCH(QStringList, files);
    QFETCH(QStringList, deep);
    WalkProblems problems;
    problems.unreadable_folders = folders;
    problems.unopenable_files = files;
    problems.too_deep = deep;
    // QTEST compares with the named column of the current data row, so the two expected texts need
    // no QFETCH.
    QTEST(left_out_status_text(problems), "status");
    QTEST(left_out_summary_text(problems), "summary");
}

void TestFolderScan::unknown_duration_texts()
{
    QCOMPARE(unknown_duration_summary_text({}), QString());
    QCOMPARE(
        unknown_duration_summary_text({"/v/a.mkv", "/v/b.avi"}),
        QString::fromUtf8("Durée inconnue (ajouté(s), illisible(s) par ffmpeg) :\n• /v/a.mkv\n• /v/b.avi"));
    QStringList many;
    for (int i = 0; i < 14; ++i) {
        many << QStringLiteral("/v/%1.mkv").arg(i);
    }
    const QStringList lines = unknown_duration_summary_text(many).split('\n');
    QCOMPARE(lines.size(), 1 + 5 + 1);
    QCOMPARE(lines.last(), QString::fromUtf8("… et 9 autre(s), dans le journal."));
}

void TestFolderScan::long_paths_are_elided_in_the_summary()
{
    // A name of thousands of characters: the box shows its start and its end.
    const QString deep =
        QStringLiteral("/v/") + QString(4300, QLatin1Char('d')) + QStringLiteral("/Film.mkv");
    WalkProblems problems;
    problems.unnameable = {deep};
    const QString summary = left_out_summary_text(problems);
    QVERIFY2(summary.size() < 200, qPrintable(QString::number(summary.size())));
    const QString shown = summary_path(deep);
    QCOMPARE(shown.size(), SUMMARY_PATH_LENGTH);
    QVERIFY(shown.startsWith(QStringLiteral("/v/ddd")));
    QVERIFY(shown.endsWith(QStringLiteral("ddd/Film.mkv")));
    QVERIFY(shown.contains(QChar(0x2026)));
    QCOMPARE(summary_path(QStringLiteral("/v/Film.mkv")), QStringLiteral("/v/Film.mkv"));
    // Fourteen long paths without a duration: still a short box.
    QStringList many(14, deep);
    QVERIFY(unknown_duration_summary_text(many).size() < 800);
}

// A rescan of unchanged files runs no ffmpeg and leaves every row as a full rescan does, also
// for a file ffmpeg could not measure: that one is asked again only once it changed.
void TestFolderScan::unchanged_files_are_not_probed_again()
{
    QVERIFY(test::copy_clip(test::Clip::Mp4_5s, m_root + "/Film.2001.mp4"));
    QVERIFY(test::copy_clip(test::Clip::Mp4_70s, m_root + "/Serie/Serie.S01E02.mp4"));
    QVERIFY(test::copy_clip(test::Clip::Mp4_5s, m_root + "/poster/Avec.affiche.mp4"));
    write_file(m_root + "/poster/cover.jpg", "not really a jpeg but not empty");
    write_file(m_root + "/broken.mkv", "x"); // no duration: remembered, not probed again
    const QString calls = APP_DIR() + "/calls.log";
    QVERIFY(!install_counting_ffmpeg(calls).isEmpty());
    FolderScanRunner runner;
    const auto no_status = [](const QString&) {};
    const auto first = test::run_scan(runner, m_db, m_root, no_status);
    QCOMPARE(first.added, 4);
    // The broken file gets its row and is named once, by the scan that adds it.
    QCOMPARE(first.unknown_duration, QStringList{m_root + "/broken.mkv"});

    // A player saved its own idea of the length meanwhile; a full rescan puts ffmpeg's back.
    m_db.execute("UPDATE videos SET duration = 4.96, favorite = 1 WHERE path LIKE '%Film%'");
    const char* const age = "UPDATE videos SET updated_at = '2000-01-01 00:00:00'";
    m_db.exec(age);
    QFile::remove(calls);
    const auto quick = test::run_scan(runner, m_db, m_root, no_status);
    QCOMPARE(quick.result, FolderScanRunner::Result::Finished);
    QCOMPARE(quick.updated, 4);
    QCOMPARE(quick.unchanged, 4);
    QCOMPARE(lines_of(calls), QStringList()); // not even for the broken file
    QCOMPARE(quick.unknown_duration, QStringList{});
    const auto after_quick = rows_by_path(m_db);

    m_db.exec(age);
    m_db.exec("DELETE FROM scan_file_stamps");
    QFile::remove(calls);
    const auto full = test::run_scan(runner, m_db, m_root, no_status);
    QCOMPARE(full.unchanged, 0);
    QCOMPARE(lines_of(calls).size(), 4 + 1); // a probe per file, a grab for the broken one
    const auto after_full = rows_by_path(m_db);
    QCOMPARE(after_quick.keys(), after_full.keys());
    for (const QString& path : after_full.keys()) {
        QVariantMap quick_row = after_quick.value(path);
        QVariantMap full_row = after_full.value(path);
        QVERIFY(quick_row.value("updated_at").toString() != QStringLiteral("2000-01-01 00:00:00"));
        QVERIFY(full_row.value("updated_at").toString() != QStringLiteral("2000-01-01 00:00:00"));
        // Both are CURRENT_TIMESTAMP of their own scan; the rest must match to the bit.
        quick_row.remove("updated_at");
        full_row.remove("updated_at");
        QCOMPARE(quick_row, full_row);
    }
    QVERIFY(qAbs(after_quick.value(m_root + "/Film.2001.mp4").value("duration").toDouble() - 5.0) < 0.1);
    QCOMPARE(after_quick.value(m_root + "/poster/Avec.affiche.mp4").value("poster_path").toString(),
             m_root + "/poster/cover.jpg");

    // A changed file is examined again; the others still are not.
    QFile::remove(calls);
    QVERIFY(QFile::remove(m_root + "/Film.2001.mp4"));
    QVERIFY(test::copy_clip(test::Clip::Mp4_70s, m_root + "/Film.2001.mp4"));
    const auto changed = test::run_scan(runner, m_db, m_root, no_status);
    QCOMPARE(changed.unchanged, 3);
    QCOMPARE(lines_of(calls).size(), 1);
    QVERIFY(qAbs(m_db.query_value("SELECT duration FROM videos WHERE path LIKE '%Film%'").toDouble() - 70.0) <
            0.2);

    // The broken file changed: probed (and a grab tried) again, and still remembered after.
    QFile::remove(calls);
    write_file(m_root + "/broken.mkv", "still not a video, but another one");
    const auto rewritten = test::run_scan(runner, m_db, m_root, no_status);
    QCOMPARE(rewritten.unchanged, 3);
    QCOMPARE(lines_of(calls).size(), 2);
    QFile::remove(calls);
    QCOMPARE(test::run_scan(runner, m_db, m_root, no_status).unchanged, 4);
    QCOMPARE(lines_of(calls), QStringList());
    reset_ffmpeg_cache_for_tests();
}

void TestFolderScan::chooser_start_folder_data()
{
    QTest::addColumn<QString>("last");     // the stored folder, under the test's own home
    QTest::addColumn<bool>("make_last");   // it exists as a folder
    QTest::addColumn<bool>("make_videos"); // the home's Videos folder exists
    QTest::addColumn<QString>("expected"); // "last", "videos" or "home"
    QTest::newRow("last scanned folder first") << "films" << true << true << "last";
    QTest::newRow("last scanned folder without Videos") << "films" << true << false << "last";
    QTest::newRow("last one gone: Videos") << "films" << false << true << "videos";
    // An empty name stands for no stored folder at all.
    QTest::newRow("never scanned: Videos") << "" << false << true << "videos";
    QTest::newRow("never scanned, no Videos: home") << "" << false << false << "home";
    QTest::newRow("last one gone, no Videos: home") << "films" << false << false << "home";
    // The stored path exists here but is a file, so the choice moves on to Videos.
    QTest::newRow("a file is no folder") << "film.mkv" << false << true << "videos";
}

void TestFolderScan::chooser_start_folder()
{
    QFETCH(QString, last);
    QFETCH(bool, make_last);
    QFETCH(bool, make_videos);
    QFETCH(QString, expected);

    // A home of the test's own, whose Videos folder is the default one (no user-dirs.dirs).
    const QString home = APP_DIR() + "/home";
    const QString videos = home + "/Videos";
    QDir().mkpath(home + "/.config");
    // The environment belongs to the whole process, so the old values are kept to be put back.
    const QByteArray old_home = qgetenv("HOME");
    const QByteArray old_config = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
    // The guard runs on every way out, including the early return of a failed QVERIFY.
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", old_home);
        qputenv("XDG_CONFIG_HOME", old_config);
    });
    if (make_videos) {
        QVERIFY(QDir().mkpath(videos));
    }
    // An empty name must stay an empty path: joined to the home it would give the home folder
    // itself, which exists and could pass for the last one scanned.
    const QString last_path = last.isEmpty() ? QString() : home + "/" + last;
    if (make_last) {
        QVERIFY(QDir().mkpath(last_path));
    }
    if (last.endsWith(".mkv")) {
        write_file(last_path, "x");
    }

    const QString start = FolderScanFlow::start_folder(last_path);
    // The order of preference is the last folder, then Videos, then the home.
    const QString wanted = expected == "last" ? last_path : expected == "videos" ? videos : home;
    QCOMPARE(start, wanted);
    // Never the program's own folder, whatever is missing.
    QVERIFY(start != QCoreApplication::applicationDirPath());
    QVERIFY(start != APP_DIR());
}

// Timers and child processes need an event loop but no window system, so an application object
// without a GUI is enough.
QTEST_GUILESS_MAIN(TestFolderScan)
#include "tst_folder_scan.moc"
