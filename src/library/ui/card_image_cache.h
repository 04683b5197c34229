#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace orvela {

// The picture at `path` decoded at the size that covers a card thumbnail, kept for the next
// card, page or reload that shows it. Entries are keyed by path, file size and modification
// time, so a poster replaced on disk is read again. A null image when the file is missing
// or not a picture. Main thread only.
QImage cached_card_source(const QString& path);

// The picture at `path` (the "NO PREVIEW" placeholder when there is none) scaled smoothly to
// cover `size`, not yet cropped: what a card thumbnail of that size is composed on. Kept like
// the decoded pictures, so a reload or a page showing the poster again does not scale it again.
// Main thread only.
QImage cached_card_cover(const QString& path, const QSize& size);

} // namespace orvela
