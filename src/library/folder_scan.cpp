// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/folder_scan.h"

#include "app/app_paths.h"
#include "library/content_key.h"
#include "app/logging.h"
#include "library/database.h"
#include "library/extras_and_parts.h"
#include "library/nfo_reader.h"
#include "library/video_row.h"
#include "media/video_duration.h"
#include "media/video_poster.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orvela {

namespace {

const char* const kFindByPath = "SELECT id FROM videos WHERE path = ?";
// A plot and genres come from an .nfo only: without one, the row keeps what it holds. The names
// the search keys are made of are written only when one of them changed: their trigger rewrites
// the row's search keys, the dearest part of a rescan.
const char* const kUpdateScannedNames =
    "UPDATE videos SET title = ?1, clean_title = ?2, year = ?3, media_type = ?4, folder = ?5, summary = "
    "COALESCE(?6, summary), genres = COALESCE(?7, genres) WHERE path = ?8 AND (title IS NOT ?1 OR "
    "clean_title IS NOT ?2 OR year IS NOT ?3 OR media_type IS NOT ?4 OR folder IS NOT ?5 OR (?6 IS NOT NULL "
    "AND summary IS NOT ?6) OR (?7 IS NOT NULL AND genres IS NOT ?7))";
// Runs on every refresh, even when the names statement before it finds nothing to change, so
// updated_at moves each time. These columns stay apart from the names so that a new poster or
// duration does not wake the costly search key trigger.
const char* const kUpdateScanned =
    "UPDATE videos SET season = ?, episode = ?, poster_path = ?, duration = ?, "
    "updated_at = CURRENT_TIMESTAMP WHERE path = ?";
const char* const kInsertScanned =
    "INSERT INTO videos (path, title, clean_title, year, media_type, season, episode, folder, poster_path, "
    "duration, summary, genres) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// The scan's own record of each file's size and time; the videos table stays as it is.
const char* const kCreateStamps =
    "CREATE TABLE IF NOT EXISTS scan_file_stamps ("
    "path TEXT PRIMARY KEY, size INTEGER NOT NULL, modified_ms INTEGER NOT NULL, duration REAL NOT NULL)";
// The inner join leaves out videos that have no stamp yet, so these count as unknown and are
// examined in full. Both durations are read: v.duration is what the row shows, s.duration what the
// scan itself recorded, with -1 for a file that could not be measured.
const char* const kSelectKnown =
    "SELECT v.path AS path, v.duration AS duration, v.poster_path AS poster_path, s.size AS size, "
    "s.modified_ms AS modified_ms, s.duration AS probed_duration FROM videos v JOIN scan_file_stamps s ON "
    "s.path = v.path";
const char* const kStoreStamp =
    "INSERT OR REPLACE INTO scan_file_stamps (path, size, modified_ms, duration) VALUES (?, ?, ?, ?)";
// The rows of the same content, oldest first: the one whose file is gone is the file's row.
const char* const kFindByContent = "SELECT v.id AS id, v.path AS path FROM video_files f JOIN videos v ON "
                                   "v.id = f.id WHERE f.content_key = ? ORDER BY v.id";
const char* const kMovePath = "UPDATE videos SET path = ? WHERE id = ?";
const char* const kForgetStamp = "DELETE FROM scan_file_stamps WHERE path = ?";
// An upsert by id, so a rescan replaces every fact, including with NULL when the file is no longer
// an extra or a part. The hidden value written here only knows about extras; kRefreshListed
// settles it for parts.
const char* const kStoreFileFacts =
    "INSERT INTO video_files (id, content_key, original_title, extra_kind, extra_owner, part_group, "
    "part_number, hidden, file_duration) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(id) DO UPDATE SET "
    "content_key = excluded.content_key, original_title = excluded.original_title, extra_kind = "
    "excluded.extra_kind, extra_owner = excluded.extra_owner, part_group = excluded.part_group, part_number "
    "= excluded.part_number, hidden = excluded.hidden, file_duration = excluded.file_duration";
// An extra is left out; of a film's parts, all but the lowest number (the oldest row first).
const char* const kRefreshListed =
    "UPDATE video_files SET hidden = CASE WHEN extra_kind IS NOT NULL THEN 1 WHEN part_group IS NOT NULL AND "
    "EXISTS (SELECT 1 FROM video_files g WHERE g.part_group = video_files.part_group AND (g.part_number < "
    "video_files.part_number OR (g.part_number = video_files.part_number AND g.id < video_files.id))) THEN 1 "
    "ELSE 0 END WHERE extra_kind IS NOT NULL OR part_group IS NOT NULL OR hidden = 1";

// The hidden rows are few: the partial index holds only them.
const char* const kSelectAttached =
    "SELECT v.path AS path FROM video_files f JOIN videos v ON v.id = f.id WHERE f.hidden = 1";

#ifdef Q_OS_UNIX
#ifdef PATH_MAX
// PATH_MAX counts the terminating null byte, so the longest usable path is one byte shorter.
constexpr qsizetype kLongestPathBytes = PATH_MAX - 1;
#else
constexpr qsizetype kLongestPathBytes = 4095;
#endif
// Folders nested deeper than this are left alone: each level holds a descriptor open.
constexpr int kDeepestFolder = 256;

// Walks by descriptors, relative to each folder, so that names which are no valid UTF-8
// and paths too long for the system are still seen, and can be reported.
class FolderWalk {
public:
    FolderWalk(QStringList& files, WalkProblems* problems) : m_files(files), m_problems(problems) {}

