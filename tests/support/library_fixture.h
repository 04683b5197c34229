// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include "app/app_paths.h"
#include "library/database.h"
#include "library/library_schema.h"
#include "library/video_row.h"
#include "support/test_environment.h"

namespace orvela::test {

// A fresh library file in its own application folder, filled row by row with explicit values.
class LibraryFixture {
public:
    explicit LibraryFixture(const QString& name)
    {
        make_app_dir(name);
        m_db = std::make_unique<Database>();
        m_db->open(DB_FILE());
        setup_database(*m_db);
        // Test libraries are thrown away: no need to wait for the disk after every insert.
        m_db->exec(QStringLiteral("PRAGMA synchronous=OFF"));
    }

    Database& db() { return *m_db; }

    // Inserts one video. Columns not given keep the table defaults; a missing path gets a
    // unique one built from the title. A QVariant() value stores NULL.
    qint64 add(QVariantMap values)
    {
        if (!values.contains(QStringLiteral("path"))) {
            const QString stem = values.value(QStringLiteral("title")).toString();
            values.insert(QStringLiteral("path"), QStringLiteral("/library/%1/%2.mkv")
                                                      .arg(++m_counter)
                                                      .arg(stem.isEmpty() ? QStringLiteral("video") : stem));
        }
        QStringList names;
        QStringList marks;
        QVariantList params;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            names << it.key();
            marks << QStringLiteral("?");
            params << it.value();
        }
        m_db->execute(QStringLiteral("INSERT INTO videos (%1) VALUES (%2)")
                          .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                      params);
        return m_db->last_insert_id();
    }

    // One column of a stored video.
    QVariant column(qint64 id, const QString& name)
    {
        return m_db->query_value(QStringLiteral("SELECT %1 FROM videos WHERE id=?").arg(name), {id});
    }

private:
    std::unique_ptr<Database> m_db;
    int m_counter = 0;
};

inline QList<qint64> ids_of(const QList<VideoRow>& rows)
{
    QList<qint64> ids;
    for (const VideoRow& row : rows) {
        ids << row.id();
    }
    return ids;
}

inline QStringList titles_of(const QList<VideoRow>& rows)
{
    QStringList titles;
    for (const VideoRow& row : rows) {
        titles << row.title();
    }
    return titles;
}

} // namespace orvela::test
