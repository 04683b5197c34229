// SPDX-License-Identifier: GPL-3.0-or-later
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "app/app_paths.h"
#include "browser/ui/side_bar.h"
#include "library/ui/video_card.h"
#include "library/database.h"
#include "library/library_backup.h"
#include "library/library_health.h"
#include "playback/playback_store.h"
#include "shell/orvela_video_rozir.h"
#include "support/window_parts.h"
#include "support/damaged_library.h"
#include "support/main_window_fixture.h"
#include "support/recording_dialog_service.h"
#include "support/test_environment.h"
#include "support/unwritable_place.h"

using namespace orvela;

namespace {

// The page's first card carries the favourite's heart.
bool shows_heart(const OrvelaVideoRozir& w)
{
    // Reads the model behind the page, not the database, so it tells what the user would see. An
    // empty page gives an invalid index and reads as false, which is why the tests count the cards
    // before they trust a missing heart.
    return test::video_grid(w)->page_model()->index(0).data(CardListModel::FavoriteRole).toBool();
}

} // namespace

// The window over a library that stops taking writes while it runs: the user is told once,
// and the screen shows what the file holds.
class TestLibraryWriteFaultWindow : public QObject, private test::MainWindowFixture {
    Q_OBJECT

private slots:
    // The recorder goes in before any window exists, so warnings land in a list the tests can
    // count instead of opening boxes that wait for a click.
    void initTestCase() { DialogService::set_instance(&dialogs); }
    // Runs after a skipped or failed row too. The library is closed before the place it stands on
    // is given back; a row that made no place or no disk leaves a null pointer, and resetting that
    // does nothing.
    void cleanup()
    {
        close_library();
        m_place.reset();
        m_disk.reset();
    }

