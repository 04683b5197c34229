// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/ui/chapter_chooser.h"

#include <QMenu>

#include <cmath>

#include "playback/playback_rules.h"
#include "playback/ui/seek_bar.h"

namespace orvela {

// Offers a file's chapters as a menu and as marks on the seek bar, and moves the player through
// the two callbacks it is given. set_chapters() replaces the list, marks the bar, fills the menu
// and shows or hides the button; the menu is filled again each time it opens, so the tick follows
// the position. Menu entries and jump() both work from the same starts.
ChapterChooser::ChapterChooser(SeekBar* bar, std::function<void(qint64)> seek,
                               std::function<qint64()> position, QWidget* parent)
    : QPushButton(QStringLiteral("Chapitres"), parent), m_bar(bar), m_seek(std::move(seek)),
      m_position(std::move(position))
{
    m_menu = new QMenu(this);
    setMenu(m_menu);
    // The one playing is ticked when the menu opens.
    connect(m_menu, &QMenu::aboutToShow, this, &ChapterChooser::fill_menu);
    setVisible(false);
}

QList<qint64> ChapterChooser::starts_ms() const
{
    QList<qint64> starts;
    for (const ProbedChapter& chapter : m_chapters) {
        // Rounded, not cut: 1.9996 s gives 2000 ms rather than 1999.
        starts << qint64(std::llround(chapter.start_seconds * 1000.0));
    }
    return starts;
}

void ChapterChooser::set_chapters(const QList<ProbedChapter>& chapters, qint64 bar_offset_ms)
{
    m_chapters = chapters;
    // The offset goes into the marks only. A chapter at 2000 ms with an offset of 60000 is marked
    // at 62000, yet its entry still seeks to 2000 within the file.
    QList<qint64> marks = starts_ms();
    for (qint64& mark : marks) {
        mark += bar_offset_ms;
    }
    m_bar->set_marks(marks);
    fill_menu();
    setVisible(!m_chapters.isEmpty());
}

void ChapterChooser::fill_menu()
{
    m_menu->clear();
    const QList<qint64> starts = starts_ms();
    const int playing = chapter_at(starts, m_position());
    for (int i = 0; i < m_chapters.size(); ++i) {
        const QString name = m_chapters.at(i).title.isEmpty() ? QStringLiteral("Chapitre %1").arg(i + 1)
                                                              : m_chapters.at(i).title;
        // Name and time go in through one arg() call, so a "%3" inside a title is not taken for a
        // placeholder. The tab puts the time in the menu's shortcut column.
        QAction* action =
            m_menu->addAction(QStringLiteral("%1. %2\t%3").arg(i + 1).arg(name, format_ms(starts.at(i))));
        action->setCheckable(true);
        action->setChecked(i == playing);
        const qint64 start = starts.at(i);
        connect(action, &QAction::triggered, this, [this, start] { m_seek(start); });
    }
}

bool ChapterChooser::jump(int step)
{
    const std::optional<qint64> target = chapter_jump_target(starts_ms(), m_position(), step);
    if (!target) {
        return false;
    }
    m_seek(*target);
    return true;
}

} // namespace orvela
