// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/media_file_names.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QVariant>

#include "app/app_paths.h"
#include "app/logging.h"
#include "library/database.h"
#include "media/hover_preview_frames.h"
#include "media/video_poster.h"

namespace orvela {

namespace {

// A name made from the path's digest alone; the partial files of a running grab are not
// touched either.
bool digest_name(const QString& name)
{
    // Either 40 lower-case hex digits, with ".jpg" for a thumbnail and bare for a hover folder, or
    // a leading dot. Anything else counts as an old name, and one that no row claims is deleted in
    // the end.
    static const QRegularExpression digest(QStringLiteral("^[0-9a-f]{40}(\\.jpg)?$"));
    return digest.match(name).hasMatch() || name.startsWith(QLatin1Char('.'));
}

// A directory that does not exist gives an empty list, which the caller reads as nothing to
// rename.
QStringList old_names(const QString& dir, QDir::Filters filters)
{
    QStringList names;
    for (const QString& name : QDir(dir).entryList(filters | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (!digest_name(name)) {
            names << name;
        }
    }
    return names;
}

// Moves from to to; when to is already there (made since), from goes.
void move_over(const QString& from, const QString& to, bool folder)
{
    if (QFileInfo::exists(to)) {
        if (folder) {
            QDir(from).removeRecursively();
        } else {
            QFile::remove(from);
        }
        return;
    }
    // A failure here stops nothing. The caller has already taken the name off its list, so the old
    // file escapes the final removal and the next call tries it again.
    if (!QDir().rename(from, to)) {
        qCWarning(lc_library) << "media file not renamed:" << from;
    }
}

} // namespace

void rename_media_files_by_digest(Database& db)
{
    // Checked before any file moves: renaming thumbnails while the rows cannot follow would leave
    // posters pointing at names that are gone.
    if (db.write_fault() != WriteFault::None) {
        return;
    }
    const QString thumbs = THUMBS_DIR();
    const QString hovers = HOVER_PREVIEWS_DIR();
    QStringList old_thumbs = old_names(thumbs, QDir::Files);
    QStringList old_hovers = old_names(hovers, QDir::Dirs);
    if (old_thumbs.isEmpty() && old_hovers.isEmpty()) {
        return;
    }
    Transaction transaction(db);
    Statement rows(db, QStringLiteral("SELECT id, path, poster_path FROM videos"));
    // Filled while the SELECT runs and written after it, so that videos is not updated under its
    // own open cursor.
    QList<std::pair<qint64, QString>> repointed;
    while (rows.step()) {
        const QString path = rows.value(1).toString();
        const QString thumb_name = legacy_thumb_name(path);
        // removeOne both tests for the old name and claims it, so what stays in the list at the
        // end belongs to no row.
        if (old_thumbs.removeOne(thumb_name)) {
            const QString old_thumb = QDir::toNativeSeparators(QDir(thumbs).filePath(thumb_name));
            move_over(old_thumb, build_thumb_path(path), false);
            // Both sides use native separators, so a poster stored with forward slashes still
            // matches on Windows. A poster that points anywhere else is left alone.
            if (QDir::toNativeSeparators(rows.value(2).toString()) == old_thumb) {
                repointed.append({rows.value(0).toLongLong(), build_thumb_path(path)});
            }
        }
        const QString hover_name = legacy_hover_preview_dir_name(path);
        if (old_hovers.removeOne(hover_name)) {
            move_over(QDir(hovers).filePath(hover_name), build_hover_preview_dir(path), true);
        }
    }
    for (const auto& [id, poster] : repointed) {
        db.execute(QStringLiteral("UPDATE videos SET poster_path = ? WHERE id = ?"), {poster, id});
    }
    transaction.commit();
    // What is left no video owns: a cache of a video gone, its name still telling its title.
    for (const QString& name : old_thumbs) {
        // Reached only once the commit has gone through; an exception earlier leaves these files
        // in place.
        QFile::remove(QDir(thumbs).filePath(name));
    }
    for (const QString& name : old_hovers) {
        QDir(QDir(hovers).filePath(name)).removeRecursively();
    }
    qCInfo(lc_library) << "media files named by digest:" << repointed.size() << "posters repointed";
}

} // namespace orvela
