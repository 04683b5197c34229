// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/ui/video_card.h"

#include "library/video_rules.h"

#include <cmath>

#include <QColor>
#include <QEnterEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFutureWatcher>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QSizePolicy>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "app/ui/elided_text.h"
#include "app/worker_pool.h"
#include "app/ui/style_names.h"
#include "library/ui/card_context.h"
#include "library/ui/card_image_cache.h"
#include "library/ui/card_shadow.h"
#include "library/ui/card_thumbnail_painter.h"
#include "library/video_presentation.h"
#include "library/video_display_title.h"
#include "media/hover_preview_frames.h"

namespace orvela {

namespace {

// 420 ms so a pointer sweeping across the grid starts nothing.
constexpr int kHoverDelayMs = 420;
constexpr int kSlideshowStepMs = 620;

bool flag_set(const VideoRow& row, const QString& name)
{
    return row.integer(name) != 0;
}

// Its look comes from the application's sheet, by the object name.
QLabel* make_label(const QString& text, const char* object_name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(object_name));
    return label;
}

} // namespace

VideoCard::VideoCard(const VideoRow& row, CardContext& context, QWidget* parent) : QFrame(parent), m_row(row)
{
    read_context(context);

    m_preview_timer = new QTimer(this);
    m_preview_timer->setInterval(kSlideshowStepMs);
    connect(m_preview_timer, &QTimer::timeout, this, &VideoCard::show_next_preview_frame);

    m_hover_delay_timer = new QTimer(this);
    m_hover_delay_timer->setSingleShot(true);
    m_hover_delay_timer->setInterval(kHoverDelayMs);
    connect(m_hover_delay_timer, &QTimer::timeout, this, &VideoCard::start_hover_preview);

    // Queued even when emitted on this thread, so a result is always applied from the
    // event loop, never in the middle of whatever emitted it.
    connect(this, &VideoCard::preview_ready, this, &VideoCard::apply_preview_frames, Qt::QueuedConnection);
    // Thumbnails are decoded on workers; the answer for this card's picture comes here.
    connect(&CardPictures::shared(), &CardPictures::picture_ready, this, &VideoCard::picture_arrived);

    setObjectName(QStringLiteral("Card"));
    setCursor(Qt::PointingHandCursor);
    setMinimumWidth(MIN_WIDTH);
    setMaximumWidth(MAX_WIDTH);

    m_shadow = new CardShadow(this);
    set_rest_shadow();
    setGraphicsEffect(m_shadow);

    build_layout();
}

VideoCard::~VideoCard() = default;

void VideoCard::read_context(CardContext& context)
{
    // The poster and duration look-ups may store what they find; the order matters.
    m_visual_path = context.ensure_row_poster_path(m_row);
    m_duration_text = context.duration_label_for_row(m_row);
    m_progress_ratio = context.progress_ratio_for_row(m_row);
    m_score_text = context.orvela_score_label_for_row(m_row);
    m_media_complete = !m_visual_path.isEmpty() && !m_duration_text.isEmpty();
    // The window's selection, for a card made or given a row after it was marked.
    set_selected(context.is_selected_video(m_row.id()));
}

bool VideoCard::shows_unchanged(const VideoRow& row, CardContext& context)
{
    if (!m_media_complete || row != m_row) {
        return false;
    }
    // Asked in the constructor's order; the poster test also sees a poster file that went.
    return context.ensure_row_poster_path(row) == m_visual_path &&
           context.duration_label_for_row(row) == m_duration_text &&
           context.progress_ratio_for_row(row) == m_progress_ratio &&
           context.orvela_score_label_for_row(row) == m_score_text;
}

void VideoCard::set_selected(bool selected)
{
    set_style_property(this, "selected", selected);
}

bool VideoCard::is_selected() const
{
    return property("selected").toBool();
}

void VideoCard::set_focused(bool focused)
{
    set_style_property(this, "focused", focused);
}

