#include "library/folder_scan.h"

#include "app/app_paths.h"
#include "library/database.h"
#include "media/video_duration.h"
#include "media/video_poster.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace orvela {

namespace {

const char* const kFindByPath = "SELECT id FROM videos WHERE path = ?";
const char* const kUpdateScanned =
    "UPDATE videos SET title = ?, clean_title = ?, year = ?, media_type = ?, season = ?, episode = ?, "
    "folder = ?, poster_path = ?, duration = ?, updated_at = CURRENT_TIMESTAMP WHERE path = ?";
const char* const kInsertScanned =
    "INSERT INTO videos (path, title, clean_title, year, media_type, season, episode, folder, poster_path, "
    "duration) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

} // namespace

QStringList collect_video_files(const QString& folder)
{
    QStringList files;
    const QDir::Filters filters = QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    QDirIterator it(folder, filters, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isFile() && is_video_file_name(info.fileName())) {
            files.append(QDir::toNativeSeparators(it.filePath()));
        }
    }
    return files;
}

ScannedFile examine_video_file(const QString& path)
{
    ScannedFile file;
    file.path = path;
    file.meta = guess_metadata(path);
    file.poster_path = resolve_video_visual(path, QString());
    file.duration = get_video_duration_seconds(path);
    return file;
}

bool store_scanned_file(Database& db, const ScannedFile& file)
{
    const GuessedMetadata& m = file.meta;
    const bool known = db.query_value(QString::fromLatin1(kFindByPath), {file.path}).isValid();
    if (known) {
        db.execute(QString::fromLatin1(kUpdateScanned),
                   {m.title, m.clean_title, m.year, m.media_type, m.season, m.episode, m.folder,
                    file.poster_path, file.duration, file.path});
        return false;
    }
    db.execute(QString::fromLatin1(kInsertScanned),
               {file.path, m.title, m.clean_title, m.year, m.media_type, m.season, m.episode, m.folder,
                file.poster_path, file.duration});
    return true;
}

QString scan_summary_text(int added, int updated)
{
    return QStringLiteral("%1 vidéo(s) ajoutée(s)\n%2 vidéo(s) mise(s) à jour\n\n"
                          "Les vidéos de moins d\u2019une minute apparaîtront dans \u26A1 Shorts.")
        .arg(added)
        .arg(updated);
}

} // namespace orvela
