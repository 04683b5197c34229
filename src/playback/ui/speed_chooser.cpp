// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/ui/speed_chooser.h"

#include <QActionGroup>
#include <QEvent>
#include <QLabel>
#include <QMediaPlayer>
#include <QMenu>
#include <QTimer>

#include <cmath>

#include "playback/playback_rules.h"

namespace orvela {

SpeedChooser::SpeedChooser(QMediaPlayer* player, QWidget* picture, QWidget* parent)
    : QPushButton(playback_speed_label(1.0), parent), m_player(player)
{
    setToolTip(QStringLiteral("Vitesse de lecture (touches < et >)"));
    // "×1" alone says nothing to a screen reader.
    setAccessibleName(QStringLiteral("Vitesse de lecture"));
    m_menu = new QMenu(this);
    auto* group = new QActionGroup(m_menu);
    for (const double speed : PLAYBACK_SPEEDS) {
        QAction* action = m_menu->addAction(playback_speed_label(speed));
        action->setCheckable(true);
        action->setData(speed);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, speed] { set_speed(speed); });
    }
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        for (QAction* action : m_menu->actions()) {
            action->setChecked(std::abs(action->data().toDouble() - m_speed) < 1e-6);
        }
    });
    setMenu(m_menu);

    m_notice = new QLabel(picture);
    m_notice->setObjectName(QStringLiteral("SpeedNotice"));
    m_notice->setStyleSheet(QStringLiteral("background:rgba(0,0,0,170); color:#f1f1f1; font-size:16pt; "
                                           "font-weight:800; padding:8px 16px; border-radius:8px;"));
    m_notice->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_notice->hide();
    m_notice_timer = new QTimer(this);
    m_notice_timer->setSingleShot(true);
    m_notice_timer->setInterval(NOTICE_MS);
    connect(m_notice_timer, &QTimer::timeout, m_notice, &QLabel::hide);
}

void SpeedChooser::set_speed(double speed)
{
    apply(speed, true);
}

void SpeedChooser::step(int direction)
{
    apply(step_playback_speed(m_speed, direction), true);
}

void SpeedChooser::reset()
{
    m_notice_timer->stop();
    m_notice->hide();
    apply(1.0, false);
}

void SpeedChooser::apply(double speed, bool announce)
{
    m_speed = step_playback_speed(speed, 0);
    if (std::abs(m_player->playbackRate() - m_speed) > 1e-6) {
        m_player->setPlaybackRate(m_speed);
    }
    setText(playback_speed_label(m_speed));
    if (!announce) {
        return;
    }
    m_notice->setText(QStringLiteral("Vitesse ") + playback_speed_label(m_speed));
    m_notice->adjustSize();
    QWidget* picture = m_notice->parentWidget();
    m_notice->move((picture->width() - m_notice->width()) / 2, picture->height() / 8);
    m_notice->raise();
    m_notice->show();
    m_notice_timer->start();
}

} // namespace orvela
