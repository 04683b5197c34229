// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include <QDir>
#include <QDirIterator>

#include "app/app_paths.h"
#include "library/database.h"
#include "library/media_file_names.h"
#include "media/hover_preview_frames.h"
#include "media/video_poster.h"
#include "support/library_fixture.h"
#include "support/damaged_library.h"
#include "support/test_files.h"

using namespace orvela;

namespace {

// Every name under the two media folders, files and folders.
QStringList names_on_disk()
{
    QStringList names;
    for (const QString& root : {THUMBS_DIR(), HOVER_PREVIEWS_DIR()}) {
        // QDir::Hidden is needed because an unfinished grab such as .x_1.jpg.part-1-2.jpg starts
        // with a dot, and Subdirectories because the hover frames lie one folder deeper. Without
        // these flags a leftover name could stay out of sight.
        QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            names << it.fileName();
        }
    }
    return names;
}

} // namespace

// Fills a library with media files under their legacy names, runs rename_media_files_by_digest()
// on it, then checks file names, file contents and stored poster paths. The names are read from
// the disk rather than from the database, so files that no row points to are checked as well.
class TestMediaFileNames : public QObject {
    Q_OBJECT

private slots:
    void old_names_give_way_to_digests()
    {
        test::LibraryFixture library(QStringLiteral("media-names"));
        Database& db = library.db();
        QDir().mkpath(THUMBS_DIR());
        QDir().mkpath(HOVER_PREVIEWS_DIR());
        const QString secret = QStringLiteral("/films/Secret Rendezvous 2024.mkv");
        const QString other = QStringLiteral("/films/Vacances.mkv");
        const QString secret_thumb = QDir(THUMBS_DIR()).filePath(legacy_thumb_name(secret));
        test::write_file(secret_thumb, "jpeg of the secret");
        test::write_file(QDir(THUMBS_DIR()).filePath(legacy_thumb_name(other)), "jpeg of the holidays");
        const QString secret_frames =
            QDir(HOVER_PREVIEWS_DIR()).filePath(legacy_hover_preview_dir_name(secret));
        test::write_file(QDir(secret_frames).filePath(QStringLiteral("frame_01.jpg")), "frame");
        // Of a video no longer in the library, and a grab still being written.
        test::write_file(
            QDir(THUMBS_DIR()).filePath(legacy_thumb_name(QStringLiteral("/films/Gone Secret.mkv"))), "old");
        QDir().mkpath(
            QDir(HOVER_PREVIEWS_DIR()).filePath(legacy_hover_preview_dir_name("/films/Gone Secret.mkv")));
        const QString partial = QDir(THUMBS_DIR()).filePath(QStringLiteral(".x_1.jpg.part-1-2.jpg"));
        test::write_file(partial, "half");
        // The stored poster is the very thumbnail about to be renamed, so this row has to change
        // along with the file. The other row points at a cover outside the media folders and must
        // keep its value.
        const qint64 secret_id = library.add({{"path", secret},
                                              {"title", "Secret Rendezvous"},
                                              {"protected", 1},
                                              {"poster_path", secret_thumb}});
        const qint64 other_id = library.add(
            {{"path", other}, {"title", "Vacances"}, {"poster_path", "/films/Vacances/cover.jpg"}});
        // Proves that the legacy names do show the title. Without this, the check after the rename
        // would pass even if no name had ever held the word.
        QVERIFY(names_on_disk().join(' ').contains(QStringLiteral("Secret")));

        rename_media_files_by_digest(db);

        // The thumbnail and preview folder of the Gone Secret video count here too, though no row
        // was added for it: neither may keep its legacy name.
        QVERIFY2(!names_on_disk().join(' ').contains(QStringLiteral("Secret")),
                 qPrintable(names_on_disk().join(' ')));
        QCOMPARE(test::file_bytes(build_thumb_path(secret)), QByteArray("jpeg of the secret"));
        QCOMPARE(test::file_bytes(build_thumb_path(other)), QByteArray("jpeg of the holidays"));
        QVERIFY(QFileInfo::exists(
            QDir(build_hover_preview_dir(secret)).filePath(QStringLiteral("frame_01.jpg"))));
        QVERIFY(QFileInfo::exists(partial));
        // The stored poster follows its file; a poster of the user's own stays as it was.
        QCOMPARE(library.column(secret_id, "poster_path").toString(), build_thumb_path(secret));
        QCOMPARE(library.column(other_id, "poster_path").toString(),
                 QStringLiteral("/films/Vacances/cover.jpg"));

        // Once done, nothing is left to do.
        const QStringList after = names_on_disk();
        // A second run must find the renamed files and leave their names alone.
        rename_media_files_by_digest(db);
        QCOMPARE(names_on_disk(), after);
    }
};

QTEST_GUILESS_MAIN(TestMediaFileNames)
#include "tst_media_file_names.moc"
