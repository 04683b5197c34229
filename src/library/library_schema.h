// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace orvela {

class Database;

// The library file's version, kept in PRAGMA user_version: 0 for files made before it was
// kept, 1 once the indexes of the browser's orderings exist, 2 once every row has its keys
// in video_keys (kept by triggers), 3 once video_files holds what a scan learns of each file
// beyond the name (its content key, what its .nfo says, whether it is an extra), 4 once the
// letter index folds accents, 5 once episode_marks and series_preferences keep the opening
// titles and end credits found in each episode and the choice to skip them, 6 once
// video_files knows whose extra a file is and which part of a film, and which videos the
// lists leave out, 7 once video_files keeps each file's own length and the row of a film in
// parts the length of the whole, 8 once video_page_search indexes the rows' texts in the
// default page order, 9 once each of its texts ends with two separators.
inline constexpr int LIBRARY_SCHEMA_VERSION = 9;

// Column names of videos, in table order.
const QStringList& video_columns();

// Creates the tables in a new file, adds the columns that files of earlier versions lack,
// the indexes and the keys of every row, and records the version. Runs in one transaction: a failure leaves
// the file as it was.
void setup_database(Database& db);

// The stored value, or default_value when the key was never stored. A stored null
// reads as a null QString.
QString get_setting(Database& db, const QString& key, const QString& default_value = QString());
void set_setting(Database& db, const QString& key, const QString& value);

} // namespace orvela
