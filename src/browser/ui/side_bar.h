// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFrame>
#include <QMap>

class QBoxLayout;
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

    // The status line.
    void show_status(const QString& text);
    // "Installer vocal" takes clicks (not while the installer runs).
    void set_install_enabled(bool enabled);

    // The bar's parts, for the tools and tests that look at it.
    QWidget* nav_list() const { return m_nav_list; } // holds the section buttons, in side-bar order
    const QMap<QString, QPushButton*>& nav_buttons() const { return m_nav_buttons; } // filter key -> button
    QPushButton* diagnose_button() const { return m_diagnose_button; }               // "🛠"
    QPushButton* shorts_button() const { return m_shorts_button; }                   // "⚡"
    QPushButton* external_button() const { return m_external_button; }               // "↗"
    QPushButton* folder_button() const { return m_folder_button; }                   // "📂"
    QPushButton* show_all_button() const { return m_show_all_button; }               // "Tout afficher"
    QPushButton* voice_button() const { return m_voice_button; }                     // "🎙 Vocal"
    QPushButton* voice_install_button() const { return m_voice_install_button; }
    QLabel* voice_status() const { return m_voice_status; }
    QLabel* status() const { return m_status; }
    QProgressBar* progress() const { return m_progress; } // hidden while no work runs

    // True while the bar is too short for the sixteen sections at their full height: their rows
    // are then compact, and the two voice buttons share one row.
    bool compact() const { return m_compact; }

signals:
    // A section button: the filter key of its section.
    void section_requested(const QString& key);
    void diagnose_requested();
    void shorts_requested();
    void external_requested();
    void folder_requested();
    void show_all_requested();
    void voice_requested();
    void install_requested();
    // "Annuler" beside the bar was clicked.
    void cancel_requested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit_sections();

    QWidget* m_nav_list = nullptr;
    QBoxLayout* m_nav_layout = nullptr;
    QBoxLayout* m_voice_row = nullptr;
    bool m_compact = false;
    // The bar's height under which the sections do not fit at their full height.
    int m_full_height = 0;
    QMap<QString, QPushButton*> m_nav_buttons;
    QPushButton* m_diagnose_button = nullptr;
    QPushButton* m_shorts_button = nullptr;
    QPushButton* m_external_button = nullptr;
    QPushButton* m_folder_button = nullptr;
    QPushButton* m_show_all_button = nullptr;
    QPushButton* m_voice_button = nullptr;
    QPushButton* m_voice_install_button = nullptr;
    QLabel* m_voice_status = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QScrollArea* m_nav_scroll = nullptr;
    QPushButton* m_cancel_button = nullptr; // "Annuler"
};

} // namespace orvela
