// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/library_schema.h"

#include "library/extras_and_parts.h"
#include "library/library_backup.h"

#include "library/database.h"
#include "library/video_row.h"
#include "library/video_rules.h"

namespace orvela {

namespace {

const char* const kCreateVideos = "CREATE TABLE IF NOT EXISTS videos ("
                                  "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                  "path TEXT NOT NULL UNIQUE, "
                                  "title TEXT, "
                                  "clean_title TEXT, "
                                  "year TEXT, "
                                  "media_type TEXT, "
                                  "season INTEGER, "
                                  "episode INTEGER, "
                                  "folder TEXT, "
                                  "poster_path TEXT, "
                                  "duration REAL DEFAULT 0, "
                                  "progress REAL DEFAULT 0, "
                                  "progress_position REAL DEFAULT 0, "
                                  "summary TEXT, "
                                  "genres TEXT, "
                                  "favorite INTEGER DEFAULT 0, "
                                  "watched INTEGER DEFAULT 0, "
                                  "protected INTEGER DEFAULT 0, "
                                  "play_count INTEGER DEFAULT 0, "
                                  "last_opened TEXT, "
                                  "created_at TEXT DEFAULT CURRENT_TIMESTAMP, "
                                  "updated_at TEXT DEFAULT CURRENT_TIMESTAMP)";

// The orderings that a LIMIT serves, so a page or a list is read in order and stops early
// instead of sorting the whole table: sections by type and title, by folder, newest first,
// favourites, unwatched, by first letter, series by folder; the home lists; the ranges of
// progress and duration behind "in progress" and Shorts.
const char* const kIndexes[] = {
    "CREATE INDEX IF NOT EXISTS idx_videos_type_title ON videos "
    "(media_type, title COLLATE NOCASE, season, episode)",
    "CREATE INDEX IF NOT EXISTS idx_videos_folder_title ON videos "
    "(folder COLLATE NOCASE, title COLLATE NOCASE, season, episode)",
    "CREATE INDEX IF NOT EXISTS idx_videos_newest ON videos (created_at DESC, id DESC)",
    "CREATE INDEX IF NOT EXISTS idx_videos_favorite_title ON videos "
    "(favorite, media_type, title COLLATE NOCASE, season, episode)",
    "CREATE INDEX IF NOT EXISTS idx_videos_watched_title ON videos "
    "(watched, media_type, title COLLATE NOCASE, season, episode)",
    "CREATE INDEX IF NOT EXISTS idx_videos_title_letter ON videos "
    "(title_letter(title), media_type, title COLLATE NOCASE, season, episode)",
    "CREATE INDEX IF NOT EXISTS idx_videos_series_folder ON videos "
    "(media_type, folder COLLATE NOCASE, title COLLATE NOCASE, season, episode)",
    "CREATE INDEX IF NOT EXISTS idx_videos_trending ON videos "
    "(COALESCE(play_count,0) DESC, COALESCE(favorite,0) DESC, last_opened DESC, created_at DESC)",
    "CREATE INDEX IF NOT EXISTS idx_videos_best ON videos "
    "(COALESCE(favorite,0) DESC, COALESCE(play_count,0) DESC, created_at DESC)",
    "CREATE INDEX IF NOT EXISTS idx_videos_last_opened ON videos (last_opened)",
    "CREATE INDEX IF NOT EXISTS idx_videos_progress ON videos (COALESCE(progress, 0))",
    "CREATE INDEX IF NOT EXISTS idx_videos_duration ON videos (COALESCE(duration, 0))",
};

// The home lists' partial and expression indexes, whose conditions and expressions are the
// lists' own (video_rules.h): each list is read in its order and stops at its limit. Made at
// every opening when missing, so a library of any earlier version gets them.
QStringList list_indexes()
{
    return {
        "CREATE INDEX IF NOT EXISTS idx_videos_continue ON videos "
        "(updated_at DESC, last_opened DESC, title COLLATE NOCASE) WHERE " +
            unprotected_in_progress_sql(),
        "CREATE INDEX IF NOT EXISTS idx_videos_hero_in_progress ON videos "
        "(last_opened DESC, updated_at DESC) WHERE " +
            unprotected_in_progress_sql(),
        "CREATE INDEX IF NOT EXISTS idx_videos_series_in_progress ON videos "
        "(last_opened DESC, folder COLLATE NOCASE, season, episode) WHERE " +
            unprotected_series_in_progress_sql(),
        "CREATE INDEX IF NOT EXISTS idx_videos_recommended ON videos (" + recommendation_score_sql() +
            " DESC, updated_at DESC, created_at DESC) WHERE COALESCE(protected,0)=0",
    };
}

// What reads need of a row beyond its columns, kept beside it and written by the triggers
// below at every insert, change and removal, whichever connection writes: the folded text
// the search looks in, and the title key the grouped lists share. video_search indexes the
// folded texts by their three-letter pieces, so a search for a rare text finds its few rows
// without reading the others; it holds no text of its own (detail none: rows only).
// video_page_search indexes the same texts, each with two separators after it (so that every
// letter of a text begins one of its pieces), under the row's page_order_key: its rows come
// in the default page order, step by step, and a search that many rows match reads its page
// from the first of them instead of sorting them all. It keeps nothing but the pieces
// (contentless): a row is forgotten with the key and text it was given, kept in video_keys.
const char* const kCreateKeys[] = {
    "CREATE TABLE IF NOT EXISTS video_keys (id INTEGER PRIMARY KEY, search_text TEXT, title_key TEXT, "
    "page_key INTEGER)",
    "CREATE VIRTUAL TABLE IF NOT EXISTS video_search USING fts5(search_text, content='video_keys', "
    "content_rowid='id', tokenize='trigram', detail='none')",
    "CREATE VIRTUAL TABLE IF NOT EXISTS video_page_search USING fts5(page_text, content='', "
    "tokenize='trigram', detail='none')",
    // Its list of pieces, read by a search of one or two letters (on any connection, even one
    // that may not write).
    "CREATE VIRTUAL TABLE IF NOT EXISTS video_page_terms USING fts5vocab(video_page_search, row)",
};

#define ORVELA_KEY_VALUES(row)                                                                               \
    "folded_search_text(" row ".title, " row ".clean_title, " row ".folder, " row ".year, " row              \
    ".media_type, " row ".path, " row ".genres, " row ".summary), display_title_key(" row ".title, " row     \
    ".path), page_order_key(" row ".media_type, " row ".title, " row ".id)"

// The index learns a row's text as it goes and forgets it with the text it was given.
#define ORVELA_FORGET_KEYS(id)                                                                               \
    "INSERT INTO video_search (video_search, rowid, search_text) SELECT 'delete', id, search_text FROM "     \
    "video_keys WHERE id = " id "; "                                                                         \
    "INSERT INTO video_page_search (video_page_search, rowid, page_text) SELECT 'delete', page_key, "        \
    "search_text || char(31, 31) FROM video_keys WHERE id = " id " AND page_key IS NOT NULL; "               \
    "DELETE FROM video_keys WHERE id = " id "; "
#define ORVELA_WRITE_KEYS                                                                                    \
    "INSERT INTO video_keys (id, search_text, title_key, page_key) VALUES (NEW.id, " ORVELA_KEY_VALUES(      \
        "NEW") "); "                                                                                         \
               "INSERT INTO video_search (rowid, search_text) SELECT id, search_text FROM video_keys WHERE " \
               "id = NEW.id; "                                                                               \
               "INSERT INTO video_page_search (rowid, page_text) SELECT page_key, search_text || char(31, "  \
               "31) "                                                                                        \
               "FROM video_keys WHERE id = NEW.id AND page_key IS NOT NULL; "

const char* const kKeyStatements[] = {
    "CREATE INDEX IF NOT EXISTS idx_video_keys_title_key ON video_keys (title_key)",
    "CREATE TRIGGER IF NOT EXISTS video_keys_insert AFTER INSERT ON videos BEGIN " ORVELA_FORGET_KEYS(
        "NEW.id") ORVELA_WRITE_KEYS "END",
    "CREATE TRIGGER IF NOT EXISTS video_keys_update AFTER UPDATE OF id, path, title, clean_title, year, "
    "media_type, folder, genres, summary ON videos BEGIN " ORVELA_FORGET_KEYS("OLD.id")
        ORVELA_FORGET_KEYS("NEW.id") ORVELA_WRITE_KEYS "END",
    "CREATE TRIGGER IF NOT EXISTS video_keys_delete AFTER DELETE ON videos BEGIN " ORVELA_FORGET_KEYS(
        "OLD.id") "END",
};

// Every row's keys written again, those of rows gone dropped, the index made anew.
const char* const kFillKeys[] = {
    "DELETE FROM video_keys",
    "INSERT INTO video_keys (id, search_text, title_key, page_key) SELECT id, " ORVELA_KEY_VALUES(
        "videos") " FROM videos",
    "INSERT INTO video_search (video_search) VALUES ('rebuild')",
    "INSERT INTO video_page_search (video_page_search) VALUES ('delete-all')",
    "INSERT INTO video_page_search (rowid, page_text) SELECT page_key, search_text || char(31, 31) FROM "
    "video_keys WHERE page_key IS NOT NULL",
};

// The triggers of an earlier version, made again with the keys of this one.
const char* const kDropKeyTriggers[] = {
    "DROP TRIGGER IF EXISTS video_keys_insert",
    "DROP TRIGGER IF EXISTS video_keys_update",
    "DROP TRIGGER IF EXISTS video_keys_delete",
};

#undef ORVELA_WRITE_KEYS
#undef ORVELA_FORGET_KEYS
#undef ORVELA_KEY_VALUES

// What a scan learns of a file beyond its name, one row per video, dropped with it: the
// content key that finds a renamed or moved file's row again, the original title an .nfo
// gives, the kind of an extra (trailer, sample...) and whose it is, the film a part belongs
// to and its number, whether the lists leave the video out (an extra, a later part), and the
// file's own length (the row of a film's first part holds the length of the whole film).
const char* const kCreateFiles[] = {
    "CREATE TABLE IF NOT EXISTS video_files (id INTEGER PRIMARY KEY, content_key TEXT, original_title TEXT, "
    "extra_kind TEXT, extra_owner TEXT, part_group TEXT, part_number INTEGER, hidden INTEGER NOT NULL "
    "DEFAULT 0, file_duration REAL)",
    "CREATE TRIGGER IF NOT EXISTS video_files_delete AFTER DELETE ON videos BEGIN "
    "DELETE FROM video_files WHERE id = OLD.id; END",
};

// Columns that a video_files of version 3 lacks.
const char* const kFileColumns[][2] = {
    {"extra_owner", "ALTER TABLE video_files ADD COLUMN extra_owner TEXT"},
    {"part_group", "ALTER TABLE video_files ADD COLUMN part_group TEXT"},
    {"part_number", "ALTER TABLE video_files ADD COLUMN part_number INTEGER"},
    {"hidden", "ALTER TABLE video_files ADD COLUMN hidden INTEGER NOT NULL DEFAULT 0"},
    {"file_duration", "ALTER TABLE video_files ADD COLUMN file_duration REAL"},
};

// Until the file's own length was kept, every row's duration was its file's own: a film's
// first part learns it there before its row takes the length of the whole film.
const char* const kFillFileDurations =
    "UPDATE video_files SET file_duration = (SELECT duration FROM videos WHERE videos.id = video_files.id) "
    "WHERE file_duration IS NULL";

// The lists' "not hidden" test reads only the few hidden rows.
const char* const kFileIndexes[] = {
    "CREATE INDEX IF NOT EXISTS idx_video_files_content_key ON video_files (content_key)",
    "CREATE INDEX IF NOT EXISTS idx_video_files_hidden ON video_files (id) WHERE hidden = 1",
    "CREATE INDEX IF NOT EXISTS idx_video_files_extra_owner ON video_files (extra_owner) "
    "WHERE extra_owner IS NOT NULL",
    "CREATE INDEX IF NOT EXISTS idx_video_files_part_group ON video_files (part_group, part_number) WHERE "
    "part_group IS NOT NULL",
};

// What the sound of a season's episodes told: per file (by its content key, so that a rescan
// or a rename of an unchanged file costs nothing) where its opening titles and end credits
// run, nulls when it has none, and which season it was compared within (a digest of the
// season's files: a new episode has the season compared again). Beside it, the viewer's
// choice per series to skip them without asking.
const char* const kCreateMarks[] = {
    "CREATE TABLE IF NOT EXISTS episode_marks (content_key TEXT PRIMARY KEY, season_signature TEXT NOT NULL, "
    "intro_start REAL, intro_end REAL, intro_confidence REAL, credits_start REAL, credits_end REAL, "
    "credits_confidence REAL, analysed_at TEXT DEFAULT CURRENT_TIMESTAMP)",
    "CREATE TABLE IF NOT EXISTS series_preferences (series_key TEXT PRIMARY KEY, "
    "skip_credits INTEGER NOT NULL DEFAULT 0)",
};

const char* const kCreateSettings =
    "CREATE TABLE IF NOT EXISTS app_settings (key TEXT PRIMARY KEY, value TEXT)";

struct UpgradeColumn {
    const char* name;
    const char* statement;
};

// Columns that library files of earlier versions may lack, in the order they are added.
const UpgradeColumn kUpgradeColumns[] = {
    {"duration", "ALTER TABLE videos ADD COLUMN duration REAL DEFAULT 0"},
    {"progress", "ALTER TABLE videos ADD COLUMN progress REAL DEFAULT 0"},
    {"protected", "ALTER TABLE videos ADD COLUMN protected INTEGER DEFAULT 0"},
    {"progress_position", "ALTER TABLE videos ADD COLUMN progress_position REAL DEFAULT 0"},
    {"summary", "ALTER TABLE videos ADD COLUMN summary TEXT"},
    {"genres", "ALTER TABLE videos ADD COLUMN genres TEXT"},
    // A damaged or hand-made table may lack any other column too; each is added with its
    // type and default, so the queries find it and the rows read it as the table would.
    {"title", "ALTER TABLE videos ADD COLUMN title TEXT"},
    {"clean_title", "ALTER TABLE videos ADD COLUMN clean_title TEXT"},
    {"year", "ALTER TABLE videos ADD COLUMN year TEXT"},
    {"media_type", "ALTER TABLE videos ADD COLUMN media_type TEXT"},
    {"season", "ALTER TABLE videos ADD COLUMN season INTEGER"},
    {"episode", "ALTER TABLE videos ADD COLUMN episode INTEGER"},
    {"folder", "ALTER TABLE videos ADD COLUMN folder TEXT"},
    {"poster_path", "ALTER TABLE videos ADD COLUMN poster_path TEXT"},
    {"favorite", "ALTER TABLE videos ADD COLUMN favorite INTEGER DEFAULT 0"},
    {"watched", "ALTER TABLE videos ADD COLUMN watched INTEGER DEFAULT 0"},
    {"play_count", "ALTER TABLE videos ADD COLUMN play_count INTEGER DEFAULT 0"},
    {"last_opened", "ALTER TABLE videos ADD COLUMN last_opened TEXT"},
};

// Columns that ALTER TABLE cannot add as they are declared (a key, a unique path, a default
// of the current time): a table without one of them is rebuilt, its rows copied.
const char* const kRebuildColumns[] = {"id", "path", "created_at", "updated_at"};

QStringList table_columns(Database& db)
{
    QStringList existing;
    Statement info(db, QStringLiteral("PRAGMA table_info(videos)"));
    while (info.step()) {
        existing.append(info.value(1).toString());
    }
    return existing;
}

// Moves the rows into a table of the full layout. Rows keep every value they have; the
// missing times read as the upgrade's time. Without a path there is nothing to key a row
// by: such a table is not a library this program can use.
void rebuild_videos(Database& db, const QStringList& existing)
{
    if (!existing.contains(QStringLiteral("path"))) {
        throw DatabaseError(QStringLiteral("table videos has no path column"), 11 /* SQLITE_CORRUPT */);
    }
    QStringList shared;
    for (const QString& column : video_columns()) {
        if (existing.contains(column)) {
            shared << column;
        }
    }
    const QString list = shared.join(QStringLiteral(", "));
    db.exec(QStringLiteral("ALTER TABLE videos RENAME TO videos_before_upgrade"));
    db.exec(QString::fromLatin1(kCreateVideos));
    db.exec(QStringLiteral("INSERT INTO videos (%1) SELECT %1 FROM videos_before_upgrade").arg(list));
    db.exec(QStringLiteral("DROP TABLE videos_before_upgrade"));
}

} // namespace

const QStringList& video_columns()
{
    static const QStringList columns{QStringLiteral("id"),
                                     QStringLiteral("path"),
                                     QStringLiteral("title"),
                                     QStringLiteral("clean_title"),
                                     QStringLiteral("year"),
                                     QStringLiteral("media_type"),
                                     QStringLiteral("season"),
                                     QStringLiteral("episode"),
                                     QStringLiteral("folder"),
                                     QStringLiteral("poster_path"),
                                     QStringLiteral("duration"),
                                     QStringLiteral("progress"),
                                     QStringLiteral("progress_position"),
                                     QStringLiteral("summary"),
                                     QStringLiteral("genres"),
                                     QStringLiteral("favorite"),
                                     QStringLiteral("watched"),
                                     QStringLiteral("protected"),
                                     QStringLiteral("play_count"),
                                     QStringLiteral("last_opened"),
                                     QStringLiteral("created_at"),
                                     QStringLiteral("updated_at")};
    return columns;
}

void setup_database(Database& db)
{
    // A library of an earlier version is copied before its upgrade: if the upgrade goes
    // wrong, or the new version is left for the old one, nothing the user set is lost.
    if (!db.in_transaction() && db.write_fault() == WriteFault::None) {
        const QStringList before = table_columns(db);
        bool older = !before.isEmpty() &&
                     db.query_value(QStringLiteral("PRAGMA user_version")).toInt() < LIBRARY_SCHEMA_VERSION;
        for (const UpgradeColumn& column : kUpgradeColumns) {
            older = older || (!before.isEmpty() && !before.contains(QLatin1String(column.name)));
        }
        if (older) {
            back_up_library(db, library_backup_dir(db.path()));
        }
    }
    Transaction transaction(db);
    db.exec(QString::fromLatin1(kCreateVideos));

    const QStringList existing = table_columns(db);
    for (const UpgradeColumn& column : kUpgradeColumns) {
        if (!existing.contains(QLatin1String(column.name))) {
            db.exec(QString::fromLatin1(column.statement));
        }
    }
    bool rebuilt = false;
    for (const char* column : kRebuildColumns) {
        if (!existing.contains(QLatin1String(column))) {
            rebuild_videos(db, table_columns(db));
            rebuilt = true;
            break;
        }
    }
    db.exec(QString::fromLatin1(kCreateSettings));
    // A library of an earlier version gets its indexes and its rows' keys here, once, with the
    // rest of the upgrade; its rows are not touched. A rebuilt table lost the indexes and
    // triggers it had, and its rows may have new ids.
    if (rebuilt || db.query_value(QStringLiteral("PRAGMA user_version")).toInt() < LIBRARY_SCHEMA_VERSION) {
        // The letter index of version 2 did not fold accents ("Ça" was under "#").
        db.exec(QStringLiteral("DROP INDEX IF EXISTS idx_videos_letter_title"));
        for (const char* statement : kIndexes) {
            db.exec(QString::fromLatin1(statement));
        }
        for (const char* statement : kCreateKeys) {
            db.exec(QString::fromLatin1(statement));
        }
        // The keys of version 7 and before had no page_key.
        if (db.query_rows(
                  QStringLiteral("SELECT 1 FROM pragma_table_info('video_keys') WHERE name = 'page_key'"))
                .isEmpty()) {
            db.exec(QStringLiteral("ALTER TABLE video_keys ADD COLUMN page_key INTEGER"));
        }
        for (const char* statement : kDropKeyTriggers) {
            db.exec(QString::fromLatin1(statement));
        }
        for (const char* statement : kKeyStatements) {
            db.exec(QString::fromLatin1(statement));
        }
        for (const char* statement : kFillKeys) {
            db.exec(QString::fromLatin1(statement));
        }
        for (const char* statement : kCreateFiles) {
            db.exec(QString::fromLatin1(statement));
        }
        QStringList file_columns;
        for (const VideoRow& row :
             db.query_rows(QStringLiteral("SELECT name FROM pragma_table_info('video_files')"))) {
            file_columns << row.text(QStringLiteral("name"));
        }
        for (const auto& column : kFileColumns) {
            if (!file_columns.contains(QLatin1String(column[0]))) {
                db.exec(QString::fromLatin1(column[1]));
            }
        }
        if (!file_columns.contains(QStringLiteral("file_duration"))) {
            db.exec(QString::fromLatin1(kFillFileDurations));
            refresh_film_durations(db);
        }
        for (const char* statement : kFileIndexes) {
            db.exec(QString::fromLatin1(statement));
        }
        for (const char* statement : kCreateMarks) {
            db.exec(QString::fromLatin1(statement));
        }
        if (rebuilt) {
            // The rows may have new ids: the next scan learns their files again.
            db.exec(QStringLiteral("DELETE FROM video_files"));
        }
        db.exec(QStringLiteral("PRAGMA user_version = %1").arg(LIBRARY_SCHEMA_VERSION));
    }
    for (const QString& statement : list_indexes()) {
        db.exec(statement);
    }
    transaction.commit();
}

QString get_setting(Database& db, const QString& key, const QString& default_value)
{
    Statement statement(db, QStringLiteral("SELECT value FROM app_settings WHERE key = ?"));
    statement.bind(1, key);
    if (!statement.step()) {
        return default_value;
    }
    const QVariant value = statement.value(0);
    return value.isNull() ? QString() : value.toString();
}

void set_setting(Database& db, const QString& key, const QString& value)
{
    db.execute(QStringLiteral("INSERT OR REPLACE INTO app_settings (key, value) VALUES (?, ?)"),
               {key, value});
}

} // namespace orvela
