// SPDX-License-Identifier: GPL-3.0-or-later
// The program's scan without its window, for the crash drill (tools/crash_drill.sh):
//   orvela_scan_drill scan  APP_DIR FOLDER   start as the program does, then scan FOLDER
//                                            again and again, forgetting thumbnails and
//                                            file stamps each time so that ffmpeg runs
//   orvela_scan_drill once  APP_DIR FOLDER   the same, one scan only
//   orvela_scan_drill mark  APP_DIR          give every row user state (favourite, flags,
//                                            play count, resume point)
//   orvela_scan_drill check APP_DIR          start as the program does, then print
//                                            "integrity=… rows=… user=<checksum> stray=…"
//   orvela_scan_drill list  APP_DIR          print every row's duration and path, control
//                                            characters shown as \xNN (tools/hostile_folder.sh)
//   orvela_scan_drill saves APP_DIR          the player's position save, row after row, without
//                                            end; prints "saved K" once save K is committed
//   orvela_scan_drill toggles APP_DIR        the favourite and watched toggles, row after row;
//                                            prints "toggled K ID favorite|watched VALUE"
//   orvela_scan_drill check-saves APP_DIR K  the check line, then "saves=ok|lost|torn": every
//                                            row holds one whole save, and save K is kept
//   orvela_scan_drill check-toggles APP_DIR "LINE"
//                                            the check line, then "toggles=ok|lost|torn": the
//                                            last toggle printed is kept, and every watched
//                                            flag agrees with its progress and resume point
#include "app/app_paths.h"
#include "library/database.h"
#include "library/library_schema.h"
#include "library/ui/folder_scan_runner.h"
#include "library/video_row.h"
#include "media/frame_grab.h"
#include "actions/video_flags.h"
#include "playback/playback_store.h"
#include "support/scan_to_the_end.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>

#include <cmath>
#include <cstdio>

using namespace orvela;

