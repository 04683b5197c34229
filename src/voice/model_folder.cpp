#include "voice/model_folder.h"

#include <QDir>
#include <QFileInfo>

namespace orvela {

QString find_vosk_model_dir(const QString& app_dir, const QString& models_dir, const QString& model_name)
{
    for (const QString& base : {models_dir, app_dir}) {
        const QFileInfo candidate(QDir(base).filePath(model_name));
        if (candidate.isDir()) {
            return candidate.absoluteFilePath();
        }
    }
    for (const QString& base : {app_dir, models_dir}) {
        // A folder that is missing or cannot be listed gives nothing and is passed over.
        const QFileInfoList entries = QDir(base).entryInfoList(
            QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
        for (const QFileInfo& entry : entries) {
            const QString name = entry.fileName().toLower();
            if (name.contains(QLatin1String("vosk")) && name.contains(QLatin1String("fr"))) {
                return entry.absoluteFilePath();
            }
        }
    }
    return QString();
}

bool model_folder_present(const QString& folder)
{
    const QFileInfo info(folder);
    return info.isDir() &&
           !QDir(folder)
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
                .isEmpty();
}

} // namespace orvela
