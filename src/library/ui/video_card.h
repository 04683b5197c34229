// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFrame>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include "library/video_row.h"

class QEnterEvent;
class QEvent;
class QGraphicsDropShadowEffect;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QMouseEvent;
class QTimer;

namespace orvela {

class CardContext;

// The tile of one video in the grid and in the home rows: a composed thumbnail, a type
// badge and flag marks, the title (two lines at most), a line of details, the play count
// and buttons. It reads its video when built and never refreshes itself: every action that
// changes a video reloads the view. A grid that scrolls gives a card that left the view to
// a row that enters it (rebind). Actions are not carried out here; the card asks for them
// by signal with its video id and the window decides.
//
// Resting the pointer on the card for 420 ms plays a slideshow of frames taken from the
// video; the frames are built on a worker thread and come back through preview_ready.
class VideoCard : public QFrame {
    Q_OBJECT

public:
    // Asks the context, in this order, for the poster, the duration label, the progress
    // ratio and the score label of the row.
    VideoCard(const VideoRow& row, CardContext& context, QWidget* parent = nullptr);
    ~VideoCard() override;

    // The card shows another row from now on, asking the context as the constructor does;
    // a hover preview under way is dropped.
    void rebind(const VideoRow& row, CardContext& context);

    // Marks the card as the one of the selected video (the [selected="true"] look of the
    // application's sheet), or not. A card given to another row loses its mark.
    void set_selected(bool selected);
    bool is_selected() const;
    // Marks the card as the one the keyboard is on (the [focused="true"] ring of the sheet).
    void set_focused(bool focused);
    // The look of a card under the pointer (the "CardSelected" name and the violet glow), or
    // the look at rest; the pointer's own enter and leave set it too.
    void show_hover_look(bool hovered);
    // The thumbnail waits for its picture, decoded on a worker.
    bool picture_pending() const { return !m_waiting_key.isEmpty(); }

    // The card's width range in the grid; a home row narrows it.
    static constexpr int MIN_WIDTH = 270;
    static constexpr int MAX_WIDTH = 340;
    // The thumbnail's height.
    static constexpr int THUMB_HEIGHT = 150;

    // Whether this card, built earlier, is exactly what a new card for row would be: the same
    // stored values and the same answers from the context. A card still waiting for a missing
    // poster or duration never is.
    bool shows_unchanged(const VideoRow& row, CardContext& context);
    // False once nothing can be shown unchanged by this card: it waits for a missing poster
    // or duration, or got one.
    bool reusable() const { return m_media_complete; }

    qint64 video_id() const { return m_row.id(); }
    const VideoRow& row() const { return m_row; }
    QString visual_path() const { return m_visual_path; }
    QString duration_text() const { return m_duration_text; }
    double progress_ratio() const { return m_progress_ratio; }
    QString score_text() const { return m_score_text; }
    QStringList preview_frames() const { return m_preview_frames; }
    int preview_index() const { return m_preview_index; }
    bool preview_loading() const { return m_preview_loading; }
    int preview_request_id() const { return m_preview_request_id; }
    QTimer* preview_timer() const { return m_preview_timer; }
    QTimer* hover_delay_timer() const { return m_hover_delay_timer; }
    QGraphicsDropShadowEffect* shadow() const { return m_shadow; }
    QLabel* thumb() const { return m_thumb; }
    // Whether the pointer is over the card, as told by the last enter or leave event.
    bool hovered() const { return m_hovered; }

    // A short is a video whose stored duration reads as a number above 0 and below 60 s.
    static bool is_short(const VideoRow& row);
    // The title, or the file name without its extension when the title is empty.
    static QString display_title(const VideoRow& row);
    // Year, "S01E05" (only with both season and episode) and folder, joined by " • ";
    // "Vidéo locale" when none of them is there.
    static QString details_text(const VideoRow& row);
    // The type badge: "Short" for a short, else the media type, else "Vidéo".
    static QString badge_text(const VideoRow& row);

public slots:
    // Paints the thumbnail from an image file (empty or unreadable: the placeholder);
    // preview_mode adds the "PREVIEW" mark of hover frames.
    void set_thumbnail(const QString& path, bool preview_mode = false);
    void start_hover_preview();
    void apply_preview_frames(int request_id, const QStringList& frames);
    void show_next_preview_frame();
    // A poster or duration found after the card was built; empty texts change nothing.
    void update_media(const QString& poster, const QString& duration_text);

signals:
    // Frames built for the hover request `request_id` (possibly none).
    void preview_ready(int request_id, const QStringList& frames);

    void select_requested(qint64 video_id);
    void play_requested(qint64 video_id);
    void shorts_requested(qint64 video_id);
    void external_requested(qint64 video_id);
    void favorite_requested(qint64 video_id);
    void watched_requested(qint64 video_id);
    void protect_requested(qint64 video_id);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_layout();
    void read_context(CardContext& context);
    // Texts, badges, marks and buttons of m_row.
    void fill_row_widgets();
    void fit_texts();
    void reset_preview();
    void set_rest_shadow();
    void set_hover_shadow();
    // A short word over the picture while hover frames load or when there are none; the
    // poster stays under it.
    void show_thumb_notice(const QString& text);
    void show_canvas();
    // Composes the thumbnail on a picture scaled to `target` (null: the bare canvas).
    void paint_canvas(const QImage& cover, const QSize& target);
    void picture_arrived(const QString& key, const QImage& cover);

    VideoRow m_row;
    QString m_visual_path;
    QString m_duration_text;
    double m_progress_ratio = 0.0;
    QString m_score_text;

    QStringList m_preview_frames;
    int m_preview_index = 0;
    bool m_preview_loading = false;
    int m_preview_request_id = 0;
    bool m_hovered = false;

    QTimer* m_preview_timer = nullptr;
    QTimer* m_hover_delay_timer = nullptr;
    QGraphicsDropShadowEffect* m_shadow = nullptr;
    QLabel* m_thumb = nullptr;
    QLabel* m_thumb_notice = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QHBoxLayout* m_badges = nullptr;
    QLabel* m_type_badge = nullptr;
    QList<QLabel*> m_marks;
    QLabel* m_title = nullptr;
    QLabel* m_details = nullptr;
    QLabel* m_plays = nullptr;
    QHBoxLayout* m_shorts_row = nullptr; // only for a short
    QPushButton* m_protect_button = nullptr;
    // The texts as they are; the labels show them cut to their lines.
    QString m_title_text;
    QString m_details_text;
    int m_fitted_text_width = -1;
    // What the thumbnail shows (an image file, with or without the preview mark), painted
    // again only when the label's size changes the fitted size; no canvas while the label
    // shows a text.
    QString m_canvas_path;
    bool m_canvas_preview = false;
    bool m_has_canvas = false;
    QSize m_fitted_size;
    // The picture asked for and not come yet, and the size it was asked at.
    QString m_waiting_key;
    QSize m_waiting_size;
    // The label shows a picture of this card's row (not the bare canvas, not another row's).
    bool m_shows_row_picture = false;
    // The label's width as last laid out; 0 until its first resize event.
    int m_thumb_width = 0;
    // Poster and duration both came from what is stored, and nothing arrived later.
    bool m_media_complete = false;
};

} // namespace orvela
