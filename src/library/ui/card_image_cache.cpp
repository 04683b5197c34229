// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/ui/card_image_cache.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

#include "app/worker_pool.h"
#include "library/ui/card_thumbnail_painter.h"

namespace orvela {

namespace {

// Path, size and modification time: a poster replaced on disk gets a new key.
QString file_key(const QFileInfo& info)
{
    // A QFileInfo remembers what it read from the disk, so the key is only as fresh as the info
    // given; key_for builds a new one at each call.
    return QStringLiteral("%1\n%2\n%3")
        .arg(info.absoluteFilePath())
        .arg(info.size())
        .arg(info.lastModified().toMSecsSinceEpoch());
}

// Opens with a line break so that it can be appended to a file key or to the word "placeholder":
// 300 by 169 gives a last line of 300x169.
QString size_key(const QSize& size)
{
    return QStringLiteral("\n%1x%2").arg(size.width()).arg(size.height());
}

} // namespace

QImage decode_card_cover(const QString& path, const QSize& size)
{
    // Decoded straight at the size that covers the canvas: a JPEG poster is then scaled down
    // by the decoder itself, far cheaper than decoding it whole and scaling after.
    QImageReader reader(path);
    // Read from the header without decoding; a format that does not tell its size gives an invalid
    // one, and the picture is then decoded whole.
    const QSize full = reader.size();
    // Both sides must be larger, so this step only ever shrinks: with a 320 x 180 canvas, 640 x
    // 480 is read as 320 x 240.
    if (full.isValid() && full.width() > CARD_THUMB_WIDTH && full.height() > CARD_THUMB_HEIGHT) {
        reader.setScaledSize(
            full.scaled(CARD_THUMB_WIDTH, CARD_THUMB_HEIGHT, Qt::KeepAspectRatioByExpanding));
    }
    const QImage source = reader.read();
    if (source.isNull()) {
        return {};
    }
    // One side matches size and the other may exceed it: 320 x 240 asked to cover 300 x 169 gives
    // 300 x 225, which cut_to_box then crops.
    return source.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
}

CardPictures& CardPictures::shared()
{
    // Never destroyed: a decode still running at exit hands its answer to nobody.
    static auto* pictures = new CardPictures;
    return *pictures;
}

QString CardPictures::key_for(const QString& path, const QSize& size, bool* file) const
{
    const QFileInfo info(path);
    *file = !path.isEmpty() && info.isFile();
    // All paths that are not files share one key per size, the same that placeholder() keeps its
    // picture under.
    return (*file ? file_key(info) : QStringLiteral("placeholder")) + size_key(size);
}

QImage CardPictures::placeholder(const QSize& size)
{
    const QString key = QStringLiteral("placeholder") + size_key(size);
    if (const auto it = m_kept.constFind(key); it != m_kept.constEnd()) {
        return *it;
    }
    const QImage cover =
        paint_card_placeholder().scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    insert(key, cover);
    return cover;
}

QImage CardPictures::cover(const QString& path, const QSize& size, QString* key_out)
{
    bool file = false;
    const QString key = key_for(path, size, &file);
    if (key_out) {
        *key_out = key;
    }
    // A hit moves the key to the end of the order, the last place to be evicted from.
    if (const auto it = m_kept.constFind(key); it != m_kept.constEnd()) {
        m_order.removeOne(key);
        m_order.append(key);
        return *it;
    }
    if (!file) {
        return placeholder(size);
    }
    // Already being decoded: the caller gets a null image and waits for the same picture_ready.
    if (m_pending.contains(key)) {
        return {};
    }
    m_pending.insert(key);
    // The watcher belongs to this object, which lives as long as the program.
    auto* watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, key, size] {
        watcher->deleteLater();
        // Cleared before the signal, so that a slot asking again for this key is not told to wait
        // for an answer already given.
        m_pending.remove(key);
        QImage cover = watcher->future().resultCount() > 0 ? watcher->future().result() : QImage();
        if (cover.isNull()) {
            cover = placeholder(size);
        } else {
            // Only a decoded picture is kept under the file's key; after a failure the next
            // request decodes again.
            insert(key, cover);
        }
        emit picture_ready(key, cover);
    });
    // Set after the connection, so that a fast decode cannot finish unheard. The worker gets
    // copies of path and size and touches no member.
    watcher->setFuture(
        QtConcurrent::run(worker_pool(), [path, size] { return decode_card_cover(path, size); }));
    return {};
}

QImage CardPictures::cover_now(const QString& path, const QSize& size)
{
    bool file = false;
    const QString key = key_for(path, size, &file);
    if (const auto it = m_kept.constFind(key); it != m_kept.constEnd()) {
        return *it;
    }
    const QImage cover = file ? decode_card_cover(path, size) : QImage();
    if (cover.isNull()) {
        return placeholder(size);
    }
    insert(key, cover);
    return cover;
}

void CardPictures::keep(const QString& path, const QSize& size, const QImage& cover)
{
    bool file = false;
    const QString key = key_for(path, size, &file);
    // Without a file the key is the placeholder's, which a picture from elsewhere must not
    // replace.
    if (file && !cover.isNull()) {
        insert(key, cover);
    }
}

void CardPictures::insert(const QString& key, const QImage& cover)
{
    const qint64 bytes = cover.sizeInBytes();
    // A picture heavier than the whole limit would empty the cache and still not fit.
    if (bytes > LIMIT_BYTES) {
        return;
    }
    // The old entry's weight and place go first, so that it is neither counted twice nor evicted
    // by the loop below.
    if (const auto it = m_kept.constFind(key); it != m_kept.constEnd()) {
        m_bytes -= it->sizeInBytes();
        m_order.removeOne(key);
    }
    // The least recently used go first.
    while (m_bytes + bytes > LIMIT_BYTES && !m_order.isEmpty()) {
        // With 41,900,000 bytes kept and 230,400 to come, entries go until at most 41,712,640
        // remain.
        const QString oldest = m_order.takeFirst();
        m_bytes -= m_kept.take(oldest).sizeInBytes();
    }
    m_kept.insert(key, cover);
    m_order.append(key);
    m_bytes += bytes;
}

bool CardPictures::is_placeholder(const QImage& cover, const QSize& size) const
{
    const auto it = m_kept.constFind(QStringLiteral("placeholder") + size_key(size));
    // Compares the identity of the image data, not its pixels: plain copies of the kept
    // placeholder match, and nothing does once it is evicted.
    return !cover.isNull() && it != m_kept.constEnd() && it->cacheKey() == cover.cacheKey();
}

qint64 CardPictures::kept_bytes() const
{
    return m_bytes;
}

QImage cut_to_box(const QImage& cover, const QSize& box)
{
    // A 300 x 225 cover cut to 300 x 169 loses 28 rows at the top and 28 at the bottom.
    return cover.copy((cover.width() - box.width()) / 2, (cover.height() - box.height()) / 2, box.width(),
                      box.height());
}

} // namespace orvela
