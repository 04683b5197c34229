#pragma once

#include <QFrame>

class QPushButton;

namespace orvela {

// The welcoming panel shown instead of the grid or the home rows when a view has nothing
// to show.
class EmptyDashboardPanel : public QFrame {
    Q_OBJECT

public:
    explicit EmptyDashboardPanel(const QString& message, QWidget* parent = nullptr);

    QPushButton* scan_button = nullptr;     // "Scanner ma vidéothèque"
    QPushButton* show_all_button = nullptr; // "Tout afficher"
};

} // namespace orvela
