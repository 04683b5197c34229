#pragma once

#include <QImage>
#include <QString>

namespace orvela {

// The picture at `path` decoded at the size that covers a card thumbnail, kept for the next
// card, page or reload that shows it. Entries are keyed by path, file size and modification
// time, so a poster replaced on disk is read again. A null image when the file is missing
// or not a picture. Main thread only.
QImage cached_card_source(const QString& path);

} // namespace orvela
