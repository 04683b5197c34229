#include "app/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace orvela {

const QString APP_TITLE = QStringLiteral("ORVELA \u2022 Video Rozir");
const QString VOSK_FR_MODEL_NAME = QStringLiteral("vosk-model-small-fr-0.22");
const QString VOSK_FR_MODEL_URL =
    QStringLiteral("https://alphacephei.com/vosk/models/vosk-model-small-fr-0.22.zip");

namespace {

QString& app_dir_storage()
{
    static QString dir;
    return dir;
}

} // namespace

const QSet<QString>& VIDEO_EXTENSIONS()
{
    static const QSet<QString> extensions{
        QStringLiteral(".3gp"),  QStringLiteral(".avi"),  QStringLiteral(".divx"), QStringLiteral(".flv"),
        QStringLiteral(".m2ts"), QStringLiteral(".m4v"),  QStringLiteral(".mkv"),  QStringLiteral(".mov"),
        QStringLiteral(".mp4"),  QStringLiteral(".mpeg"), QStringLiteral(".mpg"),  QStringLiteral(".mts"),
        QStringLiteral(".ogv"),  QStringLiteral(".ts"),   QStringLiteral(".vob"),  QStringLiteral(".webm"),
        QStringLiteral(".wmv")};
    return extensions;
}

QString executable_dir()
{
    // Before the application object exists the kernel's link names the executable.
    const QString exe = QCoreApplication::instance()
                            ? QCoreApplication::applicationFilePath()
                            : QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (exe.isEmpty()) {
        return QDir::currentPath();
    }
    const QString resolved = QFileInfo(exe).canonicalFilePath();
    return QFileInfo(resolved.isEmpty() ? exe : resolved).absolutePath();
}

void set_app_dir(const QString& dir)
{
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
    return QDir(APP_DIR()).filePath(QStringLiteral("orvela_video_qt.sqlite3"));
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

bool is_video_file_name(const QString& fileName)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        return false;
    }
    return VIDEO_EXTENSIONS().contains(fileName.mid(dot).toLower());
}

bool create_data_folders(QString* error)
{
    for (const QString& folder : {THUMBS_DIR(), HOVER_PREVIEWS_DIR()}) {
        const QFileInfo info(folder);
        if (info.isDir()) {
            continue;
        }
        QString reason;
        if (info.exists()) {
            reason = QStringLiteral("un fichier porte déjà ce nom");
        } else if (QDir().mkdir(folder)) {
            continue;
        } else {
            reason = QStringLiteral("création refusée (dossier en lecture seule ou inaccessible)");
        }
        if (error) {
            *error =
                QStringLiteral("Impossible de créer le dossier de données « %1 » : %2.").arg(folder, reason);
        }
        return false;
    }
    return true;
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
                              parent, QDir(parent).filePath(QStringLiteral("assets")),
                              cwd,    QDir(cwd).filePath(QStringLiteral("assets"))};
    for (const QString& folder : folders) {
        for (const QString& name : names) {
            const QString candidate = QDir(folder).filePath(name);
            const QString resolved = QFileInfo(candidate).canonicalFilePath();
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
    if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES")) {
        qputenv("QT_LOGGING_RULES", "qt.multimedia.ffmpeg=false;qt.multimedia.*=false;*.debug=false");
    }
}

} // namespace orvela
