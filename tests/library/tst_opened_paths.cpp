// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QUrl>

#include "app/app_paths.h"
#include "library/database.h"
#include "library/opened_paths.h"
#include "library/video_row.h"
#include "support/library_fixture.h"
#include "support/test_clips.h"
#include "support/test_environment.h"

using namespace orvela;

class TestOpenedPaths : public QObject {
    Q_OBJECT

private:
    // Set by init() before each test function and data row; it is both where files are made and
    // the working folder given to sort_opened_paths.
    QString m_root;

    // Makes missing parent folders first, since opening a file for writing does not create them.
    // True only if the open and the one-byte write both succeed; the QFile destructor then closes
    // the file.
    static bool touch(const QString& path)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
    }

private slots:
    void init()
    {
        // The old tree goes before the folder is made again, otherwise a file from an earlier row
        // could make a "missing" case find something.
        m_root = test::sandbox_root() + QStringLiteral("/opened");
        QDir(m_root).removeRecursively();
        QDir().mkpath(m_root);
    }

    void arguments_are_sorted_data()
    {
        // Entries made under the root first ("/" at the end: a folder), then the arguments, with
        // "@" standing for the root; what comes out, relative to the root.
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("videos");
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("ignored");

        QTest::newRow("a video") << QStringList{"film.mkv"} << QStringList{"@/film.mkv"}
                                 << QStringList{"film.mkv"} << QStringList{} << QStringList{};
        QTest::newRow("upper-case suffix") << QStringList{"FILM.MP4"} << QStringList{"@/FILM.MP4"}
                                           << QStringList{"FILM.MP4"} << QStringList{} << QStringList{};
        QTest::newRow("a folder") << QStringList{"Séries/"} << QStringList{"@/Séries"} << QStringList{}
                                  << QStringList{"Séries"} << QStringList{};
        // With no "@" the argument stays relative, so the result can be absolute only through the
        // working folder passed as second argument: "a/b.mp4" becomes root + "/a/b.mp4".
        QTest::newRow("relative to the working folder")
            << QStringList{"a/b.mp4"} << QStringList{"a/b.mp4"} << QStringList{"a/b.mp4"} << QStringList{}
            << QStringList{};
        // Results are compared as strings, so naming the same file is not enough: "a/.." must be
        // gone from the path.
        QTest::newRow("dots are resolved") << QStringList{"a/", "b.webm"} << QStringList{"@/a/../b.webm"}
                                           << QStringList{"b.webm"} << QStringList{} << QStringList{};
        // The "%20" has to be decoded to a space, or the path would not match the file made as
        // "mon film.mkv".
        QTest::newRow("a file address")
            << QStringList{"mon film.mkv"} << QStringList{"file://@/mon%20film.mkv"}
            << QStringList{"mon film.mkv"} << QStringList{} << QStringList{};
        // The folder sits between the two videos, and "z" comes before "a", so sorting by name
        // would fail the row.
        QTest::newRow("order kept, kinds apart")
            << QStringList{"z.mp4", "a.mp4", "dossier/"} << QStringList{"@/z.mp4", "@/dossier", "@/a.mp4"}
            << QStringList{"z.mp4", "a.mp4"} << QStringList{"dossier"} << QStringList{};
        // Ignored arguments are written with "@" because they are expected back as given, not made
        // absolute.
        QTest::newRow("not a video") << QStringList{"notes.txt"} << QStringList{"@/notes.txt"}
                                     << QStringList{} << QStringList{} << QStringList{"@/notes.txt"};
        QTest::newRow("missing") << QStringList{} << QStringList{"@/absent.mkv"} << QStringList{}
                                 << QStringList{} << QStringList{"@/absent.mkv"};
        QTest::newRow("empty argument")
            << QStringList{} << QStringList{""} << QStringList{} << QStringList{} << QStringList{""};
        QTest::newRow("an option") << QStringList{} << QStringList{"--fullscreen"} << QStringList{}
                                   << QStringList{} << QStringList{"--fullscreen"};
    }

    void arguments_are_sorted()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, videos);
        QFETCH(QStringList, folders);
        QFETCH(QStringList, ignored);
        // Every entry must exist before the sorting call, which has to tell files, folders and
        // missing paths apart.
        for (const QString& entry : entries) {
            if (entry.endsWith(QLatin1Char('/'))) {
                QVERIFY(QDir().mkpath(m_root + "/" + entry));
            } else {
                QVERIFY(touch(m_root + "/" + entry));
            }
        }
        // Takes its list by value, so the fetched column stays unchanged. An item without "@",
        // such as "--fullscreen", comes out as it went in.
        auto rooted = [this](QStringList list) {
            for (QString& item : list) {
                item.replace(QLatin1Char('@'), m_root);
            }
            return list;
        };
        auto absolute = [this](QStringList list) {
            for (QString& item : list) {
                item = m_root + "/" + item;
            }
            return list;
        };
        const OpenedPaths opened = sort_opened_paths(rooted(arguments), m_root);
        QCOMPARE(opened.videos, absolute(videos));
        QCOMPARE(opened.folders, absolute(folders));
        QCOMPARE(opened.ignored, rooted(ignored));
    }

    void videos_are_catalogued_once()
    {
        test::LibraryFixture library(QStringLiteral("opened-library"));
        const QString known = m_root + "/déjà là.mp4";
        const QString fresh = m_root + "/Nouveau.Film.2019.mp4";
        QVERIFY(test::copy_clip(test::Clip::Mp4_5s, known));
        QVERIFY(test::copy_clip(test::Clip::Mp4_70s, fresh));
        const qint64 known_id = library.add({{"title", "Déjà là"}, {"path", known}, {"duration", 5.0}});

        // The new path is given twice, around one that already has a row. Two ids are expected, in
        // order of first appearance: the new file's, then known_id.
        const QList<qint64> ids = catalogue_opened_videos(library.db(), {fresh, known, fresh});
        // Checked before at() is used, as a failed QCOMPARE leaves the function and so avoids an
        // index out of range.
        QCOMPARE(ids.size(), 2);
        QCOMPARE(ids.at(1), known_id);
        QVERIFY(ids.at(0) != known_id);
        // The new file has a row as a scan makes it: title and year from its name, the length
        // measured, a poster grabbed.
        const VideoRow row =
            library.db().query_rows(QStringLiteral("SELECT * FROM videos WHERE id = ?"), {ids.at(0)}).first();
        QCOMPARE(row.text(QStringLiteral("path")), fresh);
        QCOMPARE(row.text(QStringLiteral("title")), QStringLiteral("Nouveau Film"));
        QCOMPARE(row.value(QStringLiteral("year")).toInt(), 2019);
        // The length is measured from the clip, so it may be up to 0.2 s away from 70.
        QVERIFY(qAbs(row.real(QStringLiteral("duration")) - 70.0) < 0.2);
        // QFileInfo gives size 0 for a file that does not exist, so this catches a missing poster
        // as well as an empty one.
        QVERIFY(QFileInfo(row.text(QStringLiteral("poster_path"))).size() > 0);
        // The known one was left as it was, and no second row was made for either.
        QCOMPARE(library.column(known_id, QStringLiteral("title")).toString(), QStringLiteral("Déjà là"));
        QCOMPARE(library.db().query_value(QStringLiteral("SELECT COUNT(*) FROM videos")).toInt(), 2);
        // A second call now meets a path with a row: it must return the same id and leave the
        // count at 2.
        QCOMPARE(catalogue_opened_videos(library.db(), {fresh}), QList<qint64>{ids.at(0)});
        QCOMPARE(library.db().query_value(QStringLiteral("SELECT COUNT(*) FROM videos")).toInt(), 2);
    }
};

QTEST_GUILESS_MAIN(TestOpenedPaths)
#include "tst_opened_paths.moc"
