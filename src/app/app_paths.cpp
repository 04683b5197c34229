// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app_paths.h"
#include "app/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <QStandardPaths>
#include <QTemporaryFile>

#ifdef Q_OS_WIN
#include <windows.h>

#include <string>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

// Where an installed program keeps the files it runs, relative to its executable's folder
// (the build gives the installed layout's own).
#ifndef ORVELA_HELPERS_FROM_BINDIR
#define ORVELA_HELPERS_FROM_BINDIR "../libexec/orvela-video-rozir"
#endif

namespace orvela {

// Settles the folder the program's data lives in and answers the paths built from it. That root is
// the one shared state: set_app_dir() stores it, and the library, preview and model paths are
// rebuilt from it at each call. set_app_dir() therefore has to run before the first path is asked,
// or the executable's folder becomes the root. choose_app_dir() picks a folder but stores nothing;
// create_data_folders() and make_data_private() then work on the disk under the stored root.
const QString APP_TITLE = QStringLiteral("ORVELA \u2022 Video Rozir");
const QString APP_ID = QStringLiteral("orvela-video-rozir");
const QString DESKTOP_FILE_ID = QStringLiteral("org.orvela.VideoRozir");
const QString VOSK_FR_MODEL_NAME = QStringLiteral("vosk-model-small-fr-0.22");
const QString VOSK_FR_MODEL_URL =
    QStringLiteral("https://alphacephei.com/vosk/models/vosk-model-small-fr-0.22.zip");

namespace {

// choose_app_dir() looks for this name to recognise an existing library, and DB_FILE() opens it;
// under another name the libraries already on disk would no longer be found.
const QString kDbFileName = QStringLiteral("orvela_video_qt.sqlite3");

QString& app_dir_storage()
{
    // Built at the first call, so it does not depend on the order in which the globals of
    // different files are set up. Empty means that no folder has been chosen yet.
    static QString dir;
    return dir;
}

} // namespace

const QSet<QString>& VIDEO_EXTENSIONS()
{
    // Lower case and with the dot: is_video_file_name() looks up the text from the last dot on,
    // lower-cased, so an entry written as "mkv" or ".MKV" would never match.
    static const QSet<QString> extensions{
        QStringLiteral(".3gp"),  QStringLiteral(".avi"),  QStringLiteral(".divx"), QStringLiteral(".flv"),
        QStringLiteral(".m2ts"), QStringLiteral(".m4v"),  QStringLiteral(".mkv"),  QStringLiteral(".mov"),
        QStringLiteral(".mp4"),  QStringLiteral(".mpeg"), QStringLiteral(".mpg"),  QStringLiteral(".mts"),
        QStringLiteral(".ogv"),  QStringLiteral(".ts"),   QStringLiteral(".vob"),  QStringLiteral(".webm"),
        QStringLiteral(".wmv")};
    return extensions;
}

namespace {

// The running executable's path before the application object exists: the module file name
// on Windows, the kernel's link elsewhere.
QString executable_path_without_app()
{
#ifdef Q_OS_WIN
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (length == 0) {
            // The empty text makes executable_dir() fall back on the current folder.
            return QString();
        }
        // The length leaves out the final null and equals the buffer size when the path was cut,
        // so only a strictly smaller value means a whole path. With 260 characters of room, 259 is
        // complete and 260 asks again with 520.
        if (length < buffer.size()) {
            return QDir::fromNativeSeparators(QString::fromWCharArray(buffer.data(), int(length)));
        }
        buffer.resize(buffer.size() * 2); // a long path was cut: ask again with more room
    }
#else
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
#endif
}

} // namespace

QString executable_dir()
{
    // applicationFilePath() needs the application object, while the data folder may be asked for
    // before it exists.
    const QString exe = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                     : executable_path_without_app();
    if (exe.isEmpty()) {
        return QDir::currentPath();
    }
    // Empty when the file can no longer be found under that path; the unresolved path then serves.
    // Otherwise a program started through a link answers the folder of the real file, where its
    // neighbours are.
    const QString resolved = QFileInfo(exe).canonicalFilePath();
    return QFileInfo(resolved.isEmpty() ? exe : resolved).absolutePath();
}

