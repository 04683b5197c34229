// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/library_health.h"

#include <QLocale>
#include <QVariant>

#include "app/logging.h"
#include "library/database.h"

#include <sqlite3.h>

namespace orvela {

namespace {

// Enough to show what is wrong in the log; a badly damaged file has thousands.
constexpr int kProblemsKept = 20;

} // namespace

LibraryHealth check_library_health(Database& db)
{
    LibraryHealth health;
    try {
        // The full check, not the quick one: a flipped byte inside an index leaves every page
        // well formed, and only comparing the indexes with their table shows it (a favourites
        // list that silently lacks rows). On a worker, its few seconds on a huge library
        // hold nothing.
        Statement check(db, QStringLiteral("PRAGMA integrity_check(%1)").arg(kProblemsKept));
        while (check.step()) {
            const QString line = check.value(0).toString();
            if (line != QLatin1String("ok")) {
                health.problems << line;
            }
        }
    } catch (const DatabaseError& error) {
        if (error.interrupted()) {
            return health;
        }
        const int primary = error.code() & 0xff;
        if (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN || primary == SQLITE_BUSY ||
            primary == SQLITE_LOCKED || primary == SQLITE_NOMEM || primary == SQLITE_PERM) {
            // A disk that cannot be read now, or a file another program holds, says nothing
            // about the file.
            qCWarning(lc_library) << "library not checked:" << error.message();
        } else {
            // Damaged pages, or a description of the tables that no longer reads ("unknown
            // function: COALEbCE()" once a byte of an index's text flipped).
            health.problems << error.message();
        }
    }
    health.damaged = !health.problems.isEmpty();
    return health;
}

QString damaged_library_message(const QString& path)
{
    return QStringLiteral(
               "La vidéothèque « %1 » est endommagée : une partie de ce qu'elle contient ne peut plus être "
               "lue correctement.\n\nElle reste ouverte en lecture seule : ce qui peut être lu s'affiche, et "
               "rien n'y est plus écrit, pour ne pas étendre le dommage. Vos changements de cette session ne "
               "seront pas conservés.")
        .arg(path);
}

QString restore_offer_message(const QDateTime& made)
{
    return QStringLiteral(
               "Restaurer la vidéothèque depuis sa copie de sauvegarde du %1 ? Ce qui peut encore être "
               "lu du fichier endommagé y est repris (la valeur la plus récente l'emporte), et le "
               "fichier endommagé est gardé à côté.")
        .arg(QLocale(QLocale::French).toString(made, QStringLiteral("d MMMM yyyy 'à' HH:mm")));
}

} // namespace orvela
