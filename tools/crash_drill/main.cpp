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
#include "app/app_paths.h"
#include "library/database.h"
#include "library/library_schema.h"
#include "library/ui/folder_scan_runner.h"
#include "library/video_row.h"
#include "media/frame_grab.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>

#include <cstdio>

using namespace orvela;

namespace {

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
        const auto outcome = runner.run(db, folder, [](const QString&) {});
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
                       "play_count = id * 7, progress = 0.25, progress_position = id * 1.5, "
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

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: orvela_scan_drill scan|once|mark|check|list APP_DIR [FOLDER]\n");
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
    } catch (const DatabaseError& e) {
        std::fprintf(stderr, "database: %s\n", qPrintable(e.message()));
        return 1;
    }
    std::fprintf(stderr, "unknown mode\n");
    return 2;
}
