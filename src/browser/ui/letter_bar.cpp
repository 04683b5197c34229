#include "browser/ui/letter_bar.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "app/ui/style_names.h"

namespace orvela {

namespace {

QStringList letter_labels()
{
    QStringList labels{QStringLiteral("Tout"), QStringLiteral("#")};
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        labels.append(QString(QLatin1Char(letter)));
    }
    return labels;
}

} // namespace

LetterBar::LetterBar(QWidget* parent) : QWidget(parent)
{
    letters_row = new QHBoxLayout(this);
    letters_row->setContentsMargins(0, 0, 0, 0);
    letters_row->setSpacing(4);

    const QString all = QStringLiteral("Tout");
    for (const QString& label : letter_labels()) {
        auto* button = new QPushButton(label, this);
        button->setObjectName(QStringLiteral("SideTiny"));
        button->setMinimumWidth(34);
        button->setToolTip(label == all ? QStringLiteral("Retirer le filtre par lettre")
                                        : QStringLiteral("Filtrer toute la vidéothèque par lettre"));
        letter_buttons.insert(label, button);
        letters_row->addWidget(button);
    }
    letters_row->addStretch(1);
}

void LetterBar::mark_active_letter(const QString& letter)
{
    const QString active = letter.isEmpty() ? QStringLiteral("Tout") : letter;
    for (auto it = letter_buttons.cbegin(); it != letter_buttons.cend(); ++it) {
        set_style_name(it.value(),
                       it.key() == active ? QStringLiteral("SideActionPrimary") : QStringLiteral("SideTiny"));
    }
}

} // namespace orvela
