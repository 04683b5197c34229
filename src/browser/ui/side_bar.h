#pragma once

#include <QFrame>
#include <QMap>

class QLabel;
class QProgressBar;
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

    // The slim bar under the status line: shown with the share of the work done (files of a
    // scan, bytes of a download), or moving on its own while total is unknown (0 or less).
    void set_progress(qint64 done, qint64 total);
    void hide_progress();
    // Shows the "Annuler" button beside the bar until the bar is hidden (a scan offers it).
    void offer_cancel();

signals:
    // "Annuler" beside the bar was clicked.
    void cancel_requested();

public:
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
    QProgressBar* progress = nullptr; // hidden while no work runs

private:
    QScrollArea* m_nav_scroll = nullptr;
    QPushButton* m_cancel_button = nullptr; // "Annuler"
};

} // namespace orvela