QString user_data_dir()
{
    if (QCoreApplication::applicationName() != APP_ID) {
        QCoreApplication::setApplicationName(APP_ID);
    }
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

bool is_writable_folder(const QString& dir)
{
    if (dir.isEmpty() || !QFileInfo(dir).isDir()) {
        return false;
    }
#ifdef Q_OS_WIN
    // Access lists decide here: the one sure answer is a file made and removed.
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".orvela-write-probe-XXXXXX")));
    // The probe's destructor deletes the file when the function returns, so nothing stays behind
    // in the folder.
    return probe.open();
#else
    const QByteArray native = QFile::encodeName(dir);
    // access() also refuses a read-only mount, to root as well.
    if (::access(native.constData(), W_OK | X_OK) != 0) {
        return false;
    }
    // For an ordinary user access() has already given the answer; only root goes on to the
    // permission bits.
    if (::geteuid() != 0) {
        return true;
    }
    struct stat status {};
    if (::stat(native.constData(), &status) != 0) {
        return false;
    }
    // One write bit, whoever it belongs to, is enough: 0755 is accepted for root, 0555 leaves
    // nothing after the mask and is refused.
    return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
#endif
}

QString choose_app_dir(const QString& exe_dir, const QString& user_dir)
{
    // A library already beside the program stays where it is, whatever the folder's rights:
    // moving on would show the user an empty library.
    if (QFileInfo::exists(QDir(exe_dir).filePath(kDbFileName)) || user_dir.isEmpty()) {
        // Also the answer when no per-user folder is known, since there is nothing else to choose.
        return exe_dir;
    }
    // An installed program (its helpers folder beside bin/) keeps each user's data apart even
    // where it could write beside itself: in ~/.local/bin after an install into ~/.local, in
    // /usr/bin when root starts it.
    if (QFileInfo(program_helpers_dir(exe_dir)).isDir()) {
        return user_dir;
    }
    return is_writable_folder(exe_dir) ? exe_dir : user_dir;
}

QString program_helpers_dir(const QString& exe_dir)
{
    // cleanPath() folds the ".." as text, without looking at the disk, so the answer is the same
    // whether or not the folder exists. Callers test for it themselves.
    return QDir::cleanPath(QDir(exe_dir).filePath(QStringLiteral(ORVELA_HELPERS_FROM_BINDIR)));
}

QString program_file(const QString& name, const QString& exe_dir)
{
    // The executable's own folder comes first, so a file placed there wins over the installed one.
    // A folder of the same name does not count.
    for (const QString& folder : {exe_dir, program_helpers_dir(exe_dir)}) {
        const QFileInfo candidate(QDir(folder).filePath(name));
        if (candidate.isFile()) {
            return candidate.absoluteFilePath();
        }
    }
    return {};
}

void set_app_dir(const QString& dir)
{
    // canonicalFilePath() is empty for a folder that does not exist yet, as on a first run; the
    // absolute path is stored then. Nothing is created here.
    const QString canonical = QFileInfo(dir).canonicalFilePath();
    app_dir_storage() = QDir::cleanPath(canonical.isEmpty() ? QFileInfo(dir).absoluteFilePath() : canonical);
}

QString APP_DIR()
{
    if (app_dir_storage().isEmpty()) {
        set_app_dir(executable_dir());
    }
    return app_dir_storage();
}

QString DB_FILE()
{
    return QDir(APP_DIR()).filePath(kDbFileName);
}

QString THUMBS_DIR()
{
    return QDir(APP_DIR()).filePath(QStringLiteral("video_previews"));
}

QString HOVER_PREVIEWS_DIR()
{
    return QDir(APP_DIR()).filePath(QStringLiteral("video_hover_previews"));
}

QString MODELS_DIR()
{
    return QDir(APP_DIR()).filePath(QStringLiteral("models"));
}

bool is_video_file_name(const QString& file_name)
{
    // Only the last suffix counts: "Film.MKV" gives ".mkv" and is accepted, "film.mkv.part" gives
    // ".part" and is not.
    const int dot = file_name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        return false;
    }
    return VIDEO_EXTENSIONS().contains(file_name.mid(dot).toLower());
}

