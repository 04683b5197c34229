// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app_paths.h"
#include "library/database.h"
#include "library/folder_scan.h"
#include "library/library_schema.h"
#include "library/ui/folder_scan_runner.h"
#include "library/video_row.h"
#include "support/scan_wait.h"
#include "support/test_clips.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace orvela;

namespace {

// Checks that a video's database row follows its file when the file changes name or folder between
// two scans of the same tree. The tests share one pattern: copy clips in, scan, stamp the row with
// recognisable user values, change the files on disk, scan again, then compare the outcome
// counters and the rows. The stamp is an UPDATE that finds its row by path, so it must come after
// the scan that inserts the row and before the scan that may change its path.
const char* const kUserColumns =
    "UPDATE videos SET favorite = 1, watched = 1, protected = 1, progress = 0.4, "
    "progress_position = 2.0, play_count = 3, last_opened = '2026-05-01 20:00:00', "
    "created_at = '2021-03-04 05:06:07' WHERE path = ?";

// The literals must stay equal to those in kUserColumns. A failing QCOMPARE returns from this
// helper only: the test is marked failed, but its caller carries on with the next line.
void expect_user_columns(const VideoRow& row)
{
    QCOMPARE(row.integer("favorite"), 1);
    QCOMPARE(row.integer("watched"), 1);
    QCOMPARE(row.integer("protected"), 1);
    QCOMPARE(row.real("progress"), 0.4);
    QCOMPARE(row.real("progress_position"), 2.0);
    QCOMPARE(row.integer("play_count"), 3);
    QCOMPARE(row.text("last_opened"), QStringLiteral("2026-05-01 20:00:00"));
    QCOMPARE(row.text("created_at"), QStringLiteral("2021-03-04 05:06:07"));
}

// A rename does not create missing folders, so the target's parent is made first. If mkpath fails,
// the rename fails too and the caller's QVERIFY reports it. QFile::rename also returns false when
// the target already exists.
bool move_file(const QString& from, const QString& to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    return QFile::rename(from, to);
}

} // namespace