    // Takes over folder_fd and closes it on every way out. folder_text is the path as shown,
    // path_bytes its length in the system's encoding, and nameable tells whether every folder
    // above could be named; the three are passed down because entries are opened relative to their
    // folder, not by full path.
    void walk(int folder_fd, const QString& folder_text, qsizetype path_bytes, bool nameable, int depth)
    {
        DIR* dir = ::fdopendir(folder_fd);
        // When fdopendir fails it does not take the descriptor, so it must be closed by hand;
        // after a success closedir closes it.
        if (!dir) {
            ::close(folder_fd);
            note(&WalkProblems::unreadable_folders, folder_text);
            return;
        }
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name == "." || name == "..") {
                continue;
            }
            const QString text = QFile::decodeName(name);
            const QString path = folder_text + QLatin1Char('/') + text;
            // The one more is the slash: "/films" (6 bytes) and "a.mkv" (5 bytes) make 12. Bytes
            // are counted rather than characters because the system's limit is in bytes, and an
            // accented letter takes two in UTF-8.
            const qsizetype bytes = path_bytes + 1 + name.size();
            // A name that survives decoding and encoding unchanged can be opened again from its
            // QString. Invalid bytes come back different, and the file could never be found by its
            // stored path. The flag is inherited, so everything below an unnameable folder is
            // unnameable too.
            const bool entry_nameable =
                nameable && QFile::encodeName(text) == name && bytes <= kLongestPathBytes;
            struct stat info {};
            // A link is described as itself here, so a link to a folder is never taken for a
            // folder and walked. An entry that vanished since readdir is passed over without a
            // note.
            if (::fstatat(::dirfd(dir), name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
                continue;
            }
            if (S_ISDIR(info.st_mode)) {
                // The starting folder has depth 0, so a folder at depth 256 is still walked, and
                // it is the folders inside it that are reported and skipped.
                if (depth >= kDeepestFolder) {
                    note(&WalkProblems::too_deep, path);
                    continue;
                }
                // O_NOFOLLOW makes the open fail if the folder was swapped for a link after
                // fstatat looked at it, which keeps the walk free of loops.
                const int fd =
                    ::openat(::dirfd(dir), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (fd >= 0) {
                    // The call now owns fd, so it is not closed here. The parent's own descriptor
                    // stays open meanwhile, which is why the depth is limited.
                    walk(fd, path, bytes, entry_nameable, depth + 1);
                } else {
                    note(&WalkProblems::unreadable_folders, path);
                }
                continue;
            }
            // A link counts when it leads to a file; links to folders are not followed.
            if (S_ISLNK(info.st_mode) && ::fstatat(::dirfd(dir), name.constData(), &info, 0) != 0) {
                // The link leads nowhere.
                continue;
            }
            // For a link, info now describes its target, so a link to a folder drops out here. The
            // suffix is tested on the link's own name, not on the target's.
            if (!S_ISREG(info.st_mode) || !is_video_file_name(text)) {
                continue;
            }
            // Tested only after the suffix, so that other files with odd names are not reported.
            // Folders that cannot be named are still walked, so that each video in them is
            // reported one by one.
            if (!entry_nameable) {
                note(&WalkProblems::unnameable, path);
                continue;
            }
            // A file that cannot be opened would only give an empty row.
            const int file_fd = ::openat(::dirfd(dir), name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (file_fd < 0) {
                note(&WalkProblems::unopenable_files, path);
                continue;
            }
            ::close(file_fd);
            m_files.append(QDir::toNativeSeparators(path));
        }
        ::closedir(dir);
    }

private:
    // The pointer to member picks which of the lists takes the path. Without a WalkProblems the
    // walk skips the same entries and records nothing.
    void note(QStringList WalkProblems::*list, const QString& path)
    {
        if (m_problems) {
            (m_problems->*list).append(QDir::toNativeSeparators(path));
        }
    }

    QStringList& m_files;
    WalkProblems* m_problems;
};
#endif

} // namespace

// The local WalkProblems makes the inner call pick the other overload, so this one does not call
// itself. *unreadable is replaced, not appended to, and receives only the unnameable entries.
// Leave the second argument out rather than pass a bare nullptr, which would fit both overloads
// equally.
QStringList collect_video_files(const QString& folder, QStringList* unreadable)
{
    WalkProblems problems;
    const QStringList files = collect_video_files(folder, &problems);
    if (unreadable) {
        *unreadable = problems.unnameable;
    }
    return files;
}

QStringList collect_video_files(const QString& folder, WalkProblems* problems)
{
    QStringList files;
#ifdef Q_OS_UNIX
    // The folder's text is kept as given: it heads every stored path.
    QString root = QDir::fromNativeSeparators(folder);
    // "/films//" becomes "/films", so stored paths get a single slash after the folder. The size
    // test keeps "/" itself from becoming empty.
    while (root.size() > 1 && root.endsWith(QLatin1Char('/'))) {
        root.chop(1);
    }
    const QByteArray root_bytes = QFile::encodeName(root);
    // No O_NOFOLLOW here, unlike in the walk: the folder to scan may itself be a link.
    const int fd = ::open(root_bytes.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        FolderWalk walk(files, problems);
        // walk() puts a slash before each name, so the root "/" is handed over as an empty text;
        // otherwise its files would be stored as "//film.mkv". The descriptor passes to walk(),
        // which closes it.
        walk.walk(fd, root == QLatin1String("/") ? QString() : root, root_bytes.size(), true, 0);
    }
#else
    (void)problems;
    // Without FollowSymlinks the iterator does not enter linked folders, as in the other branch.
    // Nothing is written to problems on these platforms.
    const QDir::Filters filters = QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    QDirIterator it(folder, filters, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isFile() && is_video_file_name(info.fileName())) {
            files.append(QDir::toNativeSeparators(it.filePath()));
        }
    }
#endif
    return files;
}

