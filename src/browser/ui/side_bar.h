#pragma once

#include <QFrame>
#include <QMap>

class QLabel;
class QPushButton;
class QScrollArea;

namespace orvela {

// The column left of the content: the sixteen section buttons, then at its foot the tools,
// the voice controls and the status line.
class SideBar : public QFrame {
    Q_OBJECT

public:
    explicit SideBar(QWidget* parent = nullptr);

    // Names the button of the key NavActive and every other section button Nav.
    void mark_active_section(const QString& key);

    QWidget* nav_list = nullptr;             // holds the section buttons, in side-bar order
    QMap<QString, QPushButton*> nav_buttons; // filter key -> section button
    QPushButton* diagnose_button = nullptr;  // "🛠"
    QPushButton* shorts_button = nullptr;    // "⚡"
    QPushButton* external_button = nullptr;  // "↗"
    QPushButton* folder_button = nullptr;    // "📂"
    QPushButton* show_all_button = nullptr;  // "Tout afficher"
    QPushButton* voice_button = nullptr;     // "🎙 Vocal"
    QPushButton* voice_install_button = nullptr;
    QLabel* voice_status = nullptr;
    QLabel* status = nullptr;

private:
    QScrollArea* m_nav_scroll = nullptr;
};

} // namespace orvela
