// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app_paths.h"
#include "library/database.h"
#include "library/folder_scan.h"
#include "library/library_schema.h"
#include "library/ui/folder_scan_runner.h"
#include "library/video_row.h"
#include "media/video_poster.h"
#include "support/scan_wait.h"
#include "support/test_clips.h"
#include "support/test_environment.h"
#include "support/test_files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

using namespace orvela;
using test::write_file;

namespace {

// Every entry below root with its size, to see that a scan leaves the folder as it was.
QStringList tree_of(const QString& root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        entries << QStringLiteral("%1 %2")
                       .arg(QDir(root).relativeFilePath(it.filePath()))
                       .arg(it.fileInfo().size());
    }
    entries.sort();
    return entries;
}

const QByteArray kPicture("\xff\xd8\xff\xe0 a poster of the user's", 28);

} // namespace

// The user's own posters and .nfo files, as library managers leave them beside the videos.
class TestUserFiles : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        test::make_app_dir(QString::fromLatin1(QTest::currentTestFunction()));
        m_root = APP_DIR() + "/videos";
        QDir().mkpath(m_root);
        m_db.close();
        m_db.open(DB_FILE());
        setup_database(m_db);
    }

    void a_scan_reads_the_users_posters_and_nfo_files()
    {
        // A film in a folder of its own, with its poster and .nfo.
        QVERIFY(test::copy_clip(test::Clip::Mp4_5s, m_root + "/Films/Heat (1995)/Heat (1995).mkv"));
        write_file(m_root + "/Films/Heat (1995)/Heat (1995)-poster.jpg", kPicture);
        write_file(
            m_root + "/Films/Heat (1995)/Heat (1995).nfo",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<movie><title>Heat</title>"
            "<originaltitle>Heat</originaltitle><year>1995</year><plot>Un braqueur et un flic.</plot>"
            "<genre>Action</genre><genre>Policier</genre></movie>\nhttps://www.imdb.com/title/tt0113277/\n");
        // Films side by side, each with its own picture and .nfo, and one broken .nfo.
        QVERIFY(test::copy_clip(test::Clip::Mp4_NoAudio, m_root + "/Films/Alien.1979.1080p.mkv"));
        write_file(m_root + "/Films/Alien.1979.1080p.jpg", kPicture + "alien");
        write_file(m_root + "/Films/Alien.1979.1080p.nfo",
                   "<movie><title>Alien, le huitième passager</title><originaltitle>Alien</originaltitle>"
                   "<year>1979</year><genre>Horreur / Science-fiction</genre></movie>");
        QVERIFY(test::copy_clip(test::Clip::Mp4_5s, m_root + "/Films/Ronin.1998.mkv"));
        write_file(m_root + "/Films/Ronin.1998.nfo",
                   "<!DOCTYPE movie [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                   "<movie><title>&b;</title></movie>");
        // A show: its tvshow.nfo and season poster one folder up, an episode with its own .nfo.
        write_file(m_root + "/Séries/Dark/tvshow.nfo",
                   "<tvshow><title>Dark</title><plot>La série.</plot><genre>Drame</genre></tvshow>");
        write_file(m_root + "/Séries/Dark/season01-poster.png", kPicture + "s1");
        QVERIFY(test::copy_clip(test::Clip::Mp4_5s, m_root + "/Séries/Dark/Saison 1/dark.s01e01.mkv"));
        QVERIFY(test::copy_clip(test::Clip::Mp4_NoAudio, m_root + "/Séries/Dark/Saison 1/Episode 2.mkv"));
        write_file(m_root + "/Séries/Dark/Saison 1/Episode 2.nfo",
                   "<episodedetails><title>Mensonges</title><showtitle>Dark</showtitle><season>1</season>"
                   "<episode>2</episode><plot>Jonas ment.</plot></episodedetails>");
        const QStringList before = tree_of(m_root);

        FolderScanRunner runner;
        QCOMPARE(test::run_scan(runner, m_db, m_root).added, 5);
        QCOMPARE(tree_of(m_root), before); // nothing written beside the videos

        const auto row = [&](const QString& relative) {
            const QList<VideoRow> rows =
                m_db.query_rows("SELECT * FROM videos WHERE path = ?", {m_root + relative});
            return rows.isEmpty() ? VideoRow() : rows.first();
        };
        const auto original = [&](const VideoRow& video) {
            return m_db.query_value("SELECT original_title FROM video_files WHERE id = ?", {video.id()})
                .toString();
        };

        const VideoRow heat = row("/Films/Heat (1995)/Heat (1995).mkv");
        QCOMPARE(heat.title(), QStringLiteral("Heat"));
        QCOMPARE(heat.text("year"), QStringLiteral("1995"));
        QCOMPARE(heat.text("summary"), QStringLiteral("Un braqueur et un flic."));
        QCOMPARE(heat.text("genres"), QStringLiteral("Action, Policier"));
        QCOMPARE(heat.text("poster_path"), m_root + "/Films/Heat (1995)/Heat (1995)-poster.jpg");

        const VideoRow alien = row("/Films/Alien.1979.1080p.mkv");
        QCOMPARE(alien.title(), QString::fromUtf8("Alien, le huitième passager"));
        QCOMPARE(alien.text("clean_title"), QString::fromUtf8("alien, le huitième passager"));
        QCOMPARE(original(alien), QStringLiteral("Alien"));
        QCOMPARE(alien.text("genres"), QStringLiteral("Horreur, Science-fiction"));
        QCOMPARE(alien.text("poster_path"), m_root + "/Films/Alien.1979.1080p.jpg");

        // The broken .nfo changes nothing: the name's guess, and a frame of the film, since the
        // pictures beside it are the other films'.
        const VideoRow ronin = row("/Films/Ronin.1998.mkv");
        QCOMPARE(ronin.title(), QStringLiteral("Ronin"));
        QCOMPARE(ronin.text("year"), QStringLiteral("1998"));
        QVERIFY(ronin.is_null_value("summary"));
        QCOMPARE(ronin.text("poster_path"), build_thumb_path(m_root + "/Films/Ronin.1998.mkv"));

        // The episode named by its file takes the show's .nfo: its title and genres, not its plot.
        const VideoRow first = row("/Séries/Dark/Saison 1/dark.s01e01.mkv");
        QCOMPARE(first.title(), QStringLiteral("Dark"));
        QCOMPARE(first.integer("season"), 1);
        QCOMPARE(first.integer("episode"), 1);
        QCOMPARE(first.text("genres"), QStringLiteral("Drame"));
        QVERIFY(first.is_null_value("summary"));
        QCOMPARE(first.text("poster_path"), m_root + "/Séries/Dark/season01-poster.png");

        // The episode whose name says nothing is placed by its own .nfo.
        const VideoRow second = row("/Séries/Dark/Saison 1/Episode 2.mkv");
        QCOMPARE(second.title(), QStringLiteral("Dark"));
        QCOMPARE(second.text("media_type"), QString::fromUtf8("Série"));
        QCOMPARE(second.integer("season"), 1);
        QCOMPARE(second.integer("episode"), 2);
        QCOMPARE(second.text("summary"), QStringLiteral("Jonas ment."));
        QCOMPARE(second.text("poster_path"), m_root + "/Séries/Dark/season01-poster.png");

        // The user's posters cost no frame grab.
        for (const VideoRow& video : {heat, alien, first, second}) {
            QVERIFY2(!QFile::exists(build_thumb_path(video.path())), qPrintable(video.path()));
        }

        // A changed .nfo is read again at the next scan, the file unchanged; a removed one leaves
        // the plot and genres it gave.
        write_file(m_root + "/Films/Heat (1995)/Heat (1995).nfo",
                   "<movie><title>Heat (version longue)</title><year>1995</year></movie>");
        QVERIFY(QFile::remove(m_root + "/Films/Alien.1979.1080p.nfo"));
        const FolderScanRunner::Outcome again = test::run_scan(runner, m_db, m_root);
        QCOMPARE(again.updated, 5);
        QCOMPARE(row("/Films/Heat (1995)/Heat (1995).mkv").title(), QStringLiteral("Heat (version longue)"));
        QCOMPARE(row("/Films/Heat (1995)/Heat (1995).mkv").text("summary"),
                 QStringLiteral("Un braqueur et un flic."));
        QCOMPARE(row("/Films/Alien.1979.1080p.mkv").title(), QStringLiteral("Alien"));
        QCOMPARE(row("/Films/Alien.1979.1080p.mkv").text("genres"),
                 QStringLiteral("Horreur, Science-fiction"));
    }

    // A broken .nfo is one line in the log and nothing else; a good one overrides the name.
    void a_broken_nfo_is_a_line_in_the_log_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("read");
        QTest::newRow("good") << QByteArray("<movie><title>Le Samouraï</title><year>1967</year></movie>")
                              << true;
        QTest::newRow("text art") << QByteArray("*** Heat.1995.PROPER ***\n") << false;
        QTest::newRow("huge") << ("<movie><plot>" + QByteArray(3 * 1024 * 1024, 'x') + "</plot></movie>")
                              << false;
    }

    void a_broken_nfo_is_a_line_in_the_log()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, read);
        const QString video = m_root + "/Heat.1995.mkv";
        write_file(video, "x");
        write_file(m_root + "/Heat.1995.nfo", bytes);
        ScannedFile file;
        file.path = video;
        file.meta = guess_metadata(video);
        if (!read) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Scan : .nfo ignoré .*Heat.1995.nfo"));
        }
        apply_nfo(file, m_root + "/Heat.1995.nfo");
        QCOMPARE(file.meta.title, read ? QString::fromUtf8("Le Samouraï") : QStringLiteral("Heat"));
        QCOMPARE(file.meta.year, read ? QStringLiteral("1967") : QStringLiteral("1995"));
    }

private:
    QString m_root;
    Database m_db;
};

QTEST_MAIN(TestUserFiles)
#include "tst_user_files.moc"
