// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/ui/seek_bar.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

namespace orvela {

SeekBar::SeekBar(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
}

void SeekBar::set_marks(const QList<qint64>& starts_ms)
{
    if (starts_ms == m_marks) {
        return;
    }
    m_marks = starts_ms;
    update();
}

void SeekBar::paintEvent(QPaintEvent* event)
{
    QSlider::paintEvent(event);
    if ((m_marks.isEmpty() && m_part_marks.isEmpty()) || maximum() <= minimum()) {
        return;
    }
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    // The handle's centre runs from half a handle in from each end.
    const int span = width() - handle.width();
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xf1, 0xf1, 0xf1, 200));
    for (const qint64 start : std::as_const(m_marks)) {
        if (start <= minimum() || start >= maximum()) {
            continue; // the first chapter starts where the bar does
        }
        const int x = handle.width() / 2 +
                      QStyle::sliderPositionFromValue(minimum(), maximum(), int(start), span, false);
        painter.drawRect(QRect(x - 1, height() / 2 - 5, 3, 10));
    }
    painter.setBrush(QColor(0xf5, 0xc5, 0x42));
    for (const qint64 start : std::as_const(m_part_marks)) {
        if (start <= minimum() || start >= maximum()) {
            continue;
        }
        const int x = handle.width() / 2 +
                      QStyle::sliderPositionFromValue(minimum(), maximum(), int(start), span, false);
        painter.drawRect(QRect(x - 1, height() / 2 - 7, 3, 14));
    }
}

void SeekBar::set_part_marks(const QList<qint64>& starts_ms)
{
    if (starts_ms != m_part_marks) {
        m_part_marks = starts_ms;
        update();
    }
}

} // namespace orvela
