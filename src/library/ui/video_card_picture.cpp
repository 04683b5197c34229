// SPDX-License-Identifier: GPL-3.0-or-later
// The card's picture: the thumbnail, the frames of the hover preview, the pointer and the
// shadow that follows it.
#include "library/ui/video_card.h"

#include <QEnterEvent>
#include <QFutureWatcher>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include "app/ui/style_names.h"
#include "app/worker_pool.h"
#include "library/ui/card_image_cache.h"
#include "library/ui/card_thumbnail_painter.h"
#include "media/hover_preview_frames.h"

namespace orvela {

namespace {

constexpr int kNoPreviewNoticeMs = 900;
// The thumbnail width the card is designed around, used until the label is laid out.
constexpr int kDefaultThumbWidth = 290;

} // namespace

void VideoCard::set_thumbnail(const QString& path, bool preview_mode)
{
    m_thumb_notice->hide();
    m_canvas_path = path;
    m_canvas_preview = preview_mode;
    m_has_canvas = true;
    m_fitted_size = QSize();
    show_canvas();
}

void VideoCard::show_canvas()
{
    if (!m_has_canvas) {
        return;
    }
    // A card made for a view is laid out when it is shown, and painted then at its own width;
    // painting it before at the width it is designed around would ask for a picture nobody sees.
    if (m_thumb_width == 0 && parentWidget()) {
        return;
    }
    const int width = m_thumb_width > 0 ? m_thumb_width : kDefaultThumbWidth;
    const QSize target(width, THUMB_HEIGHT);
    if (target == m_fitted_size) {
        return;
    }
    // Painted at the frame's own size, posters and hover frames alike, so the picture fills
    // the frame with the progress strip along its bottom edge and keeps its size on hover.
    QString key;
    const QImage cover = CardPictures::shared().cover(m_canvas_path, target, &key);
    if (cover.isNull()) {
        // Decoded on a worker; until then a hover frame leaves the one before it (or the
        // poster) in place, and anything else shows the bare canvas with the badges, never
        // the picture of the row the card showed before.
        m_waiting_key = key;
        m_waiting_size = target;
        if (!m_shows_row_picture || !m_canvas_preview) {
            paint_canvas(QImage(), target);
            m_shows_row_picture = false;
            m_fitted_size = QSize();
        }
        return;
    }
    m_waiting_key.clear();
    paint_canvas(cover, target);
}

void VideoCard::paint_canvas(const QImage& cover, const QSize& target)
{
    m_thumb->setPixmap(QPixmap::fromImage(compose_card_thumbnail(cover, m_canvas_preview, m_duration_text,
                                                                 m_progress_ratio, m_score_text, target)));
    if (!cover.isNull()) {
        m_fitted_size = target;
        m_shows_row_picture = true;
    }
}

void VideoCard::picture_arrived(const QString& key, const QImage& cover)
{
    // Only the picture the card waits for: one asked before a rebind, a resize or the next
    // hover frame is dropped.
    if (key.isEmpty() || key != m_waiting_key || !m_has_canvas) {
        return;
    }
    m_waiting_key.clear();
    paint_canvas(cover, m_waiting_size);
}

void VideoCard::update_media(const QString& poster, const QString& duration_text)
{
    m_media_complete = false;
    if (!poster.isEmpty()) {
        m_visual_path = poster;
    }
    if (!duration_text.isEmpty()) {
        m_duration_text = duration_text;
    }
    // A hover slideshow or its notice keeps the thumbnail; the poster is painted again,
    // with the new values, when it ends.
    if (m_has_canvas && !m_canvas_preview && !m_preview_loading) {
        set_thumbnail(m_visual_path);
    }
}

void VideoCard::show_thumb_notice(const QString& text)
{
    // Over the picture's top-left corner, clear of the duration and the progress strip.
    m_thumb_notice->setText(text);
    m_thumb_notice->adjustSize();
    m_thumb_notice->move(8, 8);
    m_thumb_notice->show();
    m_thumb_notice->raise();
}

void VideoCard::start_hover_preview()
{
    if (!m_hovered || m_preview_loading) {
        return;
    }
    if (!m_preview_frames.isEmpty()) {
        m_preview_index = 0;
        m_preview_timer->start();
        show_next_preview_frame();
        return;
    }

    m_preview_loading = true;
    const int request_id = ++m_preview_request_id;
    show_thumb_notice(QStringLiteral("Preview..."));

    // The worker gets its own copies; it never sees the card. It decodes the frames at the
    // thumbnail's size too, so the slideshow only composes them.
    const QString path = m_row.path();
    double duration = m_row.real(QStringLiteral("duration"));
    if (!std::isfinite(duration)) {
        duration = 0.0;
    }
    const QSize size(m_thumb_width > 0 ? m_thumb_width : kDefaultThumbWidth, THUMB_HEIGHT);

    struct Frames {
        QStringList paths;
        QList<QImage> covers;
    };
    // The watcher is a child of the card: once the card is gone nothing is delivered, and
    // the worker finishes on its own with nobody listening.
    auto* watcher = new QFutureWatcher<Frames>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, request_id, size] {
        watcher->deleteLater();
        Frames frames;
        try {
            const QFuture<Frames> future = watcher->future();
            if (future.isCanceled() || future.resultCount() == 0) {
                return;
            }
            frames = future.result();
        } catch (...) {
            // A builder that failed without a list sends nothing back: the card keeps
            // "Preview..." until the pointer leaves, and the next hover asks again.
            return;
        }
        for (qsizetype i = 0; i < frames.paths.size() && i < frames.covers.size(); ++i) {
            CardPictures::shared().keep(frames.paths.at(i), size, frames.covers.at(i));
        }
        emit preview_ready(request_id, frames.paths);
    });
    watcher->setFuture(QtConcurrent::run(worker_pool(), [path, duration, size] {
        Frames frames;
        frames.paths = build_hover_preview_frames(path, duration);
        for (const QString& frame : std::as_const(frames.paths)) {
            frames.covers.append(decode_card_cover(frame, size));
        }
        return frames;
    }));
}

