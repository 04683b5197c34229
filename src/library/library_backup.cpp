// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/library_backup.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QVariant>

#include <algorithm>

#include "app/logging.h"
#include "library/database.h"
#include "library/video_row.h"

namespace orvela {

namespace {

// Makes dated copies of the library database and rebuilds a damaged library from the newest copy
// that passes SQLite's integrity check. back_up_library() writes to a .part file, checks it, and
// only then gives it the .sqlite3 name that library_backups() looks for.
// restore_library_from_backup() works on a second file beside the library, merges into it what
// still reads from the damaged one, checks the result and swaps the files by renaming. The two
// halves share the backup folder, the file naming and healthy_file(), and report failure through
// an empty string or an error text instead of throwing DatabaseError from the copy or merge.
const QString kPartSuffix = QStringLiteral(".part");

// The base name runs up to the last dot: "my.library.sqlite3" gives "my.library-".
QString backup_prefix(const QString& library_path)
{
    return QFileInfo(library_path).completeBaseName() + QLatin1Char('-');
}

bool healthy_file(const QString& path)
{
    try {
        Database db;
        db.open(path, true);
        // The argument 1 stops the check at the first problem, which is enough here, since any
        // answer other than "ok" rejects the file.
        return db.query_value(QStringLiteral("PRAGMA integrity_check(1)")).toString() == QLatin1String("ok");
    } catch (const DatabaseError& e) {
        qCWarning(lc_library) << "library copy not readable:" << path << e.message();
        return false;
    }
}

QStringList shared_columns(Database& a, Database& b, const QString& table)
{
    const auto columns = [&table](Database& db) {
        QStringList names;
        Statement info(db, QStringLiteral("SELECT name FROM pragma_table_info(?)"));
        info.bind(1, table);
        while (info.step()) {
            names << info.value(0).toString();
        }
        return names;
    };
    const QStringList theirs = columns(b);
    QStringList shared;
    for (const QString& name : columns(a)) {
        if (theirs.contains(name)) {
            shared << name;
        }
    }
    return shared;
}

// The values a user gives a video, which the damaged file may hold newer.
const QStringList kUserColumns = {QStringLiteral("favorite"),          QStringLiteral("watched"),
                                  QStringLiteral("protected"),         QStringLiteral("progress"),
                                  QStringLiteral("progress_position"), QStringLiteral("play_count"),
                                  QStringLiteral("last_opened"),       QStringLiteral("updated_at")};

// Every row of the damaged file's videos that still reads, in id order: a damaged page is
// stepped over, the reading going on after it.
QList<VideoRow> readable_rows(Database& damaged)
{
    QList<VideoRow> rows;
    qint64 after = -1;
    int faults = 0;
    // The fault count is never reset by a good batch, so a badly damaged file cannot keep the loop
    // going: it ends at an empty batch or at the 200th fault.
    while (faults < 200) {
        try {
            const QList<VideoRow> batch = damaged.query_rows(
                QStringLiteral("SELECT * FROM videos WHERE id > ? ORDER BY id LIMIT 500"), {after});
            if (batch.isEmpty()) {
                break;
            }
            rows += batch;
            after = batch.last().id();
        } catch (const DatabaseError&) {
            // Past the damage: a few ids on, then further.
            ++faults;
            after += faults < 20 ? 1 : 100;
        }
    }
    return rows;
}

// A damaged page may still read, with some of its bytes changed: a row is taken from it only
// when what decides is believable (a whole absolute path, a time that parses and has passed).
bool believable_path(const QString& path)
{
    // Bytes that are not valid UTF-8 decode to the replacement character, and control characters
    // below 0x20 are taken as another trace of damage. The path matters most because it is the key
    // the merge uses to match rows.
    return !path.isEmpty() && !path.contains(QChar::ReplacementCharacter) &&
           std::none_of(path.cbegin(), path.cend(), [](QChar c) { return c.unicode() < 0x20; }) &&
           (path.startsWith(QLatin1Char('/')) || QFileInfo(path).isAbsolute());
}

bool believable_time(const QVariant& value)
{
    const QDateTime time = QDateTime::fromString(value.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The text is read as local time, so one written in UTC can seem up to 14 hours off; the extra
    // day covers that. A time further ahead is refused, since in the merge the later time wins and
    // a damaged year would beat the good copy.
    return time.isValid() && time <= QDateTime::currentDateTimeUtc().addDays(1).toLocalTime();
}

// Whatever happens, the file should leave its old place: QFile::rename() does not overwrite, so
// when the new name is taken or the move fails, the file is deleted.
void move_aside(const QString& from, const QString& to)
{
    if (QFileInfo::exists(from) && !QFile::rename(from, to)) {
        QFile::remove(from);
    }
}

} // namespace

QString library_backup_dir(const QString& library_path)
{
    return QFileInfo(library_path).absoluteDir().filePath(QStringLiteral("backups"));
}

QStringList library_backups(const QString& dir)
{
    // The names carry yyyyMMdd-HHmmss, so for one library name order is time order, and reversing
    // it puts the newest first. Both the pruning and the choice of a copy to restore rely on this.
    // Unfinished .part files do not match the pattern.
    QStringList names = QDir(dir).entryList({QStringLiteral("*.sqlite3")}, QDir::Files, QDir::Name);
    std::reverse(names.begin(), names.end());
    QStringList paths;
    for (const QString& name : names) {
        paths << QDir(dir).filePath(name);
    }
    return paths;
}

bool library_backup_due(const QString& dir, const QDate& today)
{
    const QString day = today.toString(QStringLiteral("yyyyMMdd"));
    for (const QString& path : library_backups(dir)) {
        // The dashes on both sides tie the match to the date field between base name and time. A
        // failed backup leaves no .sqlite3 file, so the day stays due.
        if (QFileInfo(path).fileName().contains(QLatin1Char('-') + day + QLatin1Char('-'))) {
            return false;
        }
    }
    return true;
}

QString back_up_library(Database& db, const QString& dir)
{
    // Copies of the library hold what it holds (the protected space's record and titles): the
    // folder and every copy are their owner's alone, older ones included.
    constexpr QFile::Permissions owner_folder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    constexpr QFile::Permissions owner_file = QFile::ReadOwner | QFile::WriteOwner;
    // mkdir() creates one level only, so the library's own folder must exist. An empty result
    // means no backup was made.
    if (!db.is_open() || (!QFileInfo(dir).isDir() && !QDir().mkdir(dir, owner_folder))) {
        return QString();
    }
    QFile::setPermissions(dir, owner_folder);
    QDir folder(dir);
    // A run that was cut short, or whose backup_to() threw, leaves its .part file behind; the next
    // run clears it here.
    for (const QString& stale : folder.entryList({QStringLiteral("*") + kPartSuffix}, QDir::Files)) {
        folder.remove(stale);
    }
    const QString name = backup_prefix(db.path()) +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                         QStringLiteral(".sqlite3");
    const QString target = folder.filePath(name);
    const QString part = target + kPartSuffix;
    QFile::remove(part);
    {
        // Made here first so the copy is never readable by others, even while written.
        QFile made(part);
        // NewOnly fails on an existing file, which is why the name was removed just before. The
        // block closes this handle before backup_to() writes to the same path.
        if (!made.open(QIODevice::WriteOnly | QIODevice::NewOnly, owner_file)) {
            qCWarning(lc_library) << "library not backed up:" << made.errorString();
            return QString();
        }
    }
    try {
        db.backup_to(part);
    } catch (const DatabaseError& e) {
        qCWarning(lc_library) << "library not backed up:" << e.message();
        return QString();
    }
    if (!healthy_file(part)) {
        qCWarning(lc_library) << "library copy damaged, not kept:" << part;
        QFile::remove(part);
        return QString();
    }
    // QFile::rename() refuses an existing target, so a copy made within the same second has to go
    // first.
    QFile::remove(target);
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        return QString();
    }
    const QStringList kept = library_backups(dir);
    for (qsizetype i = 0; i < kept.size(); ++i) {
        // The list is newest first and already includes the copy just made, so the indexes from
        // the limit on are the oldest ones.
        if (i >= LIBRARY_BACKUPS_KEPT) {
            QFile::remove(kept.at(i));
        } else if (!QFileInfo(kept.at(i)).isSymLink()) {
            QFile::setPermissions(kept.at(i), owner_file);
        }
    }
    qCInfo(lc_library) << "library backed up to" << target;
    return target;
}

// The library itself is not renamed until the rebuilt file has passed its check, so a failure
// before that leaves it in place. Close other connections to it first: on Linux an open one would
// follow the moved file and keep writing to the damaged library.
LibraryRestore restore_library_from_backup(const QString& library_path)
{
    LibraryRestore outcome;
    for (const QString& copy : library_backups(library_backup_dir(library_path))) {
        if (healthy_file(copy)) {
            outcome.backup = copy;
            break;
        }
    }
    if (outcome.backup.isEmpty()) {
        outcome.error = QStringLiteral("no good copy in ") + library_backup_dir(library_path);
        return outcome;
    }
    const QString rebuilt = library_path + QStringLiteral(".restoring");
    // QFile::copy() does not overwrite, so a file left by an interrupted restore would block this
    // one.
    QFile::remove(rebuilt);
    if (!QFile::copy(outcome.backup, rebuilt)) {
        outcome.error = QStringLiteral("the copy could not be made beside the library");
        return outcome;
    }
    try {
        Database target;
        target.open(rebuilt);
        Database damaged;
        bool readable = true;
        try {
            damaged.open(library_path, true);
        } catch (const DatabaseError& e) {
            qCWarning(lc_library) << "damaged library not readable at all:" << e.message();
            readable = false;
        }
        // Rows and settings go in as one unit, and an exception on the way makes the outer catch
        // delete the rebuilt file. Declared after target, the transaction is destroyed while that
        // connection still exists.
        Transaction transaction(target);
        if (readable) {
            QStringList columns;
            try {
                columns = shared_columns(damaged, target, QStringLiteral("videos"));
            } catch (const DatabaseError&) {
            }
            QStringList user;
            for (const QString& column : kUserColumns) {
                if (columns.contains(column)) {
                    user << column;
                }
            }
            for (const VideoRow& row : readable_rows(damaged)) {
                const QString path = row.path();
                if (!believable_path(path) || !believable_time(row.value(QStringLiteral("updated_at")))) {
                    continue;
                }
                const QVariant stored = target.query_value(
                    QStringLiteral("SELECT updated_at FROM videos WHERE path = ?"), {path});
                // Asked separately because stored alone cannot tell a missing row from one whose
                // updated_at is null.
                const bool known =
                    target.query_value(QStringLiteral("SELECT COUNT(*) FROM videos WHERE path = ?"), {path})
                        .toInt() > 0;
                if (known) {
                    // Text in the form yyyy-MM-dd HH:mm:ss sorts as time does, so 09:30:00 beats
                    // 09:05:00 on the same day. On a tie the copy's row stays; a null time in the
                    // copy reads as an empty string and loses.
                    if (row.value(QStringLiteral("updated_at")).toString() <= stored.toString()) {
                        continue;
                    }
                    QStringList sets;
                    QVariantList values;
                    // Only the user's values are taken over; the other columns keep what the copy
                    // holds. With favorite and watched shared, the statement becomes "SET favorite
                    // = ?, watched = ? WHERE path = ?", so the path has to be the last value.
                    for (const QString& column : user) {
                        sets << column + QStringLiteral(" = ?");
                        values << row.value(column);
                    }
                    values << path;
                    target.execute(QStringLiteral("UPDATE videos SET %1 WHERE path = ?")
                                       .arg(sets.join(QStringLiteral(", "))),
                                   values);
                    ++outcome.rows_updated;
                } else {
                    QStringList names;
                    QStringList marks;
                    QVariantList values;
                    for (const QString& column : columns) {
                        // The old id may already belong to another video in the copy, and OR
                        // IGNORE would then drop this row without an error.
                        if (column == QLatin1String("id")) {
                            continue; // the rebuilt file gives it its own
                        }
                        names << column;
                        marks << QStringLiteral("?");
                        values << row.value(column);
                    }
                    target.execute(QStringLiteral("INSERT OR IGNORE INTO videos (%1) VALUES (%2)")
                                       .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                                   values);
                    ++outcome.rows_added;
                }
            }
            // The settings (the protected space's record): the damaged file's are the newer.
            try {
                Statement settings(damaged, QStringLiteral("SELECT key, value FROM app_settings"));
                // Read to the end before the first write, so a fault halfway through reading
                // leaves the copy's settings whole. The catch below keeps such a fault from
                // undoing the merged rows.
                QList<std::pair<QVariant, QVariant>> read;
                while (settings.step()) {
                    read.append({settings.value(0), settings.value(1)});
                }
                for (const auto& [key, value] : read) {
                    target.execute(
                        QStringLiteral("INSERT OR REPLACE INTO app_settings (key, value) VALUES (?, ?)"),
                        {key, value});
                }
            } catch (const DatabaseError& e) {
                qCWarning(lc_library) << "settings of the damaged library not read:" << e.message();
            }
        }
        transaction.commit();
        // Both files are closed before they are checked and renamed. In WAL mode, closing the last
        // connection also folds the journal into the main file, and only that one file is moved
        // into place later.
        damaged.close();
        target.close();
    } catch (const DatabaseError& e) {
        QFile::remove(rebuilt);
        outcome.error = e.message();
        return outcome;
    }
    // Checked a second time because the merge has written to the file since the copy was found
    // good.
    if (!healthy_file(rebuilt)) {
        QFile::remove(rebuilt);
        outcome.error = QStringLiteral("the rebuilt library fails its check");
        return outcome;
    }
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    outcome.kept_aside = library_path + QStringLiteral(".damaged-") + stamp;
    if (!QFile::rename(library_path, outcome.kept_aside)) {
        QFile::remove(rebuilt);
        outcome.error = QStringLiteral("the damaged library could not be moved aside");
        outcome.kept_aside.clear();
        return outcome;
    }
    // Its journal goes with it: beside the rebuilt file it would be read as that one's.
    move_aside(library_path + QStringLiteral("-wal"), outcome.kept_aside + QStringLiteral("-wal"));
    // The -shm file is only an index to the journal, which SQLite builds anew when needed, so it
    // is deleted instead of kept.
    QFile::remove(library_path + QStringLiteral("-shm"));
    if (!QFile::rename(rebuilt, library_path)) {
        QFile::rename(outcome.kept_aside, library_path);
        outcome.error = QStringLiteral("the rebuilt library could not take its place");
        return outcome;
    }
    outcome.ok = true;
    qCWarning(lc_library) << "library restored from" << outcome.backup << "; damaged file kept at"
                          << outcome.kept_aside;
    return outcome;
}

} // namespace orvela
