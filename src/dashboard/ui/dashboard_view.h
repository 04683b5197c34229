// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QString>

#include <optional>

#include "dashboard/dashboard_sections.h"
#include "library/video_row.h"

class QFrame;
class QGridLayout;
class QTimer;

namespace orvela {

class CardContext;
class CardListView;

// The home view: the featured banner, then one sideways row per list, one block under
// another on a page of its own that scrolls. A row is a title, a subtitle, a badge counting
// its videos, and a line of cards (a CardListView over the row's own model) that the
// keyboard walks: Left/Right along a row, Up/Down to the card across in the row above or
// below. Tab enters the rows once, on the row last walked.
class DashboardView : public QScrollArea {
    Q_OBJECT

public:
    // The row's width range for a card, and the gap between two cards.
    static constexpr int CARD_MIN_WIDTH = 260;
    static constexpr int CARD_MAX_WIDTH = 300;
    static constexpr int CARD_SPACING = 14;

    explicit DashboardView(CardContext& context, QWidget* parent = nullptr);

    QWidget* cards_root() const { return m_cards_root; }
    QGridLayout* grid() const { return m_grid; }

    // Empties the view for the view named view_key: another view starts at the top, a reload
    // of the same one (a flag toggled) stays where the user was. The rows taken out go once
    // the event loop runs again: a reload is often started by a button of one of their cards.
    void clear_for_view(const QString& view_key);

    // In a window too low for the banner and a row of cards together, the first row comes
    // before the banner, so one row of cards shows without scrolling. Read when the view is
    // built.
    void set_banner_after_first_row(bool after) { m_banner_after_first_row = after; }

    // Scrolls the least that shows the whole banner (after "Autre suggestion" replaced it).
    void bring_banner_into_view();

    // The banner of the featured video; info_line is already joined.
    void add_hero(const VideoRow& hero, const QString& title, const QString& info_line,
                  const QString& poster_path);

    // One horizontal row of at most limit cards, or null when there is nothing to show. The
    // ids shown are added to display_ids, each once.
    QFrame* create_horizontal_video_row(const QString& title, const QList<VideoRow>& rows,
                                        const QString& subtitle, int limit, QList<qint64>& display_ids);

    // Every non-empty section as a row; returns how many cards they hold and, in first_id,
    // the first video of the first row when first_id holds nothing yet. The ids of every row
    // are in display_ids at once, but only the rows that fill the view are placed now: the
    // others follow one per turn of the event loop (building() until then), so that the first
    // screenful is painted without waiting for the rest.
    int add_sections(const QList<DashboardSection>& sections, QList<qint64>& display_ids,
                     std::optional<qint64>& first_id);

    // More rows for the view on screen, read after it was shown: under the others, one per
    // turn of the event loop like the later rows of add_sections. Returns how many cards they
    // hold; their ids are added to display_ids.
    int append_sections(const QList<DashboardSection>& sections, QList<qint64>& display_ids);

    // Rows of the view are still waiting to be placed.
    bool building() const { return !m_waiting_sections.isEmpty(); }
    // The row blocks placed so far, top to bottom.
    QList<QFrame*> row_blocks() const;
    // The line of cards of a row block.
    static CardListView* line_of(const QFrame* block);

    // Marks the selected video's cards.
    void set_selected_id(std::optional<qint64> id);

    // Puts a poster (when not empty) and a fresh info line found later on the video's banner.
    void show_banner_media(qint64 id, const QString& info_line, const QString& poster);

    // Puts a poster or duration found after the cards were made on every card of the video.
    void show_card_media(qint64 id, const QString& poster, const QString& duration_text);

    // "12 suggestions", "1 suggestion"
    static QString count_text(int cards);
    // A row's badge: "1 sélection", "18 sélections"
    static QString badge_text(int cards);

signals:
    // The last row of the view is placed.
    void built();
    void other_requested();
    void play_from_start_requested(qint64 id);
    void favorite_requested(qint64 id);
    // What a row's cards ask for.
    void card_select_requested(qint64 id);
    void card_play_requested(qint64 id);
    void card_external_requested(qint64 id);
    void card_shorts_requested(qint64 id);
    void card_favorite_requested(qint64 id);
    void card_watched_requested(qint64 id);
    void card_protect_requested(qint64 id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void clear();
    // A block on a row of its own, under what is there.
    void append_row(QWidget* widget);
    // Puts the non-empty sections after the waiting ones and their ids in display_ids; the
    // first video of the first, when first_id is given and holds nothing yet. Returns how
    // many cards they hold.
    int queue_sections(const QList<DashboardSection>& sections, QList<qint64>& display_ids,
                       std::optional<qint64>* first_id);
    // The block of the next waiting section, under the others; its cards in view are painted
    // with it, those beside them composed over the next turns.
    QFrame* place_next_section();
    void place_later_section();
    // The banner waiting for the first row, once that row is placed (or there is none).
    void place_waiting_banner();
    // The block of a row: its head and its line of cards.
    QFrame* make_row_block(const QString& title, const QString& subtitle, const QList<VideoRow>& rows);
    // The keyboard leaves a row's line for the one above or below (a page of them with page).
    void leave_line(CardListView* from, int direction, bool page, int global_x);
    // Tab enters the rows on this line.
    void make_tab_entry(CardListView* line);

    CardContext& m_context;
    QWidget* m_cards_root = nullptr;
    QGridLayout* m_grid = nullptr;
    int m_next_row = 0;
    bool m_banner_after_first_row = false;
    // The banner waiting for the first row to be placed.
    QWidget* m_waiting_banner = nullptr;
    // The sections whose rows are not placed yet, in order.
    QList<DashboardSection> m_waiting_sections;
    QTimer* m_build_timer = nullptr;
    QString m_shown_view;
    // The rows' lines of cards, top to bottom.
    QList<QPointer<CardListView>> m_lines;
    std::optional<qint64> m_selected;
};

} // namespace orvela
