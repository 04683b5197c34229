// SPDX-License-Identifier: GPL-3.0-or-later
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

    // Empties the search field (which says so through search_changed).
    void clear_search();
    QString search_text() const;
    // "Scanner vidéos" says "Scan en cours…" and takes no click while a scan runs.
    void set_scan_running(bool running);

    // The bar's parts, for the tools and tests that look at it.
    QLineEdit* search() const { return m_search; }
    QPushButton* scan_button() const { return m_scan_button; }   // "Scanner vidéos"
    QPushButton* play_button() const { return m_play_button; }   // "Lire"
    QPushButton* voice_button() const { return m_voice_button; } // "🎙"

signals:
    void search_changed(const QString& text);
    // Enter in the search field: the user wants the results.
    void search_submitted();
    // Escape in the search field.
    void search_escaped();
    void scan_requested();
    void play_requested();
    void voice_requested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_search = nullptr;
    QPushButton* m_scan_button = nullptr;
    QPushButton* m_play_button = nullptr;
    QPushButton* m_voice_button = nullptr;
};

} // namespace orvela