bool create_data_folders(QString* error)
{
    // APP_DIR is missing on a first run that keeps its data in the user's folder.
    for (const QString& folder : {APP_DIR(), THUMBS_DIR(), HOVER_PREVIEWS_DIR()}) {
        const QFileInfo info(folder);
        if (info.isDir()) {
            continue;
        }
        QString reason;
        // Something that is not a folder holds the name, so creating it could not succeed; this
        // gets its own reason. Only APP_DIR, first in the list, is made with its parents: the two
        // others sit directly inside it.
        if (info.exists()) {
            reason = QStringLiteral("un fichier porte déjà ce nom");
        } else if (folder == APP_DIR() ? QDir().mkpath(folder) : QDir().mkdir(folder)) {
            continue;
        } else {
            reason = QStringLiteral("création refusée (dossier en lecture seule ou inaccessible)");
        }
        // error may be null. The first failure ends the loop, and folders made before it stay.
        if (error) {
            *error =
                QStringLiteral("Impossible de créer le dossier de données « %1 » : %2.").arg(folder, reason);
        }
        return false;
    }
    return true;
}

void make_data_private()
{
    constexpr QFile::Permissions owner_folder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    constexpr QFile::Permissions owner_file = QFile::ReadOwner | QFile::WriteOwner;
    auto restrict_to = [](const QString& path, QFile::Permissions mode) {
        const QFileInfo info(path);
        // The mask keeps the owner, group and other bits and drops Qt's separate bits for the
        // current user, which would spoil the comparison. A 0644 file reads as 0x6644, masked to
        // 0x6044: not 0x6000, so it is tightened. Links are passed over because setPermissions()
        // would change their target.
        if (!info.exists() || info.isSymLink() || (info.permissions() & QFile::Permissions(0x7077)) == mode) {
            return;
        }
        if (!QFile::setPermissions(path, mode)) {
            qCWarning(lc_app) << "could not keep" << path << "to its owner";
        }
    };
    // Compared with links resolved, as the same folder can be reached by two paths. When the data
    // sits beside the executable the folder keeps its rights, or other users could no longer start
    // the program.
    if (QFileInfo(APP_DIR()).canonicalFilePath() != QFileInfo(executable_dir()).canonicalFilePath()) {
        restrict_to(APP_DIR(), owner_folder);
    }
    for (const QString& folder : {THUMBS_DIR(), HOVER_PREVIEWS_DIR(), MODELS_DIR(),
                                  QDir(APP_DIR()).filePath(QStringLiteral("video_subtitles"))}) {
        restrict_to(folder, owner_folder);
    }
    if (!QFileInfo::exists(DB_FILE())) {
        QFile library(DB_FILE());
        // NewOnly makes the open fail if the file has appeared since the test, so an existing
        // library is never emptied. SQLite takes a file of zero bytes for a new database.
        if (!library.open(QIODevice::WriteOnly | QIODevice::NewOnly, owner_file)) {
            qCWarning(lc_app) << "could not create" << DB_FILE() << library.errorString();
        }
    }
    // The empty suffix stands for the library itself; side files that do not exist are skipped by
    // restrict_to().
    for (const QString& suffix :
         {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
        restrict_to(DB_FILE() + suffix, owner_file);
    }
}

QString find_app_icon_file()
{
    static const QStringList names{
        QStringLiteral("app_icon.ico"), QStringLiteral("orvela_video_icon_premium_v3.ico"),
        QStringLiteral("orvela_video_icon_premium_v3_minimal.ico"), QStringLiteral("orvela_video_icon.ico")};
    const QString app_dir = APP_DIR();
    const QString parent = QFileInfo(app_dir).absolutePath();
    const QString cwd = QDir::currentPath();
    const QStringList folders{app_dir, QDir(app_dir).filePath(QStringLiteral("assets")),
                              parent,  QDir(parent).filePath(QStringLiteral("assets")),
                              cwd,     QDir(cwd).filePath(QStringLiteral("assets"))};
    // Folders are the outer loop, so a less preferred name in an earlier folder wins over the
    // first name in a later one.
    for (const QString& folder : folders) {
        for (const QString& name : names) {
            const QString candidate = QDir(folder).filePath(name);
            const QString resolved = QFileInfo(candidate).canonicalFilePath();
            // A missing file and a broken link both resolve to the empty text.
            if (resolved.isEmpty()) {
                continue;
            }
            const QFileInfo info(resolved);
            if (info.isFile() && info.size() > 0) {
                return resolved;
            }
        }
    }
    return {};
}

void apply_environment_defaults()
{
    // Qt reads this variable when the application object is created, so the call has to come
    // before that to have an effect.
    if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES")) {
        qputenv("QT_LOGGING_RULES", "qt.multimedia.ffmpeg=false;qt.multimedia.*=false;*.debug=false");
    }
}

} // namespace orvela
