// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/extras_and_parts.h"

#include "app/app_paths.h"
#include "library/database.h"
#include "library/video_row.h"
#include "media/video_duration.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace orvela {

namespace {

// The kind named after a dash at the end of the name ("-trailer", "-trailer2"), by the words
// the common library programs use.
const QHash<QString, QString>& suffix_kinds()
{
    // Keys are in lower case and made of letters alone, as suffix_re() captures no spaces or
    // digits: callers fold the word before the lookup. The values are the kinds that
    // extra_kind_label() translates, so a new kind needs an entry there too.
    static const QHash<QString, QString> kinds{
        {QStringLiteral("trailer"), QStringLiteral("trailer")},
        {QStringLiteral("teaser"), QStringLiteral("trailer")},
        {QStringLiteral("sample"), QStringLiteral("sample")},
        {QStringLiteral("featurette"), QStringLiteral("featurette")},
        {QStringLiteral("deleted"), QStringLiteral("deleted")},
        {QStringLiteral("deletedscene"), QStringLiteral("deleted")},
        {QStringLiteral("behindthescenes"), QStringLiteral("behindthescenes")},
        {QStringLiteral("bts"), QStringLiteral("behindthescenes")},
        {QStringLiteral("makingof"), QStringLiteral("behindthescenes")},
        {QStringLiteral("interview"), QStringLiteral("interview")},
        {QStringLiteral("scene"), QStringLiteral("scene")},
        {QStringLiteral("short"), QStringLiteral("short")},
        {QStringLiteral("clip"), QStringLiteral("clip")},
        {QStringLiteral("extra"), QStringLiteral("extra")},
        {QStringLiteral("other"), QStringLiteral("extra")},
    };
    return kinds;
}

// Folders that hold a film's extras, by their name folded to lower case.
const QHash<QString, QString>& folder_kinds()
{
    // Whole folder names are looked up, so unlike the suffix words these may hold spaces, dashes
    // and accents.
    static const QHash<QString, QString> kinds{
        {QStringLiteral("extras"), QStringLiteral("extra")},
        {QStringLiteral("extra"), QStringLiteral("extra")},
        {QStringLiteral("bonus"), QStringLiteral("extra")},
        {QStringLiteral("bonuses"), QStringLiteral("extra")},
        {QStringLiteral("suppléments"), QStringLiteral("extra")},
        {QStringLiteral("supplements"), QStringLiteral("extra")},
        {QStringLiteral("trailers"), QStringLiteral("trailer")},
        {QStringLiteral("bandes-annonces"), QStringLiteral("trailer")},
        {QStringLiteral("bandes annonces"), QStringLiteral("trailer")},
        {QStringLiteral("samples"), QStringLiteral("sample")},
        {QStringLiteral("sample"), QStringLiteral("sample")},
        {QStringLiteral("featurettes"), QStringLiteral("featurette")},
        {QStringLiteral("deleted scenes"), QStringLiteral("deleted")},
        {QStringLiteral("scènes coupées"), QStringLiteral("deleted")},
        {QStringLiteral("scenes coupees"), QStringLiteral("deleted")},
        {QStringLiteral("behind the scenes"), QStringLiteral("behindthescenes")},
        {QStringLiteral("making of"), QStringLiteral("behindthescenes")},
        {QStringLiteral("making-of"), QStringLiteral("behindthescenes")},
        {QStringLiteral("coulisses"), QStringLiteral("behindthescenes")},
        {QStringLiteral("interviews"), QStringLiteral("interview")},
        {QStringLiteral("entretiens"), QStringLiteral("interview")},
        {QStringLiteral("scenes"), QStringLiteral("scene")},
    };
    return kinds;
}

// The first group is greedy, so the last dash counts: "Blade-Runner-trailer" gives "Blade-Runner"
// and "trailer". A match proves little by itself, since "Spider-Man" matches with "Man"; the
// caller must look the word up in suffix_kinds().
const QRegularExpression& suffix_re()
{
    // "Heat (1995)-trailer", "Heat (1995) - Trailer 2", "heat.1995-sample"
    static const QRegularExpression re(QStringLiteral("^(.*\\S)\\s*-\\s*([a-z]+)\\s*\\d*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// A separator must touch the word, so "resample" and "sampler" do not match.
const QRegularExpression& sample_re()
{
    // Release samples: "heat.1995.1080p.sample", "sample-heat.1995"
    static const QRegularExpression re(QStringLiteral("(^sample[-._])|([-._]sample$)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// The closing separator is looked at but not consumed, so it can open the next marker in "Part 1
// CD2". It also keeps "part100" from being read as part 10.
const QRegularExpression& part_re()
{
    // The marker stands at the start or after a separator and is followed by a separator or the
    // end: "Heat CD1", "Heat (1995) - part2", "heat.pt.b.x264", "Napoléon Partie 3".
    static const QRegularExpression re(
        QStringLiteral(
            "(^|[ ._-]+)(cd|dvd|part|partie|pt|disc|disk|disque)[ ._-]*(\\d{1,2}|[a-d])(?=$|[ ._-])"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Owners and groups are compared as text and split at "/", so Windows separators are converted
// here.
QString folder_of(const QFileInfo& info)
{
    return QDir::fromNativeSeparators(info.path());
}

} // namespace

// Just the last suffix is dropped: "/films/heat.1995.mkv" gives "/films/heat.1995".
QString extra_owner_of_video(const QString& path)
{
    const QFileInfo info(path);
    return folder_of(info) + QLatin1Char('/') + info.completeBaseName();
}

// The closing slash is what marks an owner as a whole folder rather than one film's name.
QString extra_owner_of_folder(const QString& path)
{
    return folder_of(QFileInfo(path)) + QLatin1Char('/');
}

// Tries the folder first, then the bare name, the dash suffix and the release sample; the first
// that fits decides. The owner it returns has one of two forms: "<folder>/" for anything in that
// folder, or "<folder>/<stem>" for films whose name begins so.
std::optional<ExtraFile> extra_file_of(const QString& path)
{
    const QFileInfo info(path);
    const QString stem = info.completeBaseName();
    const QString folder = folder_of(info);

    // By its folder: the outermost of the extras folders the file sits in.
    QStringList parts = folder.split(QLatin1Char('/'));
    qsizetype outer = -1;
    // Climbs from the innermost folder while the names are extras folders. For
    // "/films/Heat/Extras/Trailers/a.mp4" it passes "Trailers" and "Extras" and stops at "Heat",
    // so the owner is "/films/Heat/". Index 0 is left out so that a parent remains to own the
    // file.
    for (qsizetype i = parts.size() - 1; i > 0 && folder_kinds().contains(parts.at(i).toLower()); --i) {
        outer = i;
    }
    if (outer > 0) {
        // The innermost folder names the kind, being the most precise: "trailer" in
        // "Extras/Trailers", not "extra".
        const QString kind = folder_kinds().value(parts.at(parts.size() - 1).toLower());
        return ExtraFile{kind, parts.mid(0, outer).join(QLatin1Char('/')) + QLatin1Char('/')};
    }
    // Named by its kind alone: "trailer.mp4" is the trailer of the folder's film.
    const QString lower = stem.toLower();
    // suffix_re() needs text before a dash and cannot match these. The other kind words are not
    // accepted alone: "interview.mp4" stays an ordinary video.
    if (lower == QLatin1String("trailer") || lower == QLatin1String("teaser") ||
        lower == QLatin1String("sample")) {
        return ExtraFile{suffix_kinds().value(lower), folder + QLatin1Char('/')};
    }
    const QRegularExpressionMatch suffix = suffix_re().match(stem);
    // "Heat-trailer2" becomes a trailer owned by "<folder>/Heat"; the number is dropped. A word
    // that is not a kind, as in "Spider-Man", falls through to the sample test.
    if (suffix.hasMatch() && suffix_kinds().contains(suffix.captured(2).toLower())) {
        return ExtraFile{suffix_kinds().value(suffix.captured(2).toLower()),
                         folder + QLatin1Char('/') + suffix.captured(1)};
    }
    const QRegularExpressionMatch sample = sample_re().match(stem);
    if (sample.hasMatch()) {
        // Cutting the marker out leaves the film's name: "heat.1995.1080p.sample" gives
        // "heat.1995.1080p", and "sample-heat.1995" gives "heat.1995".
        QString owner = stem;
        owner.remove(sample.capturedStart(), sample.capturedLength());
        return ExtraFile{QStringLiteral("sample"), folder + QLatin1Char('/') + owner};
    }
    return std::nullopt;
}

// Looks on the disk, not in the library, for a video beside the extra that could be its film. With
// an owner that ends in a slash the stem is empty, so any video of the folder that is not an extra
// will do.
bool extra_has_its_film(const ExtraFile& extra)
{
    const qsizetype slash = extra.owner.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) {
        return false;
    }
    const QString folder = extra.owner.left(slash);
    const QString stem = extra.owner.mid(slash + 1);
    // An owner such as "/Heat" leaves an empty folder text, which QDir would take for the current
    // directory.
    const QDir dir(folder.isEmpty() ? QStringLiteral("/") : folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (!is_video_file_name(name) || !name.startsWith(stem, Qt::CaseInsensitive)) {
            continue;
        }
        // Without this test an extra would vouch for itself: "Heat-trailer.mp4" also begins with
        // "Heat".
        if (!extra_file_of(dir.filePath(name))) {
            return true;
        }
    }
    return false;
}

// The group is what ties parts together: folder, text before the marker, kind of marker, text
// after it and suffix, all but the folder in lower case. "Heat CD1.avi" and "heat cd2.AVI" in one
// folder therefore share a group, while an ".mkv" second disc would not join them. The control
// character between the fields keeps their boundaries distinct.
std::optional<FilePart> file_part_of(const QString& path)
{
    const QFileInfo info(path);
    const QString stem = info.completeBaseName();
    QRegularExpressionMatchIterator it = part_re().globalMatch(stem);
    QRegularExpressionMatch last;
    while (it.hasNext()) {
        // The last marker wins: "Kill Bill Part 1 CD2" is part 2 of "Kill Bill Part 1".
        last = it.next();
    }
    if (!last.hasMatch()) {
        return std::nullopt;
    }
    const QString mark = last.captured(3).toLower();
    bool digits = false;
    int number = mark.toInt(&digits);
    // Letters count from a = 1, so "pt.b" is part 2. The pattern lets through just a to d.
    if (!digits) {
        number = mark.at(0).unicode() - u'a' + 1;
    }
    // "CD0" is not taken as a part: numbers start at 1.
    if (number <= 0) {
        return std::nullopt;
    }
    FilePart part;
    part.number = number;
    // The text on both sides of the marker is joined: "heat.pt.b.x264" gives "heat.x264".
    part.plain_stem = (stem.left(last.capturedStart()) + stem.mid(last.capturedEnd())).trimmed();
    // The kind of marker is part of the group: "CD1" and "Part 2" are not one film.
    part.group = folder_of(info) + QLatin1Char('/') + stem.left(last.capturedStart()).trimmed().toLower() +
                 QLatin1Char('\x1f') + last.captured(2).toLower() + QLatin1Char('\x1f') +
                 stem.mid(last.capturedEnd()).toLower() + QLatin1Char('\x1f') + info.suffix().toLower();
    return part;
}

namespace {

// An owner "<folder>/" takes every video of the folder; "<folder>/<stem>" the videos whose
// "<folder>/<stem>" begins with it ("Heat (1995)" for "Heat (1995) - part1").
const char* const kSelectExtras =
    "SELECT v.*, f.extra_kind AS extra_kind FROM video_files f JOIN videos v ON v.id = f.id "
    "WHERE f.extra_owner IS NOT NULL AND f.extra_owner >= ?1 AND f.extra_owner < ?1 || char(1114111) "
    "AND (f.extra_owner = ?1 OR substr(?2, 1, length(f.extra_owner)) = f.extra_owner) "
    "AND (COALESCE(v.protected, 0) = 0 OR ?3 = 1) AND v.id <> ?4 "
    "ORDER BY f.extra_kind, v.path";

// A video without a part group gets no rows, because a comparison with null does not hold in SQL.
const char* const kSelectOtherParts =
    "SELECT v.*, f.part_number AS part_number FROM video_files f JOIN videos v ON v.id = f.id "
    "WHERE f.part_group = (SELECT part_group FROM video_files WHERE id = ?1) AND v.id <> ?1 "
    "AND (COALESCE(v.protected, 0) = 0 OR ?2 = 1) ORDER BY f.part_number, v.id";

// Unlike kSelectOtherParts this includes the video itself. The order by number and then id is what
// fetch_film_parts() relies on to drop duplicates.
const char* const kSelectFilmParts =
    "SELECT v.id AS id, v.path AS path, COALESCE(f.file_duration, 0) AS file_duration, f.part_number AS "
    "part_number FROM video_files f JOIN videos v ON v.id = f.id WHERE f.part_group = (SELECT part_group "
    "FROM video_files WHERE id = ?) ORDER BY f.part_number, v.id";

// Only the rows whose value changes are written: a rescan of an unchanged film writes nothing.
const char* const kRefreshFilmDurations =
    "WITH films AS (SELECT f.id AS id, (SELECT SUM(COALESCE(g.file_duration, 0)) FROM video_files g WHERE "
    "g.part_group = f.part_group) AS whole FROM video_files f WHERE f.part_group IS NOT NULL AND f.hidden = "
    "0 AND f.extra_kind IS NULL) "
    "UPDATE videos SET duration = (SELECT whole FROM films WHERE films.id = videos.id) WHERE id IN (SELECT "
    "id FROM films WHERE whole > 0) AND duration IS NOT (SELECT whole FROM films WHERE films.id = videos.id)";

} // namespace

QList<FilmPart> fetch_film_parts(Database& db, qint64 video_id)
{
    QList<FilmPart> parts;
    for (const VideoRow& row : db.query_rows(QString::fromLatin1(kSelectFilmParts), {video_id})) {
        const int number = int(row.integer(QStringLiteral("part_number")));
        // Two files with the same number, such as two copies of CD1, are neighbours in the sorted
        // rows; the one with the lowest id is kept, so the film does not play that part twice.
        if (!parts.isEmpty() && parts.last().number == number) {
            continue;
        }
        parts.append({row.id(), row.path(), row.real(QStringLiteral("file_duration")), number});
    }
    return parts;
}

// The visible row of a group that is not an extra gets the sum of its files: parts of 3600 and
// 3000 seconds give 6600. A sum of 0 means no length is known, and the old duration stays. The
// query compares with IS NOT because a plain inequality would skip rows whose duration is null.
void refresh_film_durations(Database& db)
{
    db.exec(QString::fromLatin1(kRefreshFilmDurations));
}

QList<VideoRow> fetch_other_parts(Database& db, const VideoRow& video, bool protected_open)
{
    return db.query_rows(QString::fromLatin1(kSelectOtherParts), {video.id(), protected_open ? 1 : 0});
}

// The query first narrows the owners to those that begin with the video's folder, by a range that
// ends at the highest code point. It then keeps the owner equal to the folder, or one with which
// the video's own path begins; owners in subfolders pass the range but fail this test. The values
// must stay in this order, as the query refers to them by number.
QList<VideoRow> fetch_video_extras(Database& db, const VideoRow& video, bool protected_open)
{
    return db.query_rows(QString::fromLatin1(kSelectExtras),
                         {extra_owner_of_folder(video.path()), extra_owner_of_video(video.path()),
                          protected_open ? 1 : 0, video.id()});
}

// For the film "Heat (1995) - part1.mkv", the entry "Heat (1995)-trailer.mp4" shows its kind and
// length alone, while "Heat (1995) - Director interview.mp4" also shows "Director interview". An
// entry whose name does not begin with the film's keeps its whole name.
QString bonus_entry_label(const QString& kind_label, const QString& film_path, const QString& entry_path,
                          double duration_seconds)
{
    QString name = QFileInfo(entry_path).completeBaseName();
    // The film's name without its part marker: "Heat (1995)" for "Heat (1995) - part1".
    const std::optional<FilePart> film_part = file_part_of(film_path);
    const QString film = film_part ? film_part->plain_stem : QFileInfo(film_path).completeBaseName();
    // A film named "CD1" has an empty plain stem, with which any name begins; the entry's name is
    // then left whole.
    if (!film.isEmpty() && name.startsWith(film, Qt::CaseInsensitive)) {
        QString rest = name.mid(film.size());
        while (!rest.isEmpty() && QStringLiteral(" -._").contains(rest.front())) {
            rest.remove(0, 1);
        }
        // What is left may be the kind itself, or a part marker: the entry says them already.
        static const QRegularExpression said(
            QStringLiteral(
                "^((cd|dvd|part|partie|pt|disc|disk|disque)[ ._-]*(\\d{1,2}|[a-d])|[a-z]+\\s*\\d*)$"),
            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch match = said.match(rest);
        // Group 2 is filled for a part marker such as "CD2", which is dropped at once. Any other
        // single word must be a known kind once its spaces and digits are gone: "Trailer 2" is
        // dropped, "Epilogue" stays.
        const bool only_kind =
            match.hasMatch() &&
            (!match.captured(2).isEmpty() ||
             suffix_kinds().contains(rest.toLower().remove(QRegularExpression(QStringLiteral("[\\s\\d]")))));
        name = only_kind ? QString() : rest;
    }
    QStringList label{kind_label};
    if (!name.isEmpty()) {
        label << name;
    }
    // A length of 0 stands for unknown and is left out.
    if (duration_seconds > 0) {
        label << format_duration_seconds(duration_seconds);
    }
    return label.join(QStringLiteral(" · "));
}

// The kind "extra" has no entry and takes the fallback, as does any kind not listed here.
QString extra_kind_label(const QString& kind)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("trailer"), QStringLiteral("Bande-annonce")},
        {QStringLiteral("sample"), QStringLiteral("Extrait")},
        {QStringLiteral("featurette"), QStringLiteral("Featurette")},
        {QStringLiteral("deleted"), QStringLiteral("Scène coupée")},
        {QStringLiteral("behindthescenes"), QStringLiteral("Coulisses")},
        {QStringLiteral("interview"), QStringLiteral("Entretien")},
        {QStringLiteral("scene"), QStringLiteral("Scène")},
        {QStringLiteral("short"), QStringLiteral("Court métrage")},
        {QStringLiteral("clip"), QStringLiteral("Clip")},
    };
    return labels.value(kind, QStringLiteral("Bonus"));
}

} // namespace orvela
