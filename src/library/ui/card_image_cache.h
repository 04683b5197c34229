// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>

namespace orvela {

// The pictures of the cards' thumbnails: each poster or hover frame decoded and scaled on a
// worker thread to the size a card shows it, and kept for the next card, page or reload that
// shows it, in a cache bounded in bytes and shared by every card. Entries are keyed by path,
// file size and modification time (a poster replaced on disk is read again) and by the size.
// Main thread only; the decoding itself runs on the worker pool.
class CardPictures : public QObject {
    Q_OBJECT

public:
    // What the kept pictures may weigh together: about two hundred card-sized pictures.
    static constexpr qint64 LIMIT_BYTES = 40LL * 1024 * 1024;

    static CardPictures& shared();

    // The picture at `path` scaled smoothly to cover `size`, not yet cropped, when it is kept;
    // the "NO PREVIEW" placeholder at once for an empty path or one that is not a file.
    // Otherwise a null image: the picture is decoded on a worker (once, however many cards ask
    // for it meanwhile) and picture_ready follows, with the key set here. A picture that cannot
    // be decoded comes back as the placeholder.
    QImage cover(const QString& path, const QSize& size, QString* key = nullptr);
    // The same, decoded on this thread when it is not kept.
    QImage cover_now(const QString& path, const QSize& size);
    // Keeps a picture decoded elsewhere (the hover frames are decoded by their own worker).
    void keep(const QString& path, const QSize& size, const QImage& cover);

    // Whether cover is the "NO PREVIEW" placeholder given, for size, for a picture that could
    // not be decoded (or for no picture).
    bool is_placeholder(const QImage& cover, const QSize& size) const;

    // What the kept pictures weigh, in bytes.
    qint64 kept_bytes() const;
    // Whether decodes are still running or their answers not yet handed out.
    bool busy() const { return !m_pending.isEmpty(); }

signals:
    void picture_ready(const QString& key, const QImage& cover);

private:
    CardPictures() = default;
    QString key_for(const QString& path, const QSize& size, bool* file) const;
    void insert(const QString& key, const QImage& cover);
    QImage placeholder(const QSize& size);

    // Kept pictures, with the key order of their last use (least recently used first).
    QHash<QString, QImage> m_kept;
    QList<QString> m_order;
    qint64 m_bytes = 0;
    QSet<QString> m_pending;
};

// Decodes the picture at `path` scaled smoothly to cover `size` (not cropped): a JPEG is
// first scaled down by its decoder to the size that covers 320 x 180. A null image when the
// file cannot be read as a picture. Safe on any thread.
QImage decode_card_cover(const QString& path, const QSize& size);

// A cover as decode_card_cover gives it, cut around its middle to `box`.
QImage cut_to_box(const QImage& cover, const QSize& box);

} // namespace orvela
