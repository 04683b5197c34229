// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/episode_marks_store.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QHash>
#include <QMap>

#include <algorithm>
#include <optional>

#include "library/content_key.h"
#include "library/database.h"
#include "library/video_row.h"

namespace orvela {

namespace {

// The outer join keeps videos that have no video_files row; their content key comes back null and
// is worked out from the file. The order puts the episodes of a season in sequence, which
// fetch_seasons_to_mark() keeps in each files list.
const char* const kSelectEpisodes =
    "SELECT v.id AS id, v.path AS path, v.season AS season, v.episode AS episode, "
    "COALESCE(v.duration, 0) AS duration, f.content_key AS content_key FROM videos v "
    "LEFT JOIN video_files f ON f.id = v.id WHERE v.media_type = ? "
    "ORDER BY v.season, v.episode, v.path";
const char* const kSelectSignatures = "SELECT content_key, season_signature FROM episode_marks";
const char* const kStoreMarks =
    "INSERT OR REPLACE INTO episode_marks (content_key, season_signature, intro_start, intro_end, "
    "intro_confidence, credits_start, credits_end, credits_confidence) VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
// An upsert rather than INSERT OR REPLACE: replacing would drop the row's other columns, such as
// its part group and extra owner.
const char* const kStoreContentKey = "INSERT INTO video_files (id, content_key) VALUES (?, ?) "
                                     "ON CONFLICT(id) DO UPDATE SET content_key = excluded.content_key";
// Marks hang on the content key and not on the video's id, so two library entries with the same
// key read the same marks.
const char* const kSelectMarks =
    "SELECT m.intro_start AS intro_start, m.intro_end AS intro_end, m.intro_confidence AS intro_confidence, "
    "m.credits_start AS credits_start, m.credits_end AS credits_end, m.credits_confidence AS "
    "credits_confidence FROM video_files f JOIN episode_marks m ON m.content_key = f.content_key "
    "WHERE f.id = ?";

// A missing part still gives three nulls, because kStoreMarks needs eight values: two keys, then
// three for the intro and three for the credits.
QVariantList part_values(const std::optional<MarkedPart>& part)
{
    if (!part) {
        return {QVariant(), QVariant(), QVariant()};
    }
    return {part->start, part->end, part->confidence};
}

// A null start or end means that nothing was found, as part_values() writes it; a null confidence
// reads as 0.
std::optional<MarkedPart> part_of(const VideoRow& row, const QString& prefix)
{
    if (row.is_null_value(prefix + QStringLiteral("_start")) ||
        row.is_null_value(prefix + QStringLiteral("_end"))) {
        return std::nullopt;
    }
    MarkedPart part;
    part.start = row.value(prefix + QStringLiteral("_start")).toDouble();
    part.end = row.value(prefix + QStringLiteral("_end")).toDouble();
    part.confidence = row.value(prefix + QStringLiteral("_confidence")).toDouble();
    // Written as a negation so that a value that is not a number is refused too, along with empty
    // and reversed ranges.
    if (!(part.end > part.start)) {
        return std::nullopt;
    }
    return part;
}

} // namespace

// Sorting first makes the keys "b", "a" and "a", "b" both hash the text "a", line break, "b".
// Adding, removing or changing a file alters the digest, which is how a season is seen to need
// comparing again. The result is 40 hexadecimal digits, so it is not empty even for an empty list.
QString season_signature(const std::vector<SeasonFile>& files)
{
    QStringList keys;
    for (const SeasonFile& file : files) {
        keys << file.content_key;
    }
    keys.sort();
    return QString::fromLatin1(
        QCryptographicHash::hash(keys.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha1).toHex());
}

std::vector<SeasonToMark> fetch_seasons_to_mark(Database& db)
{
    // Folder and season, in the order they first come.
    QMap<QPair<QString, QString>, SeasonToMark> seasons;
    // The map iterates by folder and season; this list keeps the order of the query, where season
    // comes first, so the first seasons of the various folders come before the second ones.
    QList<QPair<QString, QString>> order;
    for (const VideoRow& row : db.query_rows(QString::fromLatin1(kSelectEpisodes), {QStringLiteral("Série")})) {
        const QString path = row.text(QStringLiteral("path"));
        const QFileInfo info(path);
        // Left out before the signature is computed: an episode deleted from the disk changes the
        // digest, and the remaining files are compared anew.
        if (!info.isFile()) {
            continue;
        }
        SeasonFile file;
        file.id = row.value(QStringLiteral("id")).toLongLong();
        file.path = path;
        file.duration = row.value(QStringLiteral("duration")).toDouble();
        file.content_key = row.text(QStringLiteral("content_key"));
        if (file.content_key.isEmpty()) {
            file.content_key = file_content_key(path);
            file.new_key = true;
            // Without a key the marks could not be filed, so the episode takes no part in the
            // season or its signature.
            if (file.content_key.isEmpty()) {
                continue;
            }
        }
        const QVariant season = row.value(QStringLiteral("season"));
        // A null season becomes the empty text, so the episodes of a folder that have no season
        // form one group.
        const QPair<QString, QString> key{info.absolutePath(),
                                          season.isNull() ? QString() : season.toString()};
        // A group is created just before its first file is added, so no season is empty and the
        // all_of below cannot hold for want of files.
        if (!seasons.contains(key)) {
            order << key;
            seasons[key].folder = info.absolutePath();
            seasons[key].season = season;
        }
        seasons[key].files.push_back(file);
    }
    QHash<QString, QString> signatures;
    for (const VideoRow& row : db.query_rows(QString::fromLatin1(kSelectSignatures))) {
        signatures.insert(row.text(QStringLiteral("content_key")),
                          row.text(QStringLiteral("season_signature")));
    }
    std::vector<SeasonToMark> pending;
    for (const auto& key : order) {
        SeasonToMark season = seasons.value(key);
        season.signature = season_signature(season.files);
        const bool marked =
            std::all_of(season.files.begin(), season.files.end(), [&](const SeasonFile& file) {
                // A file without stored marks gives an empty text, which differs from any digest.
                // When a fourth episode joins three marked ones, the signature changes, all four
                // tests fail and the whole season is pending.
                return signatures.value(file.content_key) == season.signature;
            });
        if (!marked) {
            pending.push_back(season);
        }
    }
    return pending;
}

void store_season_marks(Database& db, const SeasonToMark& season, const std::vector<EpisodeMarks>& marks)
{
    Transaction transaction(db);
    for (size_t i = 0; i < season.files.size(); ++i) {
        const SeasonFile& file = season.files[i];
        // With fewer marks than files, the rest are written as nothing found. Their rows still
        // carry the signature; without them the season would stay pending and be fingerprinted
        // again in each pass.
        const EpisodeMarks found = i < marks.size() ? marks[i] : EpisodeMarks{};
        QVariantList values{file.content_key, season.signature};
        values += part_values(found.intro);
        values += part_values(found.credits);
        db.execute(QString::fromLatin1(kStoreMarks), values);
        if (file.new_key) {
            db.execute(QString::fromLatin1(kStoreContentKey), {file.id, file.content_key});
        }
    }
    transaction.commit();
}

// No row and a row of nulls give the same answer, so a caller cannot tell a file that was not
// compared from one where nothing was found.
EpisodeMarks fetch_episode_marks(Database& db, qint64 video_id)
{
    EpisodeMarks marks;
    const QList<VideoRow> rows = db.query_rows(QString::fromLatin1(kSelectMarks), {video_id});
    if (rows.isEmpty()) {
        return marks;
    }
    marks.intro = part_of(rows.first(), QStringLiteral("intro"));
    marks.credits = part_of(rows.first(), QStringLiteral("credits"));
    return marks;
}

// An empty title key is turned into null and falls back to the clean title, as does a missing
// video_keys row.
QString series_key_of(Database& db, qint64 video_id)
{
    const QVariant key = db.query_value(
        QStringLiteral(
            "SELECT COALESCE(NULLIF(k.title_key, ''), v.clean_title) FROM videos v LEFT JOIN video_keys k "
            "ON k.id = v.id WHERE v.id = ? AND v.media_type = 'Série'"),
        {video_id});
    return key.isNull() ? QString() : key.toString();
}

// A series without a row reads as null, which converts to 0: off.
bool series_skips_credits(Database& db, const QString& series_key)
{
    if (series_key.isEmpty()) {
        return false;
    }
    return db.query_value(QStringLiteral("SELECT skip_credits FROM series_preferences WHERE series_key = ?"),
                          {series_key})
               .toInt() != 0;
}

void set_series_skips_credits(Database& db, const QString& series_key, bool skip)
{
    // series_key_of() gives the empty text for films and unknown ids; stored, it would become one
    // preference shared by them all.
    if (series_key.isEmpty()) {
        return;
    }
    db.execute(QStringLiteral("INSERT INTO series_preferences (series_key, skip_credits) VALUES (?, ?) "
                              "ON CONFLICT(series_key) DO UPDATE SET skip_credits = excluded.skip_credits"),
               {series_key, skip ? 1 : 0});
}

} // namespace orvela