void VideoCard::rebind(const VideoRow& row, CardContext& context)
{
    // The mark was for the old row's video.
    set_selected(false);
    reset_preview();
    // Whatever the label shows belongs to the old row.
    m_shows_row_picture = false;
    m_row = row;
    read_context(context);
    set_thumbnail(m_visual_path);
    fill_row_widgets();
}

void VideoCard::reset_preview()
{
    m_hover_delay_timer->stop();
    m_preview_timer->stop();
    m_preview_frames.clear();
    m_preview_index = 0;
    m_preview_loading = false;
    // A frame request still running for the old row is dropped on arrival.
    ++m_preview_request_id;
}

void VideoCard::build_layout()
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(10, 10, 10, 12);
    m_layout->setSpacing(8);

    m_thumb = make_label(QString(), "CardThumb", this);
    m_thumb->setFixedHeight(THUMB_HEIGHT);
    m_thumb->setAlignment(Qt::AlignCenter);
    // The image is fitted to whatever width the label gets; it must not widen the card.
    m_thumb->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_thumb->installEventFilter(this);
    m_layout->addWidget(m_thumb);
    m_thumb_notice = make_label(QString(), "CardThumbNotice", m_thumb);
    m_thumb_notice->hide();
    set_thumbnail(m_visual_path);

    m_badges = new QHBoxLayout;
    m_badges->setSpacing(6);
    m_type_badge = make_label(QString(), "CardBadge", this);
    m_badges->addWidget(m_type_badge);
    m_badges->addStretch();
    m_layout->addLayout(m_badges);

    // Two lines at most, whatever the title: every card of a kind has the same height, so a
    // page of cards is laid out without measuring each one.
    m_title = make_label(QString(), "CardTitle", this);
    m_title->setWordWrap(true);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_title->setMinimumHeight(48);
    m_title->setMaximumHeight(48);
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_title->installEventFilter(this);
    m_layout->addWidget(m_title);

    // One line, cut with "…"; the whole text is the tooltip.
    m_details = make_label(QString(), "CardDetails", this);
    m_details->setWordWrap(true);
    m_details->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_details->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_details->ensurePolished();
    m_details->setFixedHeight(QFontMetrics(m_details->font()).lineSpacing() + 2);
    m_layout->addWidget(m_details);

    m_plays = make_label(QString(), "CardPlays", this);
    m_layout->addWidget(m_plays);

    // A card given more height than it needs keeps its buttons at the bottom, in line with
    // the cards beside it.
    m_layout->addStretch(1);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(6);
    auto add_action = [this, actions](const QString& text, int stretch, void (VideoCard::*signal)(qint64)) {
        auto* button = new QPushButton(text, this);
        // The id is read at the click: a card given to another row acts on that row.
        connect(button, &QPushButton::clicked, this, [this, signal] { emit(this->*signal)(video_id()); });
        actions->addWidget(button, stretch);
        return button;
    };
    add_action(QStringLiteral("Lire"), 2, &VideoCard::play_requested)
        ->setObjectName(QStringLiteral("Primary"));
    add_action(QStringLiteral("↗"), 1, &VideoCard::external_requested)
        ->setAccessibleName(QStringLiteral("Ouvrir dans le lecteur du système"));
    add_action(QStringLiteral("♥"), 1, &VideoCard::favorite_requested)
        ->setAccessibleName(QStringLiteral("Favori"));
    add_action(QStringLiteral("✓"), 1, &VideoCard::watched_requested)
        ->setAccessibleName(QStringLiteral("Vu / non vu"));
    m_protect_button = add_action(QStringLiteral("🔒"), 1, &VideoCard::protect_requested);
    m_layout->addLayout(actions);

    fill_row_widgets();
}