int WalkProblems::count() const
{
    return int(unnameable.size() + unreadable_folders.size() + unopenable_files.size() + too_deep.size());
}

QString left_out_status_text(const WalkProblems& problems)
{
    QStringList parts;
    if (!problems.unnameable.isEmpty()) {
        parts << QStringLiteral("%1 fichier(s) ignoré(s) : nom illisible").arg(problems.unnameable.size());
    }
    if (!problems.unreadable_folders.isEmpty()) {
        parts << QStringLiteral("%1 dossier(s) illisible(s)").arg(problems.unreadable_folders.size());
    }
    if (!problems.unopenable_files.isEmpty()) {
        parts << QStringLiteral("%1 fichier(s) impossible(s) à ouvrir").arg(problems.unopenable_files.size());
    }
    if (!problems.too_deep.isEmpty()) {
        parts << QStringLiteral("%1 dossier(s) trop profond(s)").arg(problems.too_deep.size());
    }
    return parts.join(QStringLiteral(" · "));
}

QString summary_path(const QString& path)
{
    if (path.size() <= SUMMARY_PATH_LENGTH) {
        return path;
    }
    // The end tells the file, the start the place; a pair of surrogates is never split.
    qsizetype head = SUMMARY_PATH_LENGTH / 3;
    // With a limit of 80 the head takes 26 characters, the ellipsis 1 and the tail 53, which makes
    // 80 again.
    qsizetype tail = SUMMARY_PATH_LENGTH - head - 1;
    // A high surrogate at the end of the head has its other half in the part cut out, so it goes
    // too. The same holds below for a low surrogate that opens the tail; the result may thus be
    // one or two characters shorter than the limit.
    if (path.at(head - 1).isHighSurrogate()) {
        --head;
    }
    if (path.at(path.size() - tail).isLowSurrogate()) {
        --tail;
    }
    return path.left(head) + QChar(0x2026) + path.right(tail);
}