void VideoCard::apply_preview_frames(int request_id, const QStringList& frames)
{
    if (request_id != m_preview_request_id) {
        return; // an older request finished after a newer one started
    }
    m_preview_loading = false;
    if (!m_hovered) {
        set_thumbnail(m_visual_path);
        return;
    }
    m_preview_frames = frames;
    if (!m_preview_frames.isEmpty()) {
        m_preview_index = 0;
        m_preview_timer->start();
        show_next_preview_frame();
        return;
    }
    show_thumb_notice(QStringLiteral("Pas de preview"));
    // With the card as context the repaint dies with the card; a newer request that
    // started meanwhile keeps its own "Preview..." text.
    QTimer::singleShot(kNoPreviewNoticeMs, this, [this, request_id] {
        if (request_id == m_preview_request_id && !m_preview_loading) {
            set_thumbnail(m_visual_path);
        }
    });
}

void VideoCard::show_next_preview_frame()
{
    if (m_preview_frames.isEmpty()) {
        return;
    }
    const QString frame = m_preview_frames.at(m_preview_index % m_preview_frames.size());
    ++m_preview_index;
    set_thumbnail(frame, true);
}

void VideoCard::mousePressEvent(QMouseEvent* event)
{
    // Presses on the card's buttons are taken by the buttons and never get here.
    const QPointer<VideoCard> self(this);
    emit select_requested(video_id());
    if (self) {
        QFrame::mousePressEvent(event);
    }
}

void VideoCard::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The first click already selected the video. QWidget's own double-click handling
    // would call mousePressEvent again and select it a second time after the play, so
    // the default press handling is called directly.
    const QPointer<VideoCard> self(this);
    emit play_requested(video_id());
    if (self) {
        QFrame::mousePressEvent(event);
    }
}

void VideoCard::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    show_hover_look(true);
    m_hover_delay_timer->start();
    QFrame::enterEvent(event);
}

void VideoCard::leaveEvent(QEvent* event)
{
    m_hovered = false;
    m_hover_delay_timer->stop();
    m_preview_timer->stop();
    m_preview_loading = false;
    set_thumbnail(m_visual_path);
    show_hover_look(false);
    QFrame::leaveEvent(event);
}

void VideoCard::show_hover_look(bool hovered)
{
    set_style_name(this, hovered ? QStringLiteral("CardSelected") : QStringLiteral("Card"));
    if (hovered) {
        set_hover_shadow();
    } else {
        set_rest_shadow();
    }
}

bool VideoCard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_title && event->type() == QEvent::Resize) {
        fit_texts();
    }
    if (watched == m_thumb && event->type() == QEvent::Resize) {
        const int width = static_cast<QResizeEvent*>(event)->size().width();
        if (width > 0 && width != m_thumb_width) {
            m_thumb_width = width;
            show_canvas();
        }
    }
    return QFrame::eventFilter(watched, event);
}

void VideoCard::set_rest_shadow()
{
    m_shadow->setBlurRadius(18);
    m_shadow->setOffset(0, 6);
    m_shadow->setColor(QColor(0, 0, 0, 120));
}

void VideoCard::set_hover_shadow()
{
    m_shadow->setBlurRadius(34);
    m_shadow->setOffset(0, 12);
    m_shadow->setColor(QColor(122, 60, 255, 170));
}

} // namespace orvela