// A file renamed or moved between two scans is the same video: its row follows it.
class TestFileIdentity : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and again before each data row, not once for the
    // class.
    void init()
    {
        test::make_app_dir(QString::fromLatin1(QTest::currentTestFunction()));
        m_root = APP_DIR() + "/films";
        QDir().mkpath(m_root);
        // The Database object is a member that outlives a single test, so the connection of the
        // previous run is closed before the next one is opened.
        m_db.close();
        m_db.open(DB_FILE());
        setup_database(m_db);
    }

    void a_renamed_or_moved_file_keeps_its_row_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("title");
        QTest::newRow("release noise added") << "Alpha (2000).mp4"
                                             << "Alpha (2000) [1080p].mp4"
                                             << "Alpha";
        QTest::newRow("into a folder of its own") << "Alpha (2000).mp4"
                                                  << "Alpha (2000)/Alpha (2000).mp4"
                                                  << "Alpha";
        // Folder, base name and extension all change while the bytes stay the same, so only the
        // content can link the two files. The expected title comes from the new name:
        // "Beta.2001.mkv" gives "Beta".
        QTest::newRow("renamed and moved") << "Incoming/alpha.mp4"
                                           << "Films/Beta (2001)/Beta.2001.mkv"
                                           << "Beta";
    }

    void a_renamed_or_moved_file_keeps_its_row()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, title);
        QVERIFY(test::copy_clip(test::Clip::Mp4_5s, m_root + "/" + from));
        // Another film beside it, which must keep its own row.
        QVERIFY(test::copy_clip(test::Clip::Mp4_NoAudio, m_root + "/Other (1999).mp4"));
        FolderScanRunner runner;
        QCOMPARE(test::run_scan(runner, m_db, m_root).added, 2);
        m_db.execute(QString::fromLatin1(kUserColumns), {m_root + "/" + from});
        // The id is read while the row still has its old path. Finding the same id after the move
        // proves that the row was updated, not deleted and inserted again.
        const qint64 id =
            m_db.query_value("SELECT id FROM videos WHERE path = ?", {m_root + "/" + from}).toLongLong();

        QVERIFY(move_file(m_root + "/" + from, m_root + "/" + to));
        const FolderScanRunner::Outcome outcome = test::run_scan(runner, m_db, m_root);
        QCOMPARE(outcome.result, FolderScanRunner::Result::Finished);
        QCOMPARE(outcome.added, 0);
        // A moved file counts as updated as well as moved: the two updates are the moved film and
        // the other one, which stayed in place.
        QCOMPARE(outcome.updated, 2);
        QCOMPARE(outcome.moved, 1);

        QCOMPARE(m_db.query_value("SELECT COUNT(*) FROM videos").toInt(), 2);
        const QList<VideoRow> rows = m_db.query_rows("SELECT * FROM videos WHERE id = ?", {id});
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().path(), m_root + "/" + to);
        // The title is worked out again from the new file name, while the user's columns checked
        // below are carried over.
        QCOMPARE(rows.first().title(), title);
        QVERIFY(qAbs(rows.first().real("duration") - 5.0) < 0.3);
        expect_user_columns(rows.first());
        // The other film is untouched, and a third scan changes nothing.
        QCOMPARE(
            m_db.query_value("SELECT favorite FROM videos WHERE path = ?", {m_root + "/Other (1999).mp4"})
                .toInt(),
            0);
        // This would report a move again if the previous scan had not stored the new path.
        const FolderScanRunner::Outcome again = test::run_scan(runner, m_db, m_root);
        QCOMPARE(again.moved, 0);
        QCOMPARE(again.added, 0);
        QCOMPARE(m_db.query_value("SELECT path FROM videos WHERE id = ?", {id}).toString(),
                 m_root + "/" + to);
    }

    // A file whose content key matches a row whose file is still there is a copy; a file of
    // another size is another version. Both are new rows, and the first row stays as it is.
    void a_copy_or_another_version_is_a_new_row_data()
    {
        // The combination left out, same content with the original gone, is a rename, which the
        // test above covers.
        QTest::addColumn<bool>("same_content");
        QTest::addColumn<bool>("original_kept");
        QTest::newRow("a copy beside the original") << true << true;
        QTest::newRow("another version, the first one kept") << false << true;
        QTest::newRow("another version in place of the first") << false << false;
    }

    void a_copy_or_another_version_is_a_new_row()
    {
        QFETCH(bool, same_content);
        QFETCH(bool, original_kept);
        const QString first = m_root + "/Alpha (2000).mp4";
        QVERIFY(test::copy_clip(test::Clip::Mp4_5s, first));
        FolderScanRunner runner;
        QCOMPARE(test::run_scan(runner, m_db, m_root).added, 1);
        m_db.execute(QString::fromLatin1(kUserColumns), {first});
        const QString second = m_root + "/Alpha (2000) 1080p.mp4";
        // The 5 s clip again makes a true copy; the 70 s clip stands for another version under a
        // similar name.
        QVERIFY(test::copy_clip(same_content ? test::Clip::Mp4_5s : test::Clip::Mp4_70s, second));
        if (!original_kept) {
            QVERIFY(QFile::remove(first));
        }
        const FolderScanRunner::Outcome outcome = test::run_scan(runner, m_db, m_root);
        QCOMPARE(outcome.added, 1);
        QCOMPARE(outcome.moved, 0);
        // Two rows are expected even when the first file was removed: a scan does not delete the
        // row of a file that is gone.
        QCOMPARE(m_db.query_value("SELECT COUNT(*) FROM videos").toInt(), 2);
        const QList<VideoRow> rows = m_db.query_rows("SELECT * FROM videos WHERE path = ?", {first});
        QCOMPARE(rows.size(), 1);
        expect_user_columns(rows.first());
        QCOMPARE(m_db.query_value("SELECT favorite FROM videos WHERE path = ?", {second}).toInt(), 0);
    }

    // Two copies of a file both appear where the file was: one takes its row, the other is new;
    // what the user set is never doubled.
    void two_copies_of_a_gone_file_take_its_row_once()
    {
        const QString first = m_root + "/Alpha.mp4";
        QVERIFY(test::copy_clip(test::Clip::Mp4_5s, first));
        FolderScanRunner runner;
        test::run_scan(runner, m_db, m_root);
        m_db.execute(QString::fromLatin1(kUserColumns), {first});
        // After this move and the copy below, two files with the same content exist and the old
        // path is empty, so both could claim the row. The checks only count rows, so either file
        // may win.
        QVERIFY(move_file(first, m_root + "/a/Alpha.mp4"));
        QVERIFY(test::copy_clip(test::Clip::Mp4_5s, m_root + "/b/Alpha.mp4"));
        const FolderScanRunner::Outcome outcome = test::run_scan(runner, m_db, m_root);
        QCOMPARE(outcome.moved, 1);
        QCOMPARE(outcome.added, 1);
        QCOMPARE(m_db.query_value("SELECT COUNT(*) FROM videos").toInt(), 2);
        QCOMPARE(m_db.query_value("SELECT COUNT(*) FROM videos WHERE favorite = 1").toInt(), 1);
        QCOMPARE(m_db.query_value("SELECT COUNT(*) FROM videos WHERE path = ?", {first}).toInt(), 0);
    }

    // A library made before content keys were kept: its rows have none, the first scan learns
    // them, and a rename after it is followed.
    void a_library_without_keys_learns_them_at_its_next_scan()
    {
        const QString first = m_root + "/Alpha.mp4";
        QVERIFY(test::copy_clip(test::Clip::Mp4_5s, first));
        FolderScanRunner runner;
        test::run_scan(runner, m_db, m_root);
        // Takes the database back to version 2, without the table of file facts, so that the
        // setup_database call below has to upgrade it with a row already present.
        m_db.exec("DROP TRIGGER video_files_delete; DROP TABLE video_files; PRAGMA user_version = 2");
        m_db.execute(QString::fromLatin1(kUserColumns), {first});
        setup_database(m_db);
        QCOMPARE(m_db.query_value("PRAGMA user_version").toInt(), LIBRARY_SCHEMA_VERSION);
        // The upgrade brings back an empty table; filling it is left to the next scan.
        QCOMPARE(m_db.query_value("SELECT COUNT(*) FROM video_files").toInt(), 0);
        expect_user_columns(m_db.query_rows("SELECT * FROM videos").first());

        // This scan must run while the file is still under its old name. Without it no key would
        // be stored, and the renamed file would have nothing to match.
        test::run_scan(runner, m_db, m_root);
        QVERIFY(move_file(first, m_root + "/Alpha (2000).mp4"));
        const FolderScanRunner::Outcome outcome = test::run_scan(runner, m_db, m_root);
        QCOMPARE(outcome.moved, 1);
        const QList<VideoRow> rows = m_db.query_rows("SELECT * FROM videos");
        QCOMPARE(rows.size(), 1);
        expect_user_columns(rows.first());
        // A removed row takes its file facts with it.
        m_db.exec("DELETE FROM videos");
        // Zero means something here because the move followed above shows that a key had been
        // stored.
        QCOMPARE(m_db.query_value("SELECT COUNT(*) FROM video_files").toInt(), 0);
    }

private:
    // Absolute path without a trailing slash. The tests append "/" and a name, and the result must
    // equal the stored path character for character.
    QString m_root;
    Database m_db;
};

// Supplies main and the application object. The .moc include after it is needed because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestFileIdentity)
#include "tst_file_identity.moc"
