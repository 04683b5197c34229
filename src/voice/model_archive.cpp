// SPDX-License-Identifier: GPL-3.0-or-later
#include "voice/model_archive.h"

#include "app/file_download.h"
#include "app/logging.h"
#include "voice/model_folder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace orvela {

namespace {

// The temporary folder an extraction writes into, inside the models folder.
const char* const kStagingPrefix = ".extraction-";

// Lets unique_ptr free the reader on each return path of the extraction; archive_read_free() also
// closes the file.
struct ArchiveCloser {
    void operator()(archive* a) const { archive_read_free(a); }
};

// The library's own words go to the log; the user reads French.
QString archive_error(archive* a, const QString& french)
{
    // The text belongs to the reader, so it is read while the reader still exists; it is null when
    // no message was recorded.
    const char* text = archive_error_string(a);
    qCWarning(lc_voice).noquote() << "Archive du modèle :" << (text ? QString::fromUtf8(text) : QString());
    return french;
}

// Builds the value byte by byte, so neither the machine's byte order nor alignment matters. Bytes
// 10 02 00 00 (hex) give 0x10 + 0x200 = 528. The caller must make sure that four bytes follow at.
quint32 le32(const QByteArray& bytes, qsizetype at)
{
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData() + at);
    return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
}

quint16 le16(const QByteArray& bytes, qsizetype at)
{
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData() + at);
    return quint16(b[0] | b[1] << 8);
}

QString entry_name(archive_entry* entry)
{
    // The UTF-8 form comes first, then the raw bytes read in the local encoding. A nameless entry
    // gives an empty text, which cannot match a non-empty model name and is therefore skipped.
    if (const char* utf8 = archive_entry_pathname_utf8(entry)) {
        return QString::fromUtf8(utf8);
    }
    if (const char* raw = archive_entry_pathname(entry)) {
        return QString::fromLocal8Bit(raw);
    }
    return QString();
}

// Returns false so that a caller can set the message and leave in one statement; error may be
// null.
bool fail(QString* error, const QString& text)
{
    if (error) {
        *error = text;
    }
    return false;
}

// Moves one unpacked top-level entry into dest_dir, replacing what had that name.
// Puts the unpacked model folder in place. Nothing of the user's is replaced or deleted: an
// empty folder of that name gives way, anything else stops the move.
bool move_into_place(const QString& source, const QString& target, QString* error)
{
    const QFileInfo existing(target);
    // exists() follows links and is false for a broken one, which still occupies the name, hence
    // the second test.
    if (existing.exists() || existing.isSymLink()) {
        const bool empty_folder =
            existing.isDir() && !existing.isSymLink() &&
            QDir(target)
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
                .isEmpty();
        // rmdir() refuses a folder with anything in it, so a file that arrives after the listing
        // stops the move instead of being lost.
        if (!empty_folder || !QDir().rmdir(target)) {
            return fail(error, QStringLiteral("« %1 » existe déjà : rien n'y est remplacé.").arg(target));
        }
    }
    if (!QDir().rename(source, target)) {
        return fail(error, QStringLiteral("Impossible de mettre « %1 » en place.").arg(target));
    }
    return true;
}

} // namespace

// A ".." is dropped, not resolved against the part before it: "C:\a\..\b" loses its drive, splits
// into an empty part, "a", ".." and "b", and becomes "a/b".
QString sanitize_archive_entry_name(const QString& name)
{
    QString rest = name;
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    rest.remove(drive);
    QStringList kept;
    const QStringList parts = rest.split(QRegularExpression(QStringLiteral("[/\\\\]")));
    for (QString part : parts) {
        // "C:C:x" or "C:/D:x" would otherwise leave a drive at the head of the result.
        while (kept.isEmpty() && drive.match(part).hasMatch()) {
            part.remove(drive);
        }
        // A part that was nothing but a drive is empty by now and goes too: "C:/D:/x" gives "x".
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) {
            continue;
        }
        kept << part;
    }
    return kept.join(QLatin1Char('/'));
}

