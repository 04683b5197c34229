// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/video_display_title.h"

#include "library/video_row.h"

namespace orvela {

QString video_display_title(const QString& title, const QString& path)
{
    if (!title.isEmpty()) {
        return title;
    }
    qsizetype start = path.lastIndexOf(QLatin1Char('/')) + 1;
#ifdef Q_OS_WIN
    start = qMax(start, path.lastIndexOf(QLatin1Char('\\')) + 1);
#endif
    const QString name = path.mid(start);
    // A name that only starts with a dot (".mkv") keeps it: it has no extension to drop.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

QString video_display_title(const VideoRow& row)
{
    return video_display_title(row.title(), row.path());
}

} // namespace orvela
