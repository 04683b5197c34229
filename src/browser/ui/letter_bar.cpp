// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/ui/letter_bar.h"

#include <QHBoxLayout>
#include <QPushButton>

#include <algorithm>

#include "app/ui/style_names.h"

namespace orvela {

namespace {

// 34 pixels when there is room; its label's own width (padding included) at the least.
class LetterButton : public QPushButton {
public:
    LetterButton(const QString& label, QWidget* parent) : QPushButton(label, parent)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        QSize size = QPushButton::sizeHint();
        size.setWidth(std::max(size.width(), LetterBar::PREFERRED_BUTTON_WIDTH));
        return size;
    }

    // The label and its padding. A style's own floor for push buttons (80 pixels in some) is
    // no part of what the label needs: the widest padding of the bar's looks (12 pixels a
    // side), the border and a rounding pixel or two are.
    QSize minimumSizeHint() const override
    {
        QSize size = QPushButton::sizeHint();
        const int label = fontMetrics().horizontalAdvance(text()) + 2 * 16;
        size.setWidth(std::min(size.width(), label));
        return size;
    }
};

} // namespace

QStringList LetterBar::labels()
{
    QStringList labels{QStringLiteral("Tout"), QStringLiteral("#")};
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        labels.append(QString(QLatin1Char(letter)));
    }
    return labels;
}

LetterBar::LetterBar(QWidget* parent) : QWidget(parent)
{
    m_letters_row = new QHBoxLayout(this);
    m_letters_row->setContentsMargins(0, 0, 0, 0);
    m_letters_row->setSpacing(4);

    const QString all = QStringLiteral("Tout");
    for (const QString& label : labels()) {
        auto* button = new LetterButton(label, this);
        button->setObjectName(QStringLiteral("SideTiny"));
        button->setToolTip(label == all ? QStringLiteral("Retirer le filtre par lettre")
                                        : QStringLiteral("Filtrer toute la vidéothèque par lettre"));
        connect(button, &QPushButton::clicked, this, [this, label] { emit letter_requested(label); });
        if (label == QLatin1String("#")) {
            button->setAccessibleName(QStringLiteral("Titres commençant par un chiffre ou un signe"));
        }
        button->setAccessibleDescription(button->toolTip());
        m_letter_buttons.insert(label, button);
        m_letters_row->addWidget(button);
    }
    m_letters_row->addStretch(1);
}

void LetterBar::mark_active_letter(const QString& letter)
{
    const QString active = letter.isEmpty() ? QStringLiteral("Tout") : letter;
    for (auto it = m_letter_buttons.cbegin(); it != m_letter_buttons.cend(); ++it) {
        const QString name =
            it.key() == active ? QStringLiteral("SideActionPrimary") : QStringLiteral("SideTiny");
        if (it.value()->objectName() != name) {
            set_style_name(it.value(), name);
            // The active look has a wider padding: the bar hands out its width again.
            it.value()->updateGeometry();
        }
    }
}

} // namespace orvela