// A quick look at the file's two ends and the start of its directory. Entry contents and checksums
// are not tested here; damage there shows up only while unpacking.
QString zip_archive_problem(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("Archive illisible : le fichier ne s'ouvre pas.");
    }
    const qint64 size = file.size();
    const QByteArray head = file.read(4);
    if (head != QByteArrayLiteral("PK\x03\x04")) {
        // Back to the start, as four bytes have been consumed. An empty file also comes this way
        // and gets its own message from size.
        file.seek(0);
        const QByteArray start = file.read(512).trimmed().toLower();
        if (start.startsWith('<') || start.contains("<html")) {
            return QStringLiteral("Le serveur a envoyé une page web au lieu de l'archive du modèle.");
        }
        return size == 0 ? QStringLiteral("Archive vide : le serveur n'a rien envoyé.")
                         : QStringLiteral("Le fichier reçu n'est pas une archive ZIP.");
    }
    // The end-of-central-directory record: 22 bytes and a comment of at most 65535.
    constexpr qint64 kRecord = 22;
    // That is 65557 bytes, enough to hold the record even behind the longest comment. A smaller
    // file is read whole, and the seek below then goes to 0.
    const qint64 tail_size = qMin<qint64>(size, kRecord + 65535);
    file.seek(size - tail_size);
    const QByteArray tail = file.read(tail_size);
    const QString cut =
        QStringLiteral("Archive incomplète ou endommagée : le téléchargement a sans doute été "
                       "coupé.");
    qsizetype at = tail.lastIndexOf(QByteArrayLiteral("PK\x05\x06"));
    // A signature inside the last 21 bytes is no whole record.
    while (at > 0 && at + kRecord > tail.size()) {
        // The loop stops at position 0 because a start of -1 would mean the last byte to
        // lastIndexOf() and begin the same search again.
        at = tail.lastIndexOf(QByteArrayLiteral("PK\x05\x06"), at - 1);
    }
    if (at < 0 || at + kRecord > tail.size()) {
        return cut;
    }
    const quint16 entries = le16(tail, at + 10);
    const quint32 directory_size = le32(tail, at + 12);
    const quint32 directory_offset = le32(tail, at + 16);
    // Turns the position in the tail into one in the file: with size 100000 and at 65535, 100000 -
    // 65557 + 65535 = 99978, exactly 22 bytes before the end.
    const qint64 record_offset = size - tail_size + at;
    if (directory_offset == 0xffffffffu || directory_size == 0xffffffffu) {
        return QString(); // ZIP64: the library checks the rest while unpacking
    }
    // The directory has to end no later than the record begins: offset 900 and size 150 reach
    // 1050, too far for a record at 1000. The sum is made in 64 bits, since two large 32-bit
    // values could wrap round to a small one and pass.
    if (qint64(directory_offset) + directory_size > record_offset) {
        return cut;
    }
    // With no entries there is no directory header to look for.
    if (entries > 0) {
        file.seek(directory_offset);
        if (file.read(4) != QByteArrayLiteral("PK\x01\x02")) {
            return cut;
        }
    }
    return QString();
}

int remove_stale_model_extractions(const QString& models_dir, int min_age_seconds)
{
    // Both times are compared in UTC, so a change of local time does not shift the limit. At
    // 12:00:00 with 300 seconds, folders last modified at 11:55:00 or earlier qualify.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-min_age_seconds);
    int removed = 0;
    const QFileInfoList leftovers =
        QDir(models_dir)
            .entryInfoList({QString::fromLatin1(kStagingPrefix) + QLatin1Char('*')},
                           QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& leftover : leftovers) {
        // Only a complete removal is counted; a folder that cannot be fully deleted may be tried
        // again by a later call.
        if (leftover.lastModified().toUTC() <= before &&
            QDir(leftover.absoluteFilePath()).removeRecursively()) {
            ++removed;
        }
    }
    return removed;
}

int remove_abandoned_model_downloads(const QString& models_dir, const QString& model_name)
{
    int removed = remove_abandoned_downloads(models_dir);
    const QString archive = QDir(models_dir).filePath(model_name + QStringLiteral(".zip"));
    // Unlike the staging folders, the archive is deleted whatever its age, so this must not run
    // while that archive is still wanted. A folder of the same name is left alone.
    if (QFileInfo(archive).isFile() && QFile::remove(archive)) {
        ++removed;
    }
    return removed;
}

