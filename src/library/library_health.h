// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace orvela {

class Database;

// What a check of the library file found.
struct LibraryHealth {
    bool damaged = false;
    // SQLite's own lines about the damage, in English, for the log (a few at most).
    QStringList problems;
};

// Checks the library's pages, rows and indexes with SQLite's integrity check, on db (a
// read-only connection of a worker: it reads the whole file). A file SQLite cannot
// even read is damaged too; a check stopped by Database::interrupt() is not. Never throws.
LibraryHealth check_library_health(Database& db);

// What the user is told, once, about a damaged library at path.
QString damaged_library_message(const QString& path);
// The question that follows it when a good copy made at `made` exists.
QString restore_offer_message(const QDateTime& made);

} // namespace orvela