void log_left_out(const WalkProblems& problems, const QStringList& unknown_duration)
{
    const auto log = [](const QStringList& paths, const char* why) {
        for (const QString& path : paths) {
            qCInfo(lc_library).noquote() << "not catalogued," << why << ":" << path;
        }
    };
    log(problems.unreadable_folders, "folder not readable");
    log(problems.unopenable_files, "file cannot be opened");
    log(problems.too_deep, "folder too deep");
    log(problems.unnameable, "name not readable");
    for (const QString& path : unknown_duration) {
        qCInfo(lc_library).noquote() << "catalogued without a duration:" << path;
    }
}

QString left_out_summary_text(const WalkProblems& problems, int shown)
{
    if (problems.count() == 0) {
        return {};
    }
    QStringList lines;
    // The order of the calls below decides what survives the cut: unreadable folders come first,
    // since one of them can hide many videos, and unreadable names last.
    const auto add = [&](const QStringList& paths, const QString& why) {
        for (const QString& path : paths) {
            lines << QStringLiteral("• %1 : %2").arg(why, summary_path(path));
        }
    };
    add(problems.unreadable_folders, QStringLiteral("dossier illisible"));
    add(problems.unopenable_files, QStringLiteral("fichier impossible à ouvrir"));
    add(problems.too_deep, QStringLiteral("dossier trop profond"));
    add(problems.unnameable, QStringLiteral("nom illisible"));
    // Counted before the cut, so the last line can tell the rest: with 7 paths and shown at 5,
    // five are listed, followed by "… et 2 autre(s)". That closing line comes on top of the shown
    // ones.
    const int total = int(lines.size());
    if (total > shown) {
        lines = lines.mid(0, shown);
        lines << QStringLiteral("… et %1 autre(s), dans le journal.").arg(total - shown);
    }
    return QStringLiteral("Non catalogué(s) :\n") + lines.join(QLatin1Char('\n'));
}

QString unknown_duration_summary_text(const QStringList& paths, int shown)
{
    if (paths.isEmpty()) {
        return {};
    }
    QStringList lines;
    for (const QString& path : paths.mid(0, shown)) {
        lines << QStringLiteral("• %1").arg(summary_path(path));
    }
    if (paths.size() > shown) {
        lines << QStringLiteral("… et %1 autre(s), dans le journal.").arg(paths.size() - shown);
    }
    return QStringLiteral("Durée inconnue (ajouté(s), illisible(s) par ffmpeg) :\n") +
           lines.join(QLatin1Char('\n'));
}

FileStamp read_file_stamp(const QString& path)
{
    // QFileInfo follows links, so a link is stamped with the size and time of the file it leads
    // to, and a change of that file is noticed.
    const QFileInfo info(path);
    if (!info.isFile()) {
        return {};
    }
    return {info.size(), info.lastModified().toMSecsSinceEpoch()};
}

