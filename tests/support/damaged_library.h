// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFile>
#include <QRandomGenerator>
#include <QString>

#include "library/database.h"
#include "support/test_files.h"

namespace orvela::test {

// The library file at path with `bytes` bytes flipped past its first page (a header that
// cannot be read is refused at start-up already), at places seed picks; written to target.
inline bool write_damaged_copy(const QString& path, const QString& target, int bytes, quint32 seed)
{
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) {
        return false;
    }
    QByteArray content = source.readAll();
    source.close();
    if (content.size() <= 4096) {
        return false;
    }
    QRandomGenerator random(seed);
    for (int i = 0; i < bytes; ++i) {
        const qsizetype at = 4096 + qsizetype(random.bounded(quint32(content.size() - 4096)));
        content[at] = char(content.at(at) ^ char(1 + random.bounded(255)));
    }
    write_file(target, content);
    return true;
}

// The same with the flipped bytes inside the given pages only (numbered from 1, as SQLite
// does), past each page's first 12 bytes, so that the damage stays where it was put.
inline bool write_damaged_pages(const QString& path, const QString& target, const QList<int>& pages,
                                int bytes, quint32 seed)
{
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly) || pages.isEmpty()) {
        return false;
    }
    QByteArray content = source.readAll();
    source.close();
    constexpr qsizetype kPage = 4096;
    QRandomGenerator random(seed);
    for (int i = 0; i < bytes; ++i) {
        const int page = pages.at(int(random.bounded(quint32(pages.size()))));
        const qsizetype at = (page - 1) * kPage + 12 + qsizetype(random.bounded(quint32(kPage - 12)));
        if (at >= content.size()) {
            return false;
        }
        content[at] = char(content.at(at) ^ char(1 + random.bounded(255)));
    }
    write_file(target, content);
    return true;
}

// The root pages of the library's indexes: damage there leaves every row of the table as it
// was.
inline QList<int> index_root_pages(const QString& path)
{
    QList<int> pages;
    Database db;
    db.open(path, true);
    Statement roots(
        db, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE type = 'index' AND rootpage > 1"));
    while (roots.step()) {
        pages << roots.value(0).toInt();
    }
    return pages;
}

// What SQLite's full check says of the file: damaged when it finds anything, or cannot run.
inline bool integrity_check_fails(const QString& path)
{
    try {
        Database db;
        db.open(path, true);
        return db.query_value(QStringLiteral("PRAGMA integrity_check(1)")).toString() != QLatin1String("ok");
    } catch (const DatabaseError&) {
        return true;
    }
}

inline QByteArray file_bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace orvela::test