// Failures need no clean-up code: each early return destroys the QTemporaryDir, which deletes
// whatever was unpacked so far.
bool extract_model_archive(const QString& archive_path, const QString& dest_dir, const QString& model_name,
                           QString* error, const std::function<void()>& tick)
{
    if (!QDir().mkpath(dest_dir)) {
        return fail(error, QStringLiteral("Impossible de créer le dossier « %1 ».").arg(dest_dir));
    }
    // Inside dest_dir so the final moves are renames on one file system.
    QTemporaryDir staging(
        QDir(dest_dir).filePath(QString::fromLatin1(kStagingPrefix) + QStringLiteral("XXXXXX")));
    if (!staging.isValid()) {
        return fail(error, QStringLiteral("Impossible de créer un dossier temporaire dans « %1 » : %2")
                               .arg(dest_dir, staging.errorString()));
    }
    const QDir root(staging.path());

    std::unique_ptr<archive, ArchiveCloser> reader(archive_read_new());
    // Only the ZIP reader is enabled, so libarchive refuses its other formats.
    archive_read_support_format_zip(reader.get());
    if (archive_read_open_filename(reader.get(), QFile::encodeName(archive_path).constData(), 1 << 16) !=
        ARCHIVE_OK) {
        return fail(error, archive_error(reader.get(), QStringLiteral("Archive illisible : ce n'est pas une "
                                                                      "archive ZIP.")));
    }

    qint64 unpacked = 0;
    int entries = 0;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) {
            break;
        }
        // libarchive's status codes get lower as they get worse, so a mere warning passes and the
        // entry is still used, while failed and fatal ones stop the extraction.
        if (status < ARCHIVE_WARN) {
            return fail(error, archive_error(reader.get(), QStringLiteral("Archive endommagée : une entrée "
                                                                          "est illisible.")));
        }
        // Counted before the filter, so an archive holding only foreign entries is reported below
        // as lacking the model, not as empty.
        ++entries;
        const QString relative = sanitize_archive_entry_name(entry_name(entry));
        const mode_t type = archive_entry_filetype(entry);
        // Only the model's own folder: whatever else the archive holds is not unpacked. Links
        // could point anywhere once unpacked, and devices have no place in a model.
        const bool in_model = relative == model_name || relative.startsWith(model_name + QLatin1Char('/'));
        // Symbolic links fail the type test, but a hard link can carry the type of a regular file
        // and needs its own check. The slash in the prefix above keeps "model-2/x" from passing
        // for "model".
        const bool wanted =
            in_model && archive_entry_hardlink(entry) == nullptr && (type == AE_IFREG || type == AE_IFDIR);
        if (!wanted) {
            archive_read_data_skip(reader.get());
            continue;
        }
        const QString target = root.filePath(relative);
        if (type == AE_IFDIR) {
            if (!QDir().mkpath(target)) {
                return fail(error, QStringLiteral("Impossible de créer « %1 ».").arg(target));
            }
            continue;
        }
        // An archive may list a file before its folder, or not list the folder at all.
        if (!QDir().mkpath(QFileInfo(target).path())) {
            return fail(error, QStringLiteral("Impossible de créer « %1 ».").arg(QFileInfo(target).path()));
        }
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return fail(error,
                        QStringLiteral("Impossible d'écrire « %1 » : %2").arg(target, out.errorString()));
        }
        for (;;) {
            const la_ssize_t read = archive_read_data(reader.get(), buffer.data(), size_t(buffer.size()));
            if (read == 0) {
                break;
            }
            // Stricter than for headers: even a warning counts as damage here, because the bytes
            // themselves are in doubt.
            if (read < 0) {
                return fail(error, archive_error(reader.get(),
                                                 QStringLiteral("Archive endommagée : le contenu de « %1 » "
                                                                "est abîmé.")
                                                     .arg(relative)));
            }
            // Counts the bytes really produced, over all entries, rather than the sizes their
            // headers announce. The test comes before the write, so no more than 419430400 bytes
            // of content are written.
            unpacked += read;
            if (unpacked > MODEL_ARCHIVE_MAX_UNPACKED_BYTES) {
                return fail(error, QStringLiteral("Archive trop volumineuse pour un modèle vocal."));
            }
            if (out.write(buffer.constData(), read) != read) {
                return fail(error,
                            QStringLiteral("Impossible d'écrire « %1 » : %2").arg(target, out.errorString()));
            }
        }
        // write() may have filled only QFile's buffer. Flushing here turns a full disk into an
        // error, which the destructor could not report.
        if (!out.flush()) {
            return fail(error,
                        QStringLiteral("Impossible d'écrire « %1 » : %2").arg(target, out.errorString()));
        }
        // Runs on the calling thread, between files; folders and skipped entries do not reach it.
        if (tick) {
            tick();
        }
    }
    if (entries == 0) {
        return fail(error, QStringLiteral("Archive vide ou endommagée."));
    }

    // Checked while the folder is still in staging, so an incomplete model never appears under its
    // final name.
    if (!is_vosk_model_folder(root.filePath(model_name))) {
        return fail(error, QStringLiteral("L'archive ne contient pas de modèle « %1 » complet "
                                          "(am/final.mdl, conf/mfcc.conf et un graphe).")
                               .arg(model_name));
    }
    // Once the folder has been renamed away, the staging destructor finds only the leftovers to
    // delete. If the move is refused, the unpacked model goes with them.
    return move_into_place(root.filePath(model_name), QDir(dest_dir).filePath(model_name), error);
}

} // namespace orvela
