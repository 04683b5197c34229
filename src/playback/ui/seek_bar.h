// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QSlider>

namespace orvela {

// The player's position slider, in milliseconds, with a thin mark where each chapter starts
// and a taller golden one where each file of a film in parts begins.
class SeekBar : public QSlider {
    Q_OBJECT

public:
    explicit SeekBar(QWidget* parent = nullptr);

    // The chapters' starts in milliseconds; marks beyond the range are not drawn.
    void set_marks(const QList<qint64>& starts_ms);
    const QList<qint64>& marks() const { return m_marks; }
    // Where the second and later parts of a film start on the bar.
    void set_part_marks(const QList<qint64>& starts_ms);
    const QList<qint64>& part_marks() const { return m_part_marks; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<qint64> m_marks;
    QList<qint64> m_part_marks;
};

} // namespace orvela
