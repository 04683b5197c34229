#pragma once

#include <QFrame>

class QLineEdit;
class QPushButton;

namespace orvela {

// The strip across the top of the main window: logo, brand, the search field and the
// scan, play and voice buttons.
class TopBar : public QFrame {
    Q_OBJECT

public:
    explicit TopBar(QWidget* parent = nullptr);

    QLineEdit* search = nullptr;
    QPushButton* scan_button = nullptr;  // "Scanner vidéos"
    QPushButton* play_button = nullptr;  // "Lire"
    QPushButton* voice_button = nullptr; // "🎙"
};

} // namespace orvela
