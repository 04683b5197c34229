// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFrame>

class QHBoxLayout;
class QPushButton;

namespace orvela {

// What narrows a view that came out empty: each one present gets a button on the empty
// panel that lifts it.
struct EmptyViewNarrowing {
    bool search = false;
    bool letter = false;
};

// The welcoming panel shown instead of the grid or the home rows when a view has nothing
// to show. Its buttons ask through signals; the window decides.
class EmptyDashboardPanel : public QFrame {
    Q_OBJECT

public:
    // The buttons that lift what narrows the view come before the two every empty view has.
    explicit EmptyDashboardPanel(const QString& message, QWidget* parent = nullptr,
                                 EmptyViewNarrowing narrowing = {});

    QPushButton* scan_button() const { return m_scan_button; } // "Scanner ma vidéothèque"
    // The scan button says "Scan en cours…" and takes no click while a scan runs.
    void set_scan_running(bool running);
    QPushButton* show_all_button() const { return m_show_all_button; } // "Tout afficher"
    // "Effacer la recherche" and "Toutes les lettres"; null when that does not narrow the view.
    QPushButton* clear_search_button() const { return m_clear_search_button; }
    QPushButton* all_letters_button() const { return m_all_letters_button; }

signals:
    void scan_requested();
    void show_all_requested();
    void clear_search_requested();
    void all_letters_requested();

private:
    QPushButton* m_scan_button = nullptr;
    QPushButton* m_show_all_button = nullptr;
    QPushButton* m_clear_search_button = nullptr;
    QPushButton* m_all_letters_button = nullptr;
};

} // namespace orvela
