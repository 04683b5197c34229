// SPDX-License-Identifier: GPL-3.0-or-later
#include "voice/model_folder.h"

#include <QDir>
#include <QFileInfo>

namespace orvela {

// Picks the speech model's folder by testing candidates on disk: one with a fitting name but
// missing or empty model files is passed over and the search goes on, so a half-unpacked model
// does not hide a complete one elsewhere.
QString find_vosk_model_dir(const QString& app_dir, const QString& models_dir, const QString& model_name)
{
    for (const QString& base : {models_dir, app_dir}) {
        const QFileInfo candidate(QDir(base).filePath(model_name));
        if (is_vosk_model_folder(candidate.filePath())) {
            return candidate.absoluteFilePath();
        }
    }
    for (const QString& base : {app_dir, models_dir}) {
        // A folder that is missing or cannot be listed gives nothing and is passed over.
        const QFileInfoList entries = QDir(base).entryInfoList(
            QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
        for (const QFileInfo& entry : entries) {
            // The entries come unsorted, so when two folders of the same base fit, the file
            // system's order decides which one is returned.
            const QString name = entry.fileName().toLower();
            if (name.contains(QLatin1String("vosk")) && name.contains(QLatin1String("fr")) &&
                is_vosk_model_folder(entry.absoluteFilePath())) {
                return entry.absoluteFilePath();
            }
        }
    }
    return QString();
}

bool is_vosk_model_folder(const QString& folder)
{
    const QDir dir(folder);
    const auto has = [&dir](const char* relative) {
        const QFileInfo file(dir.filePath(QString::fromLatin1(relative)));
        return file.isFile() && file.size() > 0;
    };
    // The isDir() test also stops an empty name, which QDir would take as the current directory.
    return QFileInfo(folder).isDir() && has("am/final.mdl") && has("conf/mfcc.conf") &&
           (has("graph/HCLG.fst") || (has("graph/HCLr.fst") && has("graph/Gr.fst")));
}

bool model_folder_present(const QString& folder)
{
    return is_vosk_model_folder(folder);
}

} // namespace orvela
