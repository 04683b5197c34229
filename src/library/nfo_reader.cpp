// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/nfo_reader.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace orvela {

namespace {

// Past this a genre list is noise, not a list.
constexpr int kMostGenres = 12;
// Longer texts are cut: a title or a plot never needs more.
constexpr qsizetype kLongestTitle = 300;
constexpr qsizetype kLongestPlot = 8000;

// White space is collapsed before the cut, line breaks included, so the limit counts only
// characters that are kept: "  The\n  End " becomes "The End".
QString tidy(const QString& text, qsizetype longest)
{
    return text.simplified().left(longest);
}

// Takes whole numbers from 0 to 100000: " 03 " gives 3 and "0" gives 0, while "", "3a" and "-1"
// give nullopt, which keeps "not given" apart from zero.
std::optional<int> small_number(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < 0 || value > 100000) {
        return std::nullopt;
    }
    return value;
}

// The text must begin with a year from 1800 to 2199 that no further digit follows: "2008-01-20"
// gives "2008", "20080120" gives the empty text.
QString year_of(const QString& text)
{
    static const QRegularExpression year(QStringLiteral("^\\s*((?:18|19|20|21)\\d\\d)(?:\\D|$)"));
    const QRegularExpressionMatch match = year.match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}

// Starts from fresh details, so fields read before the refusal do not leak out beside the error.
NfoDetails refused(const QString& why)
{
    NfoDetails details;
    details.error = why;
    return details;
}

} // namespace

NfoDetails read_nfo(const QByteArray& bytes)
{
    if (bytes.size() > NFO_LARGEST_BYTES) {
        return refused(QStringLiteral("too large (%1 bytes)").arg(bytes.size()));
    }
    QXmlStreamReader xml(bytes);
    NfoDetails details;
    // Kept apart from details.year because <premiered> may come before or after <year>; the two
    // are settled once the root has closed.
    QString dated_year;
    int depth = 0;
    QString field; // the child of the root being read
    QString text;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::DTD) {
            return refused(QStringLiteral("document type declaration"));
        }
        // depth counts the open elements: 1 is the root, which sets the kind, and 2 is a field.
        // Deeper elements, such as a <name> inside <actor>, only move the count, so they cannot
        // pass for the video's own fields.
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 1) {
                const QStringView root = xml.name();
                if (root == QLatin1String("movie")) {
                    details.kind = NfoDetails::Kind::Movie;
                } else if (root == QLatin1String("tvshow")) {
                    details.kind = NfoDetails::Kind::Show;
                } else if (root == QLatin1String("episodedetails")) {
                    details.kind = NfoDetails::Kind::Episode;
                } else {
                    return refused(QStringLiteral("root element <%1>").arg(root.left(40)));
                }
            } else if (depth == 2) {
                // Field names match in any case, unlike the root's name, which must be in lower
                // case.
                field = xml.name().toString().toLower();
                text.clear();
            }
        } else if (token == QXmlStreamReader::Characters && depth == 2) {
            // The parser may hand over one text in several pieces, hence the appending. The length
            // is tested before each piece, so the last one can run past the limit; the cuts below
            // settle the final size.
            if (text.size() < kLongestPlot) {
                text += xml.text();
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // depth still counts the element being closed, so 2 means that a field has ended and
            // its text is complete. A repeated field replaces the earlier value, except for
            // genres, which add up.
            if (depth == 2) {
                if (field == QLatin1String("title")) {
                    details.title = tidy(text, kLongestTitle);
                } else if (field == QLatin1String("showtitle")) {
                    details.show_title = tidy(text, kLongestTitle);
                } else if (field == QLatin1String("originaltitle")) {
                    details.original_title = tidy(text, kLongestTitle);
                } else if (field == QLatin1String("year")) {
                    details.year = year_of(text);
                } else if (field == QLatin1String("premiered") || field == QLatin1String("aired")) {
                    dated_year = year_of(text);
                } else if (field == QLatin1String("plot")) {
                    // Only trimmed, not passed through tidy, so that the line breaks between
                    // paragraphs survive.
                    details.plot = text.trimmed().left(kLongestPlot);
                } else if (field == QLatin1String("genre")) {
                    // One genre per element, or several in one text ("Action / Crime").
                    for (const QString& genre : text.split(
                             QRegularExpression(QStringLiteral("\\s*[/|,;]\\s*")), Qt::SkipEmptyParts)) {
                        // "Action / Crime, action" splits into three names and keeps two, "Action"
                        // and "Crime", since the comparison ignores case.
                        const QString name = tidy(genre, 60);
                        if (!name.isEmpty() && !details.genres.contains(name, Qt::CaseInsensitive) &&
                            details.genres.size() < kMostGenres) {
                            details.genres << name;
                        }
                    }
                } else if (field == QLatin1String("season")) {
                    details.season = small_number(text);
                } else if (field == QLatin1String("episode")) {
                    details.episode = small_number(text);
                }
                field.clear();
            }
            --depth;
            if (depth == 0) {
                break; // what follows the root (a web address, often) is no part of it
            }
        }
    }
    // A file cut short ends here as well: its missing end tags are an error, and the fields
    // already read are dropped with it. Text after the root raises none, because the loop stopped
    // before reading it.
    if (xml.hasError()) {
        return refused(QStringLiteral("not XML: %1 (line %2)").arg(xml.errorString()).arg(xml.lineNumber()));
    }
    if (details.kind == NfoDetails::Kind::None) {
        return refused(QStringLiteral("no root element"));
    }
    // An unreadable <year> was stored as the empty text, so the date fills in for it just as for a
    // missing one.
    if (details.year.isEmpty()) {
        details.year = dated_year;
    }
    return details;
}

QString find_nfo_file(const QString& video_path, bool episode)
{
    const QFileInfo video(video_path);
    const QDir folder = video.dir();
    // completeBaseName drops only the last suffix: "Show.S01E02.mkv" looks for "Show.S01E02.nfo".
    QStringList candidates{folder.filePath(video.completeBaseName() + QStringLiteral(".nfo"))};
    if (episode) {
        candidates << folder.filePath(QStringLiteral("tvshow.nfo"));
        // A copy, because cdUp changes the object it is called on. At the root of a drive it fails
        // and the candidate one folder up is left out.
        QDir up = folder;
        if (up.cdUp()) {
            candidates << up.filePath(QStringLiteral("tvshow.nfo"));
        }
    } else {
        candidates << folder.filePath(QStringLiteral("movie.nfo"));
    }
    for (const QString& candidate : candidates) {
        // A folder that happens to bear one of these names is passed over.
        if (QFileInfo(candidate).isFile()) {
            return candidate;
        }
    }
    return {};
}

} // namespace orvela