    // The kind chooses how writing is blocked and also ends the row's folder name; the message is
    // the exact text expected in both the box and the side bar.
    void refused_writes_are_said_once_and_not_shown_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("read-only file") << "file"
                                        << "La vidéothèque ne peut pas être enregistrée : fichier en lecture "
                                           "seule. Vos changements ne sont pas conservés.";
        QTest::newRow("read-only folder")
            << "folder"
            << "La vidéothèque ne peut pas être enregistrée : dossier en lecture "
               "seule. Vos changements ne sont pas conservés.";
        QTest::newRow("full disk") << "disk"
                                   << "La vidéothèque ne peut pas être enregistrée : disque plein. Vos "
                                      "changements ne sont pas conservés.";
    }

    void refused_writes_are_said_once_and_not_shown()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        // Worked out by hand because the small disk must be there before the fixture creates the
        // library on it. The "disk" row gives a folder ending in
        // refused_writes_are_said_once_and_not_shown-disk; the comparison with APP_DIR() below
        // proves the fixture chose the same one.
        const QString dir = test::sandbox_root() + QStringLiteral("/apps/") +
                            QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('-') + kind;
        if (kind == QLatin1String("disk")) {
            QDir(dir).removeRecursively();
            m_disk = std::make_unique<test::SmallDisk>(dir, 512 * 1024);
            if (!m_disk->ok()) {
                // A machine that cannot make such a disk skips the row instead of failing it.
                QSKIP(qPrintable(QStringLiteral("full disk not tried: ") + m_disk->why_not()));
            }
        }
        dialogs.reset();
        library = std::make_unique<test::LibraryFixture>(QFileInfo(dir).fileName());
        QCOMPARE(APP_DIR(), dir);
        // The row goes in while writes still work. Its 0.25 is the progress that must still be
        // there at the end.
        const qint64 id = add({{"title", "Coeur"}, {"duration", 100.0}, {"progress", 0.25}});
        if (kind == QLatin1String("disk")) {
            QVERIFY(m_disk->fill());
        } else {
            // Locks the library file alone for "file", and the folder around it for "folder".
            m_place =
                std::make_unique<test::UnwritablePlace>(kind == QLatin1String("file") ? DB_FILE() : dir);
            if (!m_place->ok()) {
                QSKIP(qPrintable(QStringLiteral("read-only place not made: ") + m_place->why_not()));
            }
        }
        open_browser();
        w().set_filter(QStringLiteral("all"));
        QVERIFY(test::wait_for_view(w()));
        QList<VideoRow> cards = test::page_rows(w());
        QCOMPARE(cards.size(), 1);
        QVERIFY(!shows_heart(w()));

        // Hearts clicked again and again, and the player's saves every few seconds.
        for (int i = 0; i < 5; ++i) {
            // Emitting the page's signal takes the same path as a click on the heart, without
            // needing a pointer position.
            emit test::video_grid(w())->page()->favorite_requested(id);
            try {
                // The sample says 50 of 100 seconds, so 0.5; had one of these saves reached the
                // file, the last check would not find 0.25. The exception is expected here and
                // must not end the loop.
                store_progress(w().conn(), id, ProgressSample{0.5, 50.0, 100.0, 0});
            } catch (const DatabaseError&) {
            }
        }
        // Ten refused writes, five hearts and five saves, must end in one box. The check is
        // retried because the box may only come once the event loop runs.
        QTRY_COMPARE(dialogs.of_kind(QStringLiteral("warning")).size(), 1);
        const auto box = dialogs.of_kind(QStringLiteral("warning")).first();
        QCOMPARE(box.title, QStringLiteral("Vidéothèque"));
        QCOMPARE(box.text, message);
        QCOMPARE(test::side_bar(w())->status()->text(), message);
        // A different kind of write after the warning. Events are processed before counting again,
        // so that a second box still waiting in the queue would be seen.
        emit test::video_grid(w())->page()->watched_requested(id);
        QCoreApplication::processEvents();
        QCOMPARE(dialogs.of_kind(QStringLiteral("warning")).size(), 1);

        // The screen shows what the file holds: no heart, no watched mark.
        test::load_videos(w());
        // The reload makes the cards come from the file again, so a heart kept only in memory
        // would disappear here.
        QVERIFY(test::wait_for_view(w()));
        cards = test::page_rows(w());
        QCOMPARE(cards.size(), 1);
        QVERIFY(!shows_heart(w()));
        QCOMPARE(cards.first().integer(QStringLiteral("favorite")), 0);
        QCOMPARE(cards.first().integer(QStringLiteral("watched")), 0);
        QCOMPARE(column(id, QStringLiteral("favorite")).toInt(), 0);
        QCOMPARE(column(id, QStringLiteral("progress")).toDouble(), 0.25);
    }

    void a_library_another_program_writes_is_read_and_said_once()
    {
        start_library();
        const qint64 id = add({{"title", "Coeur"}, {"duration", 100.0}, {"progress", 0.25}});
        // As start-up opens it when another program holds the library's writer lock.
        auto conn = std::make_unique<Database>();
        conn->open(DB_FILE());
        // Set before the window takes the connection, so the window meets the refusal from its
        // very start and no write has to fail first.
        conn->refuse_writes(WriteFault::OtherProgram);
        window = std::make_unique<OrvelaVideoRozir>(std::move(conn));
        window->show();
        QVERIFY(test::wait_for_view(w()));
        QTRY_COMPARE(dialogs.of_kind(QStringLiteral("warning")).size(), 1);
        const QString message = write_fault_message(WriteFault::OtherProgram);
        QVERIFY(message.startsWith(QStringLiteral("La vidéothèque est déjà ouverte par un autre programme")));
        // The box must carry the whole message of write_fault_message; only its opening words are
        // spelled out above.
        QCOMPARE(dialogs.of_kind(QStringLiteral("warning")).first().text, message);

        // What it holds shows; a heart clicked is neither written nor shown, nor told again.
        w().set_filter(QStringLiteral("all"));
        QVERIFY(test::wait_for_view(w()));
        QCOMPARE(test::page_rows(w()).size(), 1);
        emit test::video_grid(w())->page()->favorite_requested(id);
        test::load_videos(w());
        QVERIFY(test::wait_for_view(w()));
        QVERIFY(!shows_heart(w()));
        QCOMPARE(column(id, QStringLiteral("favorite")).toInt(), 0);
        QCOMPARE(dialogs.of_kind(QStringLiteral("warning")).size(), 1);
    }

    void a_damaged_library_is_said_once_and_never_written()
    {
        start_library();
        // Enough rows to spread over many pages, so damage can hit some and leave others readable.
        // Every fifth film is a favourite, from i = 0, which is the row with id 1 used below.
        for (int i = 0; i < 400; ++i) {
            add({{"title", QStringLiteral("Film %1").arg(i)}, {"favorite", i % 5 == 0 ? 1 : 0}});
        }
        const qint64 id = 1;
        // Closed before the rename, so that what was written is in the one file being moved.
        library->db().close();
        // A copy whose damage the full check finds, and that still opens and shows its rows.
        const QString whole = DB_FILE() + QStringLiteral(".whole");
        QVERIFY(QFile::rename(DB_FILE(), whole));
        bool made = false;
        // Each try starts again from the whole file, so damage does not add up. A seed is kept
        // only if the rows can still be read and the integrity check fails; one that breaks
        // opening or reading throws, and the next is tried.
        for (quint32 seed = 1; seed < 200 && !made; ++seed) {
            QVERIFY(test::write_damaged_copy(whole, DB_FILE(), 10, seed));
            try {
                Database probe;
                probe.open(DB_FILE(), true);
                made = probe.query_value(QStringLiteral("SELECT COUNT(*) FROM videos")).toInt() > 0 &&
                       test::integrity_check_fails(DB_FILE());
            } catch (const DatabaseError&) {
            }
        }
        QVERIFY(made);
        const QByteArray before = test::file_bytes(DB_FILE());

        auto conn = std::make_unique<Database>();
        conn->open(DB_FILE());
        window = std::make_unique<OrvelaVideoRozir>(std::move(conn));
        window->show();
        QTRY_COMPARE(dialogs.of_kind(QStringLiteral("warning")).size(), 1);
        const auto box = dialogs.of_kind(QStringLiteral("warning")).first();
        QCOMPARE(box.title, QStringLiteral("Vidéothèque"));
        QCOMPARE(box.text, damaged_library_message(DB_FILE()));
        QVERIFY(box.text.contains(QStringLiteral("lecture seule")));

        // Hearts clicked and progress saved: nothing goes into the file, nothing more is said.
        for (int i = 0; i < 3; ++i) {
            emit test::video_grid(w())->page()->favorite_requested(id);
            try {
                store_progress(w().conn(), id, ProgressSample{0.5, 50.0, 100.0, 0});
            } catch (const DatabaseError&) {
            }
        }
        QCoreApplication::processEvents();
        QCOMPARE(dialogs.of_kind(QStringLiteral("warning")).size(), 1);
        // The window owns the connection, so it has to go before the file's final bytes are
        // compared.
        window.reset();
        // Every page as it was; of the file's header, only SQLite's count of changes moved when
        // the window put the file in WAL mode and back, before the damage was known.
        const QByteArray after = test::file_bytes(DB_FILE());
        QCOMPARE(after.size(), before.size());
        // SQLite's header is the first 100 bytes; from there on the file must be identical.
        QVERIFY(after.mid(100) == before.mid(100));
        QCOMPARE(after.mid(18, 2), before.mid(18, 2)); // the plain journal's mark again
        QVERIFY(!QFileInfo::exists(DB_FILE() + QStringLiteral("-wal")));
    }

    void restaurer_rebuilds_a_damaged_library_from_its_copy()
    {
        start_library();
        for (int i = 0; i < 400; ++i) {
            // The rows share one time, 10:00, so the heart given at 11:00 below is plainly newer
            // than the copy.
            add({{"title", QStringLiteral("Film %1").arg(i)}, {"updated_at", "2027-01-03 10:00:00"}});
        }
        QVERIFY(!back_up_library(library->db(), library_backup_dir(DB_FILE())).isEmpty());
        // A heart given after the copy, then the file damaged in its indexes.
        library->db().execute(QStringLiteral(
            "UPDATE videos SET favorite = 1, updated_at = '2027-01-03 11:00:00' WHERE id = 7"));
        // Read while the file is still whole. Only index pages get damaged afterwards, so the
        // films in the table remain there to be recovered.
        const QList<int> index_pages = test::index_root_pages(DB_FILE());
        library->db().close();
        const QString whole = DB_FILE() + QStringLiteral(".whole");
        QVERIFY(QFile::rename(DB_FILE(), whole));
        bool made = false;
        for (quint32 seed = 1; seed < 200 && !made; ++seed) {
            QVERIFY(test::write_damaged_pages(whole, DB_FILE(), index_pages, 10, seed));
            made = test::integrity_check_fails(DB_FILE());
        }
        QVERIFY(made);

        // The answer is queued before the window exists, because the question comes up while it
        // starts.
        dialogs.answers = {DialogService::Answer::Yes};
        auto conn = std::make_unique<Database>();
        conn->open(DB_FILE());
        window = std::make_unique<OrvelaVideoRozir>(std::move(conn));
        window->show();
        QTRY_COMPARE(dialogs.of_kind(QStringLiteral("information")).size(), 1);
        const auto asked = dialogs.of_kind(QStringLiteral("question"));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().title, QStringLiteral("Restaurer"));
        QVERIFY(asked.first().text.startsWith(damaged_library_message(DB_FILE())));
        QVERIFY(
            dialogs.of_kind(QStringLiteral("information")).first().text.contains(QStringLiteral("relancez")));
        // The window closes by itself after the information box; nothing here asks it to.
        QTRY_VERIFY(!window->isVisible());
        window.reset();

        // The rebuilt library is whole and has the heart given after the copy.
        QVERIFY(!test::integrity_check_fails(DB_FILE()));
        Database db;
        db.open(DB_FILE(), true);
        // Film 6 is the row with id 7, since i starts at 0 and ids at 1. Its heart came after the
        // copy, so putting the copy back alone would lose it.
        QCOMPARE(db.query_value(QStringLiteral("SELECT favorite FROM videos WHERE path LIKE '%/Film 6.mkv'"))
                     .toInt(),
                 1);
        QCOMPARE(db.query_value(QStringLiteral("SELECT COUNT(*) FROM videos")).toInt(), 400);
        // The damaged file is set aside, not deleted, and just once: the name must have a digit
        // right after the dash and end in another.
        QCOMPARE(QDir(APP_DIR()).entryList({QStringLiteral("*.damaged-[0-9]*[0-9]")}, QDir::Files).size(), 1);
    }

private:
    // Members and not locals, so that cleanup can release them after the library is closed, even
    // when a check leaves the test early.
    std::unique_ptr<test::SmallDisk> m_disk;
    std::unique_ptr<test::UnwritablePlace> m_place;
};

QTEST_MAIN(TestLibraryWriteFaultWindow)
#include "tst_library_write_fault_window.moc"
