// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QPushButton>

#include <functional>

#include "media/media_probe.h"

class QMenu;

namespace orvela {

class SeekBar;

// "Chapitres": the file's chapters in a menu ("2. La poursuite  0:02"), the one playing
// ticked, each a jump to its start; marked on the seek bar. Hidden for a file without
// chapters. Keys PgUp/PgDn and [ ] jump through them (see jump()).
class ChapterChooser : public QPushButton {
    Q_OBJECT

public:
    // seek moves the player to a position in milliseconds; position reads where it is.
    ChapterChooser(SeekBar* bar, std::function<void(qint64)> seek, std::function<qint64()> position,
                   QWidget* parent);

    // The file's chapters (none for a new file until its probe is in). The bar marks them
    // bar_offset_ms further on: where the file starts on a bar that runs over several files.
    void set_chapters(const QList<ProbedChapter>& chapters, qint64 bar_offset_ms = 0);
    const QList<ProbedChapter>& chapters() const { return m_chapters; }
    // The starts in milliseconds, in order.
    QList<qint64> starts_ms() const;
    // The next chapter (+1) or the previous one (-1, or the start of the one playing); false
    // when there is nowhere to go.
    bool jump(int step);

private:
    void fill_menu();

    SeekBar* m_bar = nullptr;
    std::function<void(qint64)> m_seek;
    std::function<qint64()> m_position;
    QMenu* m_menu = nullptr;
    QList<ProbedChapter> m_chapters;
};

} // namespace orvela
