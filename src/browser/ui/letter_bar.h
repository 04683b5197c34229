#pragma once

#include <QMap>
#include <QWidget>

class QHBoxLayout;
class QPushButton;

namespace orvela {

// The row of letter buttons above the grid: "Tout", "#", then A to Z.
class LetterBar : public QWidget {
    Q_OBJECT

public:
    explicit LetterBar(QWidget* parent = nullptr);

    // Names the button of the letter SideActionPrimary ("Tout" for the empty letter) and
    // every other letter button SideTiny.
    void mark_active_letter(const QString& letter);

    QHBoxLayout* letters_row = nullptr;
    QMap<QString, QPushButton*> letter_buttons; // label -> button
};

} // namespace orvela
