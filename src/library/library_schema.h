#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace orvela {

class Database;

// Column names of videos, in table order.
const QStringList& video_columns();

// Creates the two tables in a new file and adds the columns that files of earlier
// versions lack. Runs in one transaction: a failure leaves the file as it was.
void setup_database(Database& db);

// The stored value, or default_value when the key was never stored. A stored null
// reads as a null QString.
QString get_setting(Database& db, const QString& key, const QString& default_value = QString());
void set_setting(Database& db, const QString& key, const QString& value);

} // namespace orvela
