#include "app/app_paths.h"
#include "library/database.h"
#include "library/folder_scan.h"
#include "library/library_schema.h"
#include "library/ui/folder_scan_runner.h"
#include "library/video_row.h"
#include "support/test_clips.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace orvela;

namespace {

void write_file(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QStringList relative_sorted(const QStringList& files, const QString& root)
{
    QStringList out;
    for (const QString& f : files) {
        out << QDir(root).relativeFilePath(f);
    }
    out.sort();
    return out;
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
    void poster_beside_a_known_video_is_taken_at_rescan();
    void bad_input_finishes();
    void vanished_file_gets_nothing();
    void database_error_rolls_back_the_whole_scan();
    void cancel_rolls_back();
    void summary_text();

private:
    QString m_root;
    Database m_db;
};

void TestFolderScan::init()
{
    test::make_app_dir(QString::fromLatin1(QTest::currentTestFunction()));
    m_root = APP_DIR() + "/library";
    QDir().mkpath(m_root);
    m_db.open(DB_FILE());
    setup_database(m_db);
}

void TestFolderScan::walk_finds_videos_at_any_depth()
{
    write_file(m_root + "/a.mkv", "x");
    write_file(m_root + "/deep/er/still/B.MKV", "x");
    write_file(m_root + "/.hidden.mp4", "x");
    write_file(m_root + "/song.mp3", "x");
    write_file(m_root + "/notes.txt", "x");
    write_file(m_root + "/dir.mkv/inner.avi", "x"); // a folder named like a video is walked, not taken
    QCOMPARE(relative_sorted(collect_video_files(m_root), m_root),
             (QStringList{".hidden.mp4", "a.mkv", "deep/er/still/B.MKV", "dir.mkv/inner.avi"}));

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
    QVERIFY(QFile::link(APP_DIR() + "/outside/elsewhere.mkv", m_root + "/link-to-file.mkv"));
    QVERIFY(QFile::link(APP_DIR() + "/nowhere.mkv", m_root + "/dangling.mkv"));
    QCOMPARE(relative_sorted(collect_video_files(m_root), m_root),
             (QStringList{"link-to-file.mkv", "real/film.mkv"}));
}

void TestFolderScan::first_scan_catalogues_every_file()
{
    QVERIFY(test::copy_clip(test::Clip::Mp4_5s, m_root + "/The.Matrix.1999.1080p.mp4"));
    QVERIFY(test::copy_clip(test::Clip::Mp4_5s, m_root + "/Dr.House/Dr.House.3x07.FRENCH.MKV"));
    FolderScanRunner runner;
    QStringList statuses;
    const auto outcome = runner.run(m_db, m_root, [&](const QString& s) { statuses << s; });
    QCOMPARE(outcome.result, FolderScanRunner::Result::Finished);
    QCOMPARE(outcome.added, 2);
    QCOMPARE(outcome.updated, 0);
    QCOMPARE(statuses.size(), 2);
    QVERIFY(statuses[0].startsWith("Scan 1/2 : "));
    QVERIFY(statuses[1].startsWith("Scan 2/2 : "));

    const auto rows = m_db.query_rows("SELECT * FROM videos ORDER BY title");
    QCOMPARE(rows.size(), 2);
    const VideoRow& house = rows[0];
    QCOMPARE(house.title(), QStringLiteral("Dr House"));
    QCOMPARE(house.text("media_type"), QStringLiteral("Série"));
    QCOMPARE(house.integer("season"), 3);
    QCOMPARE(house.integer("episode"), 7);
    QCOMPARE(house.text("folder"), QStringLiteral("Dr.House"));
    const VideoRow& matrix = rows[1];
    QCOMPARE(matrix.title(), QStringLiteral("The Matrix"));
    QCOMPARE(matrix.text("year"), QStringLiteral("1999"));
    QVERIFY(matrix.is_null_value("season"));
    for (const VideoRow& row : rows) {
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
    QCOMPARE(runner.run(m_db, m_root, no_status).added, 1);
    m_db.execute("UPDATE videos SET favorite = 1, watched = 1, progress = 0.5, progress_position = 2.5, "
                 "play_count = 7, protected = 1, last_opened = '2025-01-01 00:00:00', "
                 "created_at = '2020-02-02 02:02:02', title = 'Edited', duration = 99");
    const auto outcome = runner.run(m_db, m_root, no_status);
    QCOMPARE(outcome.added, 0);
    QCOMPARE(outcome.updated, 1);
    const VideoRow row = m_db.query_rows("SELECT * FROM videos").first();
    QCOMPARE(row.integer("favorite"), 1);
    QCOMPARE(row.integer("watched"), 1);
    QCOMPARE(row.real("progress"), 0.5);
    QCOMPARE(row.real("progress_position"), 2.5);
    QCOMPARE(row.integer("play_count"), 7);
    QCOMPARE(row.integer("protected"), 1);
    QCOMPARE(row.text("last_opened"), QStringLiteral("2025-01-01 00:00:00"));
    QCOMPARE(row.text("created_at"), QStringLiteral("2020-02-02 02:02:02"));
    // Recomputed from the file.
    QCOMPARE(row.title(), QStringLiteral("Clip"));
    QVERIFY(qAbs(row.real("duration") - 5.0) < 0.2);
    QCOMPARE(m_db.query_value("SELECT COUNT(*) FROM videos").toInt(), 1);
}

void TestFolderScan::poster_beside_a_known_video_is_taken_at_rescan()
{
    QVERIFY(test::copy_clip(test::Clip::Mp4_5s, m_root + "/film.mp4"));
    FolderScanRunner runner;
    const auto no_status = [](const QString&) {};
    runner.run(m_db, m_root, no_status);
    const QString thumb = m_db.query_value("SELECT poster_path FROM videos").toString();
    QVERIFY(thumb.startsWith(THUMBS_DIR()));
    runner.run(m_db, m_root, no_status);
    QCOMPARE(m_db.query_value("SELECT poster_path FROM videos").toString(), thumb);
    QVERIFY(QFile::copy(thumb, m_root + "/cover.jpg"));
    runner.run(m_db, m_root, no_status);
    QCOMPARE(m_db.query_value("SELECT poster_path FROM videos").toString(), m_root + "/cover.jpg");
}

void TestFolderScan::bad_input_finishes()
{
    const QStringList names{"with space 'quote' \"dq\".mp4", "-leading-dash.mp4", "Кино 映画 🎬.mp4",
                            "new\nline.mp4"};
    for (const QString& name : names) {
        QVERIFY(test::copy_clip(test::Clip::Mp4_5s, m_root + "/" + name));
    }
    write_file(m_root + "/empty.mkv", QByteArray());
    QByteArray noise(64 * 1024, '\0');
    for (int i = 0; i < noise.size(); ++i) {
        noise[i] = char((i * 7919) % 251);
    }
    write_file(m_root + "/noise.avi", noise);

    FolderScanRunner runner;
    const auto outcome = runner.run(m_db, m_root, [](const QString&) {});
    QCOMPARE(outcome.result, FolderScanRunner::Result::Finished);
    QCOMPARE(outcome.added, names.size() + 2);
    for (const VideoRow& row : m_db.query_rows("SELECT * FROM videos")) {
        const QString name = QFileInfo(row.path()).fileName();
        if (names.contains(name)) {
            QVERIFY2(row.real("duration") > 4.5, qPrintable(name));
            QVERIFY2(!row.text("poster_path").isEmpty(), qPrintable(name));
        } else {
            QCOMPARE(row.real("duration"), 0.0);
            QCOMPARE(row.text("poster_path"), QString());
        }
    }
}

void TestFolderScan::vanished_file_gets_nothing()
{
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
    m_db.execute("INSERT INTO videos (path, title, favorite) VALUES (?, 'Old', 1)", {m_root + "/a.mkv"});
    m_db.exec("CREATE TRIGGER refuse BEFORE INSERT ON videos WHEN NEW.path LIKE '%c.mkv' "
              "BEGIN SELECT RAISE(ABORT, 'disk says no'); END");
    FolderScanRunner runner;
    const auto outcome = runner.run(m_db, m_root, [](const QString&) {});
    QCOMPARE(outcome.result, FolderScanRunner::Result::Failed);
    QVERIFY(outcome.error.contains("disk says no"));
    QVERIFY(!m_db.in_transaction());
    const auto rows = m_db.query_rows("SELECT * FROM videos");
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].title(), QStringLiteral("Old"));
    QVERIFY(!runner.is_running());
}

void TestFolderScan::cancel_rolls_back()
{
    for (const char* name : {"a.mkv", "b.mkv", "c.mkv"}) {
        write_file(m_root + "/" + name, "x");
    }
    FolderScanRunner runner;
    int calls = 0;
    const auto outcome = runner.run(m_db, m_root, [&](const QString&) {
        if (++calls == 2) {
            runner.cancel();
        }
    });
    QCOMPARE(outcome.result, FolderScanRunner::Result::Cancelled);
    QCOMPARE(m_db.query_value("SELECT COUNT(*) FROM videos").toInt(), 0);
}

void TestFolderScan::summary_text()
{
    QCOMPARE(scan_summary_text(3, 12),
             QString::fromUtf8("3 vidéo(s) ajoutée(s)\n12 vidéo(s) mise(s) à jour\n\n"
                               "Les vidéos de moins d\u2019une minute apparaîtront "
                               "dans \u26A1 Shorts."));
    QCOMPARE(FolderScanRunner::status_text(3, 120, "/x/y/film.mkv"), QStringLiteral("Scan 3/120 : film.mkv"));
}

QTEST_GUILESS_MAIN(TestFolderScan)
#include "tst_folder_scan.moc"
