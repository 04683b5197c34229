// SPDX-License-Identifier: GPL-3.0-or-later
#include "voice/model_checksum.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLocale>

namespace orvela {

// Compares a file on disk with a pinned size and SHA-256 and returns the first mismatch as text,
// the empty text meaning a match.
const PinnedFile VOSK_FR_MODEL_ARCHIVE{42233323,
                                       "cabf6180e177eb9b3a9a9d43a437bd5e549f3a7d09525e5d69a3fed787be12ad"};

QString pinned_file_problem(const QString& path, const PinnedFile& pin)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("Archive illisible : %1.").arg(file.errorString());
    }
    const QLocale french(QLocale::French);
    // The size goes first because it needs no read of the content: an archive cut at 42,000,000
    // bytes instead of 42,233,323 is refused before hashing.
    if (file.size() != pin.bytes) {
        return QStringLiteral("Archive inattendue : %1 octets reçus au lieu de %2 (fichier tronqué ou "
                              "remplacé sur le serveur).")
            .arg(french.toString(file.size()), french.toString(pin.bytes));
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) {
        return QStringLiteral("Archive illisible : %1.").arg(file.errorString());
    }
    // toHex() writes lower-case digits, so a pin in upper-case hex would not match.
    if (hash.result().toHex() != pin.sha256) {
        return QStringLiteral("Somme de contrôle incorrecte : l'archive reçue n'est pas celle du modèle "
                              "(altérée en chemin ou remplacée sur le serveur).");
    }
    return {};
}

} // namespace orvela
