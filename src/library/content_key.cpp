// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/content_key.h"

#include <QCryptographicHash>
#include <QFile>

namespace orvela {

// Identifies a file by its size and a hash of its ends, so a change confined to the unread middle
// of a large file leaves the key the same. An empty file gets the same empty text as a failed
// read.
QString file_content_key(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const qint64 size = file.size();
    if (size <= 0) {
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (size <= 2 * CONTENT_KEY_SPAN_BYTES) {
        const QByteArray all = file.read(size);
        if (all.size() != size) {
            return {};
        }
        hash.addData(all);
    } else {
        const QByteArray head = file.read(CONTENT_KEY_SPAN_BYTES);
        // For 200000 bytes the tail starts at 134464, well past the head's end at 65536.
        if (head.size() != CONTENT_KEY_SPAN_BYTES || !file.seek(size - CONTENT_KEY_SPAN_BYTES)) {
            return {};
        }
        const QByteArray tail = file.read(CONTENT_KEY_SPAN_BYTES);
        // A short read yields no key rather than one made from partial data.
        if (tail.size() != CONTENT_KEY_SPAN_BYTES) {
            return {};
        }
        hash.addData(head);
        hash.addData(tail);
    }
    return QStringLiteral("%1:%2").arg(size).arg(QString::fromLatin1(hash.result().toHex()));
}

} // namespace orvela