namespace {

using orvela::tools::scan_to_the_end;

// What a user gives the library by hand; no scan may change it.
const char* const kUserColumns =
    "SELECT path, favorite, watched, protected, play_count, progress, progress_position, created_at "
    "FROM videos ORDER BY path";

int stray_files()
{
    int stray = 0;
    for (const QString& folder : {THUMBS_DIR(), HOVER_PREVIEWS_DIR()}) {
        QDirIterator it(folder, {QStringLiteral(".*.part-*")}, QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            std::printf("stray: %s\n", qPrintable(it.next()));
            ++stray;
        }
    }
    for (const QString& probe : QDir::temp().entryList({QStringLiteral("orvela-probe-*")}, QDir::Dirs)) {
        std::printf("stray: %s\n", qPrintable(QDir::temp().filePath(probe)));
        ++stray;
    }
    return stray;
}

// As the program starts: data folders, then what killed runs left behind. Returns how
// many such entries there were.
int start_like_the_program(const QString& app_dir)
{
    set_app_dir(app_dir);
    QString error;
    if (!create_data_folders(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        std::exit(2);
    }
    return remove_stale_media_temporaries();
}

int scan(Database& db, const QString& folder, bool once)
{
    FolderScanRunner runner;
    for (;;) {
        QDir(THUMBS_DIR()).removeRecursively();
        QDir().mkpath(THUMBS_DIR());
        db.exec(QStringLiteral("DROP TABLE IF EXISTS scan_file_stamps"));
        const auto outcome = scan_to_the_end(runner, db, folder);
        std::printf("scan: %d added, %d updated, %d ignored\n", outcome.added, outcome.updated,
                    int(outcome.unreadable.size()));
        std::fflush(stdout);
        if (outcome.result != FolderScanRunner::Result::Finished) {
            return 1;
        }
        if (once) {
            return 0;
        }
    }
}

void mark(Database& db)
{
    db.exec(
        QStringLiteral("UPDATE videos SET favorite = id % 2, watched = id % 3 = 0, protected = id % 5 = 0, "
                       "play_count = id * 7, "
                       "progress = CASE WHEN id % 3 = 0 THEN 1.0 ELSE 0.25 END, "
                       "progress_position = CASE WHEN id % 3 = 0 THEN COALESCE(duration, 0) ELSE id * 1.5 END, "
                       "created_at = '2024-01-02 03:04:05'"));
}

void list(Database& db)
{
    for (const VideoRow& row :
         db.query_rows(QStringLiteral("SELECT duration, path FROM videos ORDER BY path"))) {
        QByteArray shown;
        for (const char c : row.value(QStringLiteral("path")).toString().toUtf8()) {
            const auto u = static_cast<unsigned char>(c);
            shown += u < 0x20 || u == 0x7F
                         ? QByteArray("\\x") + QByteArray::number(u, 16).rightJustified(2, '0')
                         : QByteArray(1, c);
        }
        std::printf("%.2f\t%s\n", row.value(QStringLiteral("duration")).toDouble(), shown.constData());
    }
}

int check(Database& db, int left_behind)
{
    const QString integrity = db.query_value(QStringLiteral("PRAGMA integrity_check")).toString();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    int rows = 0;
    for (const VideoRow& row : db.query_rows(QString::fromLatin1(kUserColumns))) {
        for (const char* column : {"path", "favorite", "watched", "protected", "play_count", "progress",
                                   "progress_position", "created_at"}) {
            hash.addData(row.value(QString::fromLatin1(column)).toString().toUtf8());
            hash.addData(QByteArrayView("\x1f", 1));
        }
        ++rows;
    }
    std::printf("integrity=%s rows=%d user=%s removed_at_start=%d stray=%d\n", qPrintable(integrity), rows,
                hash.result().toHex().left(16).constData(), left_behind, stray_files());
    return integrity == QLatin1String("ok") ? 0 : 1;
}

QList<qint64> row_ids(Database& db)
{
    QList<qint64> ids;
    for (const VideoRow& row : db.query_rows(QStringLiteral("SELECT id FROM videos ORDER BY id"))) {
        ids << row.id();
    }
    return ids;
}

// Save K goes to row K mod n: position kSaveBase + K s of a video 100 s longer. A row whose
// three numbers do not belong to one save was torn by a kill.
constexpr qint64 kSaveBase = 1'000'000;

ProgressSample save_number(qint64 k)
{
    const double position = double(kSaveBase + k);
    const double duration = position + 100.0;
    return ProgressSample{position / duration, position, duration, 0};
}

int saves(Database& db)
{
    const QList<qint64> ids = row_ids(db);
    if (ids.isEmpty()) {
        return 1;
    }
    for (qint64 k = 1;; ++k) {
        store_progress(db, ids.at(int(k % ids.size())), save_number(k));
        std::printf("saved %lld\n", static_cast<long long>(k));
        std::fflush(stdout);
    }
}

int check_saves(Database& db, qint64 last)
{
    const QList<qint64> ids = row_ids(db);
    QString verdict = QStringLiteral("ok");
    for (const VideoRow& row : db.query_rows(QStringLiteral(
             "SELECT id, progress, progress_position, duration FROM videos WHERE progress_position >= ?"),
             {kSaveBase})) {
        const qint64 k = std::llround(row.real(QStringLiteral("progress_position"))) - kSaveBase;
        const ProgressSample expected = save_number(k);
        if (std::abs(row.real(QStringLiteral("duration")) - expected.duration_seconds) > 1e-6 ||
            std::abs(row.real(QStringLiteral("progress")) - expected.ratio) > 1e-9 ||
            ids.at(int(k % ids.size())) != row.id()) {
            verdict = QStringLiteral("torn");
        }
    }
    if (last > 0 && verdict == QLatin1String("ok")) {
        // The row of save K holds K, or a later save of its own.
        const qint64 id = ids.at(int(last % ids.size()));
        const double kept = db.query_value(QStringLiteral("SELECT progress_position FROM videos WHERE id=?"), {id})
                                .toDouble();
        if (kept < double(kSaveBase + last)) {
            verdict = QStringLiteral("lost");
        }
    }
    std::printf("saves=%s\n", qPrintable(verdict));
    return verdict == QLatin1String("ok") ? 0 : 1;
}

int toggles(Database& db)
{
    const QList<qint64> ids = row_ids(db);
    if (ids.isEmpty()) {
        return 1;
    }
    for (qint64 k = 1;; ++k) {
        const qint64 id = ids.at(int(k % ids.size()));
        const bool favorite = (k / ids.size()) % 2 == 0;
        const std::optional<int> value = favorite ? toggle_favorite_flag(db, id) : toggle_watched_flag(db, id);
        std::printf("toggled %lld %lld %s %d\n", static_cast<long long>(k), static_cast<long long>(id),
                    favorite ? "favorite" : "watched", value.value_or(-1));
        std::fflush(stdout);
    }
}

int check_toggles(Database& db, const QString& last)
{
    QString verdict = QStringLiteral("ok");
    // A watched toggle moves progress and the resume point with the flag, in one statement.
    const int torn = db.query_value(QStringLiteral(
                                        "SELECT COUNT(*) FROM videos WHERE (watched = 1 AND (progress <> 1.0 OR "
                                        "progress_position <> COALESCE(duration, 0))) OR (watched = 0 AND "
                                        "progress = 1.0)"))
                         .toInt();
    if (torn > 0) {
        verdict = QStringLiteral("torn");
    }
    const QStringList parts = last.split(QLatin1Char(' '));
    if (verdict == QLatin1String("ok") && parts.size() == 5 && parts.at(0) == QLatin1String("toggled")) {
        const QString column = parts.at(3) == QLatin1String("favorite") ? QStringLiteral("favorite")
                                                                         : QStringLiteral("watched");
        const int stored =
            db.query_value(QStringLiteral("SELECT %1 FROM videos WHERE id=?").arg(column), {parts.at(2).toLongLong()})
                .toInt();
        if (stored != parts.at(4).toInt()) {
            verdict = QStringLiteral("lost");
        }
    }
    std::printf("toggles=%s\n", qPrintable(verdict));
    return verdict == QLatin1String("ok") ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: orvela_scan_drill scan|once|mark|check|list|saves|toggles|check-saves|"
                             "check-toggles APP_DIR [FOLDER|LAST]\n");
        return 2;
    }
    const QString mode = args.at(1);
    const int left_behind = start_like_the_program(args.at(2));
    Database db;
    try {
        db.open(DB_FILE());
        setup_database(db);
        if ((mode == QLatin1String("scan") || mode == QLatin1String("once")) && args.size() > 3) {
            return scan(db, args.at(3), mode == QLatin1String("once"));
        }
        if (mode == QLatin1String("mark")) {
            mark(db);
            return 0;
        }
        if (mode == QLatin1String("list")) {
            list(db);
            return 0;
        }
        if (mode == QLatin1String("check")) {
            return check(db, left_behind);
        }
        if (mode == QLatin1String("saves")) {
            return saves(db);
        }
        if (mode == QLatin1String("toggles")) {
            return toggles(db);
        }
        if (mode == QLatin1String("check-saves")) {
            const int broken = check(db, left_behind);
            return check_saves(db, args.value(3).toLongLong()) | broken;
        }
        if (mode == QLatin1String("check-toggles")) {
            const int broken = check(db, left_behind);
            return check_toggles(db, args.value(3)) | broken;
        }
    } catch (const DatabaseError& e) {
        std::fprintf(stderr, "database: %s\n", qPrintable(e.message()));
        return 1;
    }
    std::fprintf(stderr, "unknown mode\n");
    return 2;
}
