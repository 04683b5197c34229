// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMap>
#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QPushButton;

namespace orvela {

// The row of letter buttons above the grid: "Tout", "#", then A to Z. A click asks for the
// letter through letter_requested; the window decides.
class LetterBar : public QWidget {
    Q_OBJECT

public:
    explicit LetterBar(QWidget* parent = nullptr);

    // Names the button of the letter SideActionPrimary ("Tout" for the empty letter) and
    // every other letter button SideTiny.
    void mark_active_letter(const QString& letter);

    // The labels in bar order, and the button of one of them (null for another text), for
    // the tools and tests that look at the bar.
    static QStringList labels();
    QPushButton* letter_button(const QString& label) const { return m_letter_buttons.value(label); }
    const QMap<QString, QPushButton*>& letter_buttons() const { return m_letter_buttons; }
    QHBoxLayout* letters_row() const { return m_letters_row; }

    // A button is given 34 pixels when the bar has room; in a narrow window it shrinks to
    // what its label needs, never less, so no label is ever cut.
    static constexpr int PREFERRED_BUTTON_WIDTH = 34;

signals:
    // "Tout", "#" or a letter.
    void letter_requested(const QString& label);

private:
    QHBoxLayout* m_letters_row = nullptr;
    QMap<QString, QPushButton*> m_letter_buttons; // label -> button
};

} // namespace orvela