void apply_nfo(ScannedFile& file, const QString& nfo_path)
{
    QFile nfo(nfo_path);
    if (!nfo.open(QIODevice::ReadOnly)) {
        return;
    }
    // One byte more than the reader takes, so that a larger file is seen as one.
    const NfoDetails details = read_nfo(nfo.read(NFO_LARGEST_BYTES + 1));
    // Nothing has been written to file yet, so a refused .nfo leaves the guess from the name
    // whole.
    if (!details.ok()) {
        qCWarning(lc_library).noquote()
            << QStringLiteral("Scan : .nfo ignoré (%1) :").arg(details.error) << nfo_path;
        return;
    }
    GuessedMetadata& m = file.meta;
    const bool episode_file = details.kind == NfoDetails::Kind::Episode;
    const bool show_file = details.kind == NfoDetails::Kind::Show;
    // An episode is filed under its show: its own title is no title for the row.
    const QString title = episode_file ? details.show_title : details.title;
    // An .nfo without a title, or an episode's without its show's title, leaves the one guessed
    // from the file name. The two title fields must change together.
    if (!title.isEmpty()) {
        m.title = title;
        m.clean_title = title.toLower();
    }
    if (!details.year.isEmpty() && !show_file) {
        m.year = details.year;
    }
    // A film has no season or episode, so numbers wrongly guessed from its name are cleared; an
    // invalid QVariant is stored as NULL.
    if (details.kind == NfoDetails::Kind::Movie) {
        m.media_type = QStringLiteral("Film");
        m.season = QVariant();
        m.episode = QVariant();
    } else if (episode_file) {
        m.media_type = QStringLiteral("Série");
        // Only the numbers the .nfo gives replace the guess: with an episode but no season in it,
        // a season read from "S02E05" stays 2.
        if (details.season) {
            m.season = *details.season;
        }
        if (details.episode) {
            m.episode = *details.episode;
        }
    }
    // The show's plot tells of the show, not of the episode.
    if (!show_file) {
        file.summary = details.plot;
        file.original_title = details.original_title;
    }
    // Genres are taken from a show's .nfo as well, since they hold for its episodes. An empty list
    // gives an empty text, and the row then keeps its genres.
    file.genres = details.genres.join(QStringLiteral(", "));
}

ScannedFile examine_video_file(const QString& path, const KnownFile* known)
{
    ScannedFile file;
    file.path = path;
    file.stamp = read_file_stamp(path);
    const std::optional<ExtraFile> extra = extra_file_of(path);
    // An extra is never a part as well: a file takes one of the two roles, and the extra wins.
    const std::optional<FilePart> part = extra ? std::nullopt : file_part_of(path);
    if (part) {
        // "Heat (1995) - part1.mkv" is named "Heat (1995)": the marker is no part of the title.
        const QFileInfo info(path);
        file.meta = guess_metadata(info.dir().filePath(part->plain_stem + QLatin1Char('.') + info.suffix()));
        file.part_group = part->group;
        file.part_number = part->number;
    } else {
        file.meta = guess_metadata(path);
    }
    // A trailer with no film beside it gets no extra_kind, so it is stored as a video of its own
    // and stays in the lists.
    if (extra && extra_has_its_film(*extra)) {
        file.extra_kind = extra->kind;
        file.extra_owner = extra->owner;
    }
    if (file.stamp.size < 0) {
        return file; // gone (or renamed) since the walk: nothing to run ffmpeg on
    }
    file.content_key = file_content_key(path);
    // The search depends on the guessed kind, so the metadata must be guessed before it.
    const QString nfo = find_nfo_file(path, file.meta.media_type == QStringLiteral("Série"));
    if (!nfo.isEmpty()) {
        apply_nfo(file, nfo);
    }
    // Worked out after apply_nfo, which may have changed the kind or the season. A series file
    // without a season counts as no episode here, and -1 goes to the poster search in place of a
    // season.
    const bool episode = file.meta.media_type == QStringLiteral("Série") && !file.meta.season.isNull();
    if (known && known->stamp == file.stamp && known->probed_duration < 0.0) {
        // ffmpeg said it cannot measure this very file: asked again only once the file changes.
        // The row's duration stays (a player may have found one).
        file.duration = std::max(0.0, known->duration);
        file.probe_skipped = true;
        // Must be set again on each scan: store() writes the -1 mark from this flag, and without
        // it the next scan would run ffmpeg again.
        file.unmeasurable = true;
        const QString local = find_local_poster(path, episode ? file.meta.season.toInt() : -1);
        file.poster_path =
            !local.isEmpty() && !is_generic_or_bad_poster(local, path) ? local : known->poster_path;
        return file;
    }
    // All the conditions are needed: a changed stamp, a missing length or a poster that fails the
    // test each lead to a new probe.
    if (known && known->stamp == file.stamp && known->duration > 0.0 && known->probed_duration > 0.0 &&
        !is_generic_or_bad_poster(known->poster_path, path)) {
        // What ffmpeg said last time, not the row's value: a player may have written its own.
        file.duration = known->probed_duration;
        file.probe_skipped = true;
    } else {
        const DurationProbe probe = probe_video_duration(path);
        file.duration = probe.seconds;
        // Not after a time-out or a cancel: the file may be fine, the machine busy.
        file.unmeasurable = probe.answered && probe.seconds <= 0.0;
    }
    // The length is known first, so one frame grab at a point inside the video does.
    file.poster_path =
        resolve_scanned_video_visual(path, file.duration, episode ? file.meta.season.toInt() : -1);
    return file;
}