void VideoCard::fill_row_widgets()
{
    const bool short_video = is_short(m_row);

    const QString kind = video_kind_label(m_row);
    QString badge_kind = QStringLiteral("other");
    if (short_video) {
        badge_kind = QStringLiteral("short");
    } else if (kind == QLatin1String("Film")) {
        badge_kind = QStringLiteral("film");
    }
    m_type_badge->setText(kind);
    // Styled again only when the kind changes.
    set_style_property(m_type_badge, "kind", badge_kind);

    struct Mark {
        const char* column;
        QString text;
        const char* object_name;
    };
    static const Mark kMarks[] = {
        {"favorite", QStringLiteral("♥"), "CardFavourite"},
        {"watched", QStringLiteral("✓ Vu"), "CardWatched"},
        {"protected", QStringLiteral("🔒"), "CardProtected"},
    };
    QStringList wanted;
    for (const Mark& mark : kMarks) {
        if (flag_set(m_row, QString::fromLatin1(mark.column))) {
            wanted << mark.text;
        }
    }
    QStringList shown;
    for (const QLabel* mark : std::as_const(m_marks)) {
        shown << mark->text();
    }
    if (wanted != shown) {
        qDeleteAll(m_marks);
        m_marks.clear();
        for (const Mark& mark : kMarks) {
            if (wanted.contains(mark.text)) {
                QLabel* label = make_label(mark.text, mark.object_name, this);
                // After the type badge and the marks before it, before the closing stretch.
                m_badges->insertWidget(int(1 + m_marks.size()), label);
                // At once: a layout shows what it is given on a shown card only from the event
                // loop, and a card that is drawn now must have its marks.
                label->show();
                m_marks << label;
            }
        }
    }

    m_title_text = display_title(m_row);
    m_details_text = details_text(m_row);
    m_details->setToolTip(m_details_text);
    m_title->setToolTip(m_title_text);
    m_fitted_text_width = -1;
    fit_texts();

    m_plays->setText(play_count_text(m_row));

    if (short_video && !m_shorts_row) {
        m_shorts_row = new QHBoxLayout;
        m_shorts_row->setSpacing(0);
        auto* shorts_button = new QPushButton(QStringLiteral("⚡ Short"), this);
        shorts_button->setObjectName(QStringLiteral("Purple"));
        // The smaller Shorts button of a card.
        shorts_button->setProperty("card", true);
        connect(shorts_button, &QPushButton::clicked, this, [this] { emit shorts_requested(video_id()); });
        m_shorts_row->addWidget(shorts_button);
        shorts_button->show();
        m_shorts_row->addStretch();
        // Under the play count, before the stretch and the action row.
        m_layout->insertLayout(m_layout->indexOf(m_plays) + 1, m_shorts_row);
    } else if (!short_video && m_shorts_row) {
        while (QLayoutItem* item = m_shorts_row->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        delete m_shorts_row;
        m_shorts_row = nullptr;
    }

    const bool protected_video = flag_set(m_row, QStringLiteral("protected"));
    m_protect_button->setText(protected_video ? QStringLiteral("🔓") : QStringLiteral("🔒"));
    m_protect_button->setAccessibleName(protected_video ? QStringLiteral("Retirer de l'espace protégé")
                                                        : QStringLiteral("Protéger"));
    // What a screen reader says of the card: "Alien, 1979, film, 1 h 57, favori".
    setAccessibleName(card_accessible_text(m_row));
    setAccessibleDescription(m_details_text);
}

void VideoCard::fit_texts()
{
    const int width =
        m_title->width() > 0 && m_title->testAttribute(Qt::WA_Resized) ? m_title->contentsRect().width() : 0;
    if (width == m_fitted_text_width && width > 0) {
        return;
    }
    m_fitted_text_width = width;
    m_title->ensurePolished();
    m_title->setText(elide_to_lines(m_title_text, m_title->font(), width, 2));
    m_details->setText(elide_to_lines(m_details_text, m_details->font(), width, 1));
}

bool VideoCard::is_short(const VideoRow& row)
{
    return is_short_video(row);
}

QString VideoCard::display_title(const VideoRow& row)
{
    return video_display_title(row);
}

QString VideoCard::badge_text(const VideoRow& row)
{
    return video_kind_label(row);
}

QString VideoCard::details_text(const VideoRow& row)
{
    const QStringList parts = video_detail_parts(row);
    return parts.isEmpty() ? QStringLiteral("Vidéo locale") : parts.join(QStringLiteral(" • "));
}

} // namespace orvela
