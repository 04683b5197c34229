#pragma once

#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

#include "browser/browse_state.h"

class QAudioOutput;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMediaPlayer;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QTimer;
class QVideoWidget;

namespace orvela {

class Database;
class HeroPanel;
class LetterBar;
class SideBar;
class TopBar;

// The library browser: owns the database connection and the browsing state for the whole
// run, and lays out the top bar, the side bar, the hero panel, the counters, the letter bar
// and the scrolling grid.
class OrvelaVideoRozir : public QMainWindow {
    Q_OBJECT

public:
    // conn is open and set up already: start-up reports a bad library file before any window.
    explicit OrvelaVideoRozir(std::unique_ptr<Database> conn, QWidget* parent = nullptr);
    ~OrvelaVideoRozir() override;

    Database& conn() { return *_conn; }
    void setup_database();
    QString get_setting(const QString& key, const QString& defaultValue = QString());
    void set_setting(const QString& key, const QString& value);

    // Mark the active section button (NavActive) and the active letter (SideActionPrimary).
    // update_nav_styles does the letters too.
    void update_nav_styles();
    void update_letter_styles();

    QTimer* search_reload_timer() const { return _search_reload_timer; }
    QTimer* resize_reload_timer() const { return _resize_reload_timer; }
    int base_display_limit() const { return _base_display_limit; }

    // Browsing state.
    BrowseState state;
    std::optional<qint64> selected_video_id;
    std::optional<qint64> hero_override_id;
    std::optional<qint64> hero_preview_current_id;
    QList<qint64> current_display_ids;
    // Every player and Shorts window opened, in opening order; closed ones stay.
    QList<QPointer<QWidget>> player_windows;

    // Voice. voice_enabled is also the run flag of the listening thread, hence atomic.
    std::atomic_bool voice_enabled{false};
    const QStringList wake_variants;

    // The sections of the window.
    TopBar* top_bar = nullptr;
    SideBar* side_bar = nullptr;
    HeroPanel* hero_panel = nullptr;
    LetterBar* letter_bar = nullptr;

    // Widgets that the browser's operations fill in.
    QLineEdit* search = nullptr;
    QMap<QString, QPushButton*> nav_buttons;
    QPushButton* voice_button = nullptr;
    QPushButton* voice_install_button = nullptr;
    QLabel* voice_status = nullptr;
    QLabel* status = nullptr;
    QLabel* now_title = nullptr;
    QLabel* now_details = nullptr;
    QFrame* hero_preview_box = nullptr;
    QStackedLayout* hero_stack = nullptr;
    QLabel* poster = nullptr;
    QVideoWidget* hero_video = nullptr;
    QMediaPlayer* hero_preview_player = nullptr;
    QAudioOutput* hero_preview_audio = nullptr;
    QHBoxLayout* stats_row = nullptr;
    QLabel* stat_total = nullptr;
    QLabel* stat_continue = nullptr;
    QLabel* stat_favorites = nullptr;
    QLabel* stat_series = nullptr;
    QLabel* stat_shorts = nullptr;
    QLabel* section_label = nullptr;
    QLabel* count = nullptr;
    QHBoxLayout* letters_row = nullptr;
    QMap<QString, QPushButton*> letter_buttons;
    QScrollArea* scroll = nullptr;
    QWidget* cards_root = nullptr;
    QGridLayout* grid = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build_ui();

    std::unique_ptr<Database> _conn;
    const int _base_display_limit = 240;
    QTimer* _search_reload_timer = nullptr;
    QTimer* _resize_reload_timer = nullptr;
};

} // namespace orvela