QHash<QString, KnownFile> fetch_known_files(Database& db)
{
    // The table must exist before read_known_files() selects from it, as on a library never
    // scanned before.
    prepare_scan_stamps(db);
    return read_known_files(db);
}

void prepare_scan_stamps(Database& db)
{
    db.exec(QString::fromLatin1(kCreateStamps));
}

QHash<QString, KnownFile> read_known_files(Database& reader)
{
    QHash<QString, KnownFile> known;
    Statement select(reader, QString::fromLatin1(kSelectKnown));
    while (select.step()) {
        const VideoRow row = select.row();
        KnownFile file;
        file.stamp = FileStamp{row.value("size").toLongLong(), row.value("modified_ms").toLongLong()};
        file.duration = row.real("duration");
        file.probed_duration = row.real("probed_duration");
        file.poster_path = row.text("poster_path");
        known.insert(row.path(), file);
    }
    return known;
}

bool scanned_file_still_there(const ScannedFile& file)
{
    return file.stamp.size >= 0 && read_file_stamp(file.path).size >= 0;
}

namespace {

// The row of the file's content whose own file is gone, or 0.
qint64 row_of_moved_file(Database& db, const QString& content_key)
{
    // Without a key there is nothing to compare, so the file is stored as a new video.
    if (content_key.isEmpty()) {
        return 0;
    }
    for (const VideoRow& row : db.query_rows(QString::fromLatin1(kFindByContent), {content_key})) {
        // Only a row whose file is gone may be taken over. A copy of a film still in its place
        // thus gets its own row, while a renamed film finds its old one. With several such rows
        // the oldest wins.
        if (!QFileInfo::exists(row.path())) {
            return row.id();
        }
    }
    return 0;
}

} // namespace

namespace {

// Runs a prepared write once with these values.
void run(Statement& statement, const QVariantList& values)
{
    // SQLite binds new values only to a statement that has been reset. The reset at the end is not
    // reached when step() throws, so the next use starts with one of its own.
    statement.reset();
    statement.bind_all(values);
    statement.step();
    statement.reset();
}

} // namespace

ScanStore::ScanStore(Database& db) : m_db(db)
{
    // The table comes first: the stamp statement prepared below names it, and SQLite refuses to
    // prepare a statement on a missing table.
    db.exec(QString::fromLatin1(kCreateStamps));
    m_find_by_path = std::make_unique<Statement>(db, QString::fromLatin1(kFindByPath));
    m_update_names = std::make_unique<Statement>(db, QString::fromLatin1(kUpdateScannedNames));
    m_update = std::make_unique<Statement>(db, QString::fromLatin1(kUpdateScanned));
    m_insert = std::make_unique<Statement>(db, QString::fromLatin1(kInsertScanned));
    m_stamp = std::make_unique<Statement>(db, QString::fromLatin1(kStoreStamp));
    m_facts = std::make_unique<Statement>(db, QString::fromLatin1(kStoreFileFacts));
}

// Defined here because the header only declares Statement, and unique_ptr needs the whole type to
// delete it.
ScanStore::~ScanStore() = default;

