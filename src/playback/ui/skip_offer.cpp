// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/ui/skip_offer.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace orvela {

namespace {

// Readable over a white sky as over a night scene: a dark veil under white letters, a light
// rim; the program's violet under the pointer.
const char* const kButtonStyle =
    "QPushButton#SkipOffer { background: rgba(12,12,14,0.86); color: #ffffff; "
    "border: 2px solid rgba(255,255,255,0.88); border-radius: 8px; "
    "padding: 12px 26px; font-size: 14pt; font-weight: 800; }"
    "QPushButton#SkipOffer:hover { background: #7a3cff; border-color: #9b75ff; }";
constexpr int kMargin = 36;

qint64 ms_of(double seconds)
{
    return qint64(seconds * 1000.0);
}

} // namespace

SkipOffer::SkipOffer(QWidget* picture) : QObject(picture), m_picture(picture)
{
    m_button = new QPushButton(picture);
    m_button->setObjectName(QStringLiteral("SkipOffer"));
    m_button->setStyleSheet(QString::fromLatin1(kButtonStyle));
    m_button->setCursor(Qt::PointingHandCursor);
    // The window keeps the keys (Space, I, Escape...).
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->hide();
    connect(m_button, &QPushButton::clicked, this, &SkipOffer::clicked);
    m_countdown = new QTimer(this);
    m_countdown->setInterval(1000);
    connect(m_countdown, &QTimer::timeout, this, &SkipOffer::tick);
    picture->installEventFilter(this);
}

void SkipOffer::set_marks(const EpisodeMarks& marks, bool has_next, bool count_down)
{
    m_marks = marks;
    m_has_next = has_next;
    m_count_down = count_down;
    m_intro_done = false;
    m_next_done = false;
    show_as(Showing::Nothing);
}

void SkipOffer::position_changed(qint64 ms)
{
    Showing wanted = Showing::Nothing;
    if (const auto& intro = m_marks.intro) {
        if (ms < ms_of(intro->start)) {
            m_intro_done = false;
        } else if (ms < ms_of(intro->end) - INTRO_END_MARGIN_MS && !m_intro_done) {
            if (m_automatic) {
                m_intro_done = true;
                emit seek_requested(ms_of(intro->end));
                return;
            }
            wanted = Showing::Intro;
        }
    }
    if (const auto& credits = m_marks.credits; credits && m_has_next) {
        if (ms < ms_of(credits->start)) {
            m_next_done = false;
        } else if (!m_next_done) {
            if (m_automatic) {
                m_next_done = true;
                show_as(Showing::Nothing);
                emit next_requested();
                return;
            }
            wanted = Showing::Next;
        }
    }
    if (wanted != m_showing) {
        show_as(wanted);
    }
}

bool SkipOffer::counting_down() const
{
    return m_countdown->isActive();
}

bool SkipOffer::skip_intro()
{
    if (m_showing != Showing::Intro) {
        return false;
    }
    clicked();
    return true;
}

bool SkipOffer::dismiss()
{
    if (m_showing == Showing::Nothing) {
        return false;
    }
    if (m_showing == Showing::Intro) {
        m_intro_done = true;
    } else {
        m_next_done = true;
    }
    show_as(Showing::Nothing);
    return true;
}

void SkipOffer::clicked()
{
    if (m_showing == Showing::Intro && m_marks.intro) {
        m_intro_done = true;
        show_as(Showing::Nothing);
        emit seek_requested(ms_of(m_marks.intro->end));
    } else if (m_showing == Showing::Next) {
        m_next_done = true;
        show_as(Showing::Nothing);
        emit next_requested();
    }
}

void SkipOffer::tick()
{
    if (m_showing != Showing::Next) {
        m_countdown->stop();
        return;
    }
    --m_seconds_left;
    if (m_seconds_left <= 0) {
        clicked();
        return;
    }
    update_text();
}

void SkipOffer::show_as(Showing showing)
{
    m_showing = showing;
    m_countdown->stop();
    m_pointer_known = false;
    if (showing == Showing::Nothing) {
        m_button->hide();
        return;
    }
    if (showing == Showing::Next && m_count_down) {
        m_seconds_left = m_countdown_seconds;
        m_countdown->start();
    } else {
        m_seconds_left = 0;
    }
    update_text();
    // The first move after it shows is where the pointer starts from.
    m_button->show();
    m_button->raise();
}

void SkipOffer::update_text()
{
    if (m_showing == Showing::Intro) {
        m_button->setText(QStringLiteral("Passer l'intro"));
    } else if (m_seconds_left > 0) {
        m_button->setText(QStringLiteral("Épisode suivant  ▶  %1").arg(m_seconds_left));
    } else {
        m_button->setText(QStringLiteral("Épisode suivant  ▶"));
    }
    m_button->adjustSize();
    place();
}

void SkipOffer::place()
{
    const QSize size = m_button->sizeHint();
    m_button->setGeometry(m_picture->width() - size.width() - kMargin,
                          m_picture->height() - size.height() - kMargin, size.width(), size.height());
}

bool SkipOffer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_picture) {
        if (event->type() == QEvent::Resize && m_showing != Showing::Nothing) {
            place();
        } else if (event->type() == QEvent::MouseMove && m_showing == Showing::Next) {
            // The pointer went its way, away from the offer: the viewer stays with the credits.
            // Towards it, it is on its way to press it.
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            const auto distance = [this](const QPoint& point) {
                return (point - m_button->geometry().center()).manhattanLength();
            };
            if (!m_pointer_known) {
                m_pointer_when_shown = at;
                m_distance_when_shown = distance(at);
                m_pointer_known = true;
            } else if (distance(at) > m_distance_when_shown + MOVE_AWAY_PIXELS) {
                dismiss();
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace orvela
