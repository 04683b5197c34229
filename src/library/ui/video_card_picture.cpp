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
    const int width = m_thumb_width > 0 ? m_thumb_width : kDefaultThumbWidth;
    const QSize target(width, THUMB_HEIGHT);
    if (target == m_fitted_size) {
        return;
    }
    // Painted at the frame's own size, posters and hover frames alike, so the picture fills
    // the frame with the progress strip along its bottom edge and keeps its size on hover.
    m_thumb->setPixmap(QPixmap::fromImage(paint_card_thumbnail(
        m_canvas_path, m_canvas_preview, m_duration_text, m_progress_ratio, m_score_text, target)));
    m_fitted_size = target;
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

void VideoCard::show_thumb_text(const QString& text)
{
    m_has_canvas = false;
    m_fitted_size = QSize();
    m_thumb->setText(text);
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
    show_thumb_text(QStringLiteral("Preview..."));

    // The worker gets its own copies; it never sees the card.
    const QString path = m_row.path();
    double duration = m_row.real(QStringLiteral("duration"));
    if (!std::isfinite(duration)) {
        duration = 0.0;
    }

    // The watcher is a child of the card: once the card is gone nothing is delivered, and
    // the worker finishes on its own with nobody listening.
    auto* watcher = new QFutureWatcher<QStringList>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, request_id] {
        watcher->deleteLater();
        QStringList frames;
        try {
            const QFuture<QStringList> future = watcher->future();
            if (future.isCanceled() || future.resultCount() == 0) {
                return;
            }
            frames = future.result();
        } catch (...) {
            // A builder that failed without a list sends nothing back: the card keeps
            // "Preview..." until the pointer leaves, and the next hover asks again.
            return;
        }
        emit preview_ready(request_id, frames);
    });
    watcher->setFuture(QtConcurrent::run(
        worker_pool(), [path, duration] { return build_hover_preview_frames(path, duration); }));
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
    show_thumb_text(QStringLiteral("Pas de preview"));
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
    set_style_name(this, QStringLiteral("CardSelected"));
    set_hover_shadow();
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
    set_style_name(this, QStringLiteral("Card"));
    set_rest_shadow();
    QFrame::leaveEvent(event);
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