StoredAs ScanStore::store(const ScannedFile& file)
{
    Database& db = m_db;
    const GuessedMetadata& m = file.meta;
    m_find_by_path->reset();
    m_find_by_path->bind_all({file.path});
    // The id is copied out before the reset, which ends the result row. An invalid QVariant means
    // that no row has this path.
    QVariant id = m_find_by_path->step() ? m_find_by_path->value(0) : QVariant();
    m_find_by_path->reset();
    StoredAs stored = id.isValid() ? StoredAs::Updated : StoredAs::Added;
    if (stored == StoredAs::Added) {
        if (const qint64 moved = row_of_moved_file(db, file.content_key)) {
            // Read before kMovePath overwrites it: the stamp is keyed by path, and the old one
            // could not be found afterwards.
            const QString old_path =
                db.query_value(QStringLiteral("SELECT path FROM videos WHERE id = ?"), {moved}).toString();
            db.execute(QString::fromLatin1(kMovePath), {file.path, moved});
            db.execute(QString::fromLatin1(kForgetStamp), {old_path});
            id = moved;
            stored = StoredAs::Moved;
        }
    }
    // An empty text becomes NULL, which lets COALESCE keep the row's summary and genres, and lets
    // kRefreshListed tell extras and parts by IS NOT NULL.
    const auto or_null = [](const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); };
    // A moved row already has the new path by now, so the updates by path reach it just as they
    // reach a row that never moved.
    if (stored != StoredAs::Added) {
        run(*m_update_names, {m.title, m.clean_title, m.year, m.media_type, m.folder, or_null(file.summary),
                              or_null(file.genres), file.path});
        // This writes the file's own length, also over the whole film's length held by a first
        // part's row. refresh_listed_videos() must therefore run after the rows are stored.
        run(*m_update, {m.season, m.episode, file.poster_path, file.duration, file.path});
    } else {
        run(*m_insert,
            {file.path, m.title, m.clean_title, m.year, m.media_type, m.season, m.episode, m.folder,
             file.poster_path, file.duration, or_null(file.summary), or_null(file.genres)});
        // Read at once: the stamp's insert below would change SQLite's last inserted id, and the
        // facts would go to the wrong video.
        id = db.last_insert_id();
    }
    if (file.stamp.size >= 0) {
        // For an unmeasurable file whose row says 95.0, the row keeps 95.0 and the stamp gets
        // -1.0, which examine_video_file() reads back as a length not to be probed again.
        run(*m_stamp,
            {file.path, file.stamp.size, file.stamp.modified_ms, file.unmeasurable ? -1.0 : file.duration});
    }
    // id is set on each way here: found, moved or just inserted. An unknown length is stored as
    // NULL rather than 0, and so is the part number of a file that is no part.
    run(*m_facts,
        {id, or_null(file.content_key), or_null(file.original_title), or_null(file.extra_kind),
         or_null(file.extra_owner), or_null(file.part_group),
         file.part_group.isEmpty() ? QVariant() : QVariant(file.part_number),
         file.extra_kind.isEmpty() ? 0 : 1, file.duration > 0 ? QVariant(file.duration) : QVariant()});
    return stored;
}

StoredAs store_scanned_file(Database& db, const ScannedFile& file)
{
    return ScanStore(db).store(file);
}

void refresh_listed_videos(Database& db)
{
    // Works on whole groups, so it needs all rows stored first: a "cd1" found after its "cd2"
    // hides the latter only here. With two files numbered 1, ids 4 and 9, row 9 is hidden. A row
    // once hidden that is neither extra nor part any more is shown again.
    db.exec(QString::fromLatin1(kRefreshListed));
    refresh_film_durations(db);
}

QSet<QString> fetch_attached_paths(Database& db)
{
    QSet<QString> paths;
    for (const VideoRow& row : db.query_rows(QString::fromLatin1(kSelectAttached))) {
        paths.insert(row.path());
    }
    return paths;
}

QString scan_summary_text(int added, int updated, int unchanged, int attached)
{
    // Files found as they were are not updates: a line of their own, when there are some.
    QString kept = unchanged > 0 ? QStringLiteral("\n%1 vidéo(s) inchangée(s)").arg(unchanged) : QString();
    // Each optional text brings its own leading line break, so a count of zero leaves no blank
    // line in the message.
    if (attached > 0) {
        kept += QStringLiteral("\n%1 bonus ou partie(s) rangé(s) sous leur film").arg(attached);
    }
    return QStringLiteral("%1 vidéo(s) ajoutée(s)\n%2 vidéo(s) mise(s) à jour%3\n\n"
                          "Les vidéos de moins d\u2019une minute apparaîtront dans \u26A1 Shorts.")
        .arg(added)
        .arg(updated)
        .arg(kept);
}

} // namespace orvela
