// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QSlider>

namespace orvela {

// The player's position slider, in milliseconds, with a thin mark where each chapter starts.
class SeekBar : public QSlider {
    Q_OBJECT

public:
    explicit SeekBar(QWidget* parent = nullptr);

    // The chapters' starts in milliseconds; marks beyond the range are not drawn.
    void set_marks(const QList<qint64>& starts_ms);
    const QList<qint64>& marks() const { return m_marks; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<qint64> m_marks;
};

} // namespace orvela
