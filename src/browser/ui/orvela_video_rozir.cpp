/*
 * Builds the library browser's main window and ties its sections to one shared browsing state. The
 * constructor takes over the database connection, sets the display limit, creates the two debounce
 * timers and then calls build_ui, which finishes by highlighting the active section and letter.
 * Those highlights are read from state, so state has to be changed before the style updates are
 * called. Settings pass through thin wrappers to free functions working on the same connection.
 * Closing the window first clears the voice run flag and then closes that connection.
 */
#include "browser/ui/orvela_video_rozir.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app/app_paths.h"
#include "app/ui/window_icon.h"
#include "browser/ui/hero_panel.h"
#include "browser/ui/letter_bar.h"
#include "browser/ui/side_bar.h"
#include "browser/ui/top_bar.h"
#include "dashboard/ui/stat_card.h"
#include "library/database.h"
#include "library/library_schema.h"

namespace orvela {

namespace {

// Returns a stopped timer owned by parent. Calling start() on a running QTimer begins its interval
// again, so a burst ends in one timeout: with 220 ms, starts at 0, 100 and 200 ms give a single
// timeout at 420 ms.
QTimer* make_reload_timer(int intervalMs, QObject* parent)
{
    auto* timer = new QTimer(parent);
    timer->setSingleShot(true);
    timer->setInterval(intervalMs);
    return timer;
}

} // namespace

OrvelaVideoRozir::OrvelaVideoRozir(std::unique_ptr<Database> conn, QWidget* parent)
    : QMainWindow(parent), wake_variants{QStringLiteral("orvela"),  QStringLiteral("orvla"),
                                         QStringLiteral("orvea"),   QStringLiteral("orvala"),
                                         QStringLiteral("orvelja"), QStringLiteral("orvéla"),
                                         QStringLiteral("orvëa"),   QStringLiteral("orvéa")},
      _conn(std::move(conn))
{
    // The connection must not be null: conn() and the settings wrappers dereference it without a
    // check, and this assertion is compiled out of release builds.
    Q_ASSERT(_conn);
    setWindowTitle(APP_TITLE);
    apply_orvela_window_icon(this);
    resize(1440, 860);

    // Starts at the base of 240. The limit lives in state so that it can change during browsing
    // while the base stays constant.
    state.display_limit = _base_display_limit;
    // Debounces: one reload after a burst of keystrokes or of resize events.
    _search_reload_timer = make_reload_timer(220, this);
    _resize_reload_timer = make_reload_timer(300, this);

    build_ui();
}

// Defaulted here and not in the header, because destroying the unique_ptr needs the complete
// Database type, which the header only forward-declares.
OrvelaVideoRozir::~OrvelaVideoRozir() = default;

void OrvelaVideoRozir::setup_database()
{
    // The namespace qualifier is required here and in the two settings wrappers: inside the class
    // the plain name finds the member function, which hides the free one.
    orvela::setup_database(*_conn);
}

QString OrvelaVideoRozir::get_setting(const QString& key, const QString& defaultValue)
{
    return orvela::get_setting(*_conn, key, defaultValue);
}

void OrvelaVideoRozir::set_setting(const QString& key, const QString& value)
{
    orvela::set_setting(*_conn, key, value);
}

void OrvelaVideoRozir::build_ui()
{
    auto* root = new QWidget(this);
    auto* rootLayout = new QVBoxLayout(root);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    rootLayout->setSpacing(0);

    top_bar = new TopBar(root);
    rootLayout->addWidget(top_bar);

    auto* body = new QHBoxLayout;
    body->setObjectName(QStringLiteral("BodyRootLayout"));
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    // The stretch of 1 gives the body all the height the top bar leaves.
    rootLayout->addLayout(body, 1);

    side_bar = new SideBar(root);
    body->addWidget(side_bar);

    auto* content = new QWidget(root);
    content->setObjectName(QStringLiteral("ContentRoot"));
    // Scoped by name: a bare declaration would reach every widget inside and override the
    // named looks of the style sheet (the violet play button, the active letter, the cards).
    content->setStyleSheet(QStringLiteral("QWidget#ContentRoot { background:#0f0f10; }"));
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(20, 20, 20, 20);
    contentLayout->setSpacing(16);
    // The side bar has a fixed width of 255, so content takes the rest: at the initial 1440 pixels
    // that is 1185, or 1145 inside its 20-pixel side margins.
    body->addWidget(content, 1);

    hero_panel = new HeroPanel(content);
    contentLayout->addWidget(hero_panel);

    stats_row = new QHBoxLayout;
    stats_row->setSpacing(10);
    // Puts the card's frame at the end of the row, so the order of the calls is the order on
    // screen, and returns the value label, the one part of the card the window keeps.
    const auto addStat = [this, content](const QString& icon, const QString& label) {
        const StatCard card = make_stat_card(icon, label, 0, content);
        stats_row->addWidget(card.frame);
        return card.value;
    };
    stat_total = addStat(QStringLiteral("🎞"), QStringLiteral("Total"));
    stat_continue = addStat(QStringLiteral("▶"), QStringLiteral("À reprendre"));
    stat_favorites = addStat(QStringLiteral("♥"), QStringLiteral("Favoris"));
    stat_series = addStat(QStringLiteral("📺"), QStringLiteral("Séries"));
    stat_shorts = addStat(QStringLiteral("⚡"), QStringLiteral("Shorts"));
    contentLayout->addLayout(stats_row);

    auto* header = new QHBoxLayout;
    section_label = new QLabel(QStringLiteral("Votre vidéothèque"), content);
    section_label->setStyleSheet(QStringLiteral("font-size:17pt; font-weight:800;"));
    count = new QLabel(QStringLiteral("0 vidéo"), content);
    count->setStyleSheet(QStringLiteral("color:#aaaaaa;"));
    header->addWidget(section_label);
    header->addWidget(count);
    header->addStretch(1);
    contentLayout->addLayout(header);

    letter_bar = new LetterBar(content);
    contentLayout->addWidget(letter_bar);

    scroll = new QScrollArea(content);
    // Makes cards_root follow the viewport's width, so the grid is laid out in the space really
    // available.
    scroll->setWidgetResizable(true);
    // Created without a parent because scroll->setWidget takes ownership. Its grid layout is
    // installed before that call, as QScrollArea requires for the widget to show.
    cards_root = new QWidget;
    cards_root->setObjectName(QStringLiteral("CardsRoot"));
    cards_root->setStyleSheet(QStringLiteral("QWidget#CardsRoot { background:#0f0f10; }"));
    grid = new QGridLayout(cards_root);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(18);
    scroll->setWidget(cards_root);
    scroll->viewport()->setStyleSheet(
        QStringLiteral("QWidget#qt_scrollarea_viewport { background:#0f0f10; }"));
    // The only stretched item in this column: the cards get whatever height the hero panel,
    // counters, header and letter bar leave.
    contentLayout->addWidget(scroll, 1);

    setCentralWidget(root);

    search = top_bar->search;
    nav_buttons = side_bar->nav_buttons;
    voice_button = side_bar->voice_button;
    voice_install_button = side_bar->voice_install_button;
    voice_status = side_bar->voice_status;
    status = side_bar->status;
    now_title = hero_panel->now_title;
    now_details = hero_panel->now_details;
    hero_preview_box = hero_panel->hero_preview_box;
    hero_stack = hero_panel->hero_stack;
    poster = hero_panel->poster;
    hero_video = hero_panel->hero_video;
    hero_preview_player = hero_panel->hero_preview_player;
    hero_preview_audio = hero_panel->hero_preview_audio;
    letters_row = letter_bar->letters_row;
    letter_buttons = letter_bar->letter_buttons;

    // Comes after both bars exist, since it calls into letter_bar and side_bar, and gives the
    // initial state its highlight.
    update_nav_styles();
}

void OrvelaVideoRozir::update_letter_styles()
{
    // An empty active_letter means no letter filter, and the bar then highlights "Tout".
    letter_bar->mark_active_letter(state.active_letter);
}

void OrvelaVideoRozir::update_nav_styles()
{
    update_letter_styles();
    // This also scrolls the side bar's list to the active button. When just the letter has
    // changed, update_letter_styles leaves that list where it is.
    side_bar->mark_active_section(state.active_filter);
}

void OrvelaVideoRozir::keyPressEvent(QKeyEvent* event)
{
    // Leaving full screen always lands on the maximised window, never a normal-sized one.
    if (event->key() == Qt::Key_F11) {
        if (isFullScreen()) {
            showMaximized();
        } else {
            showFullScreen();
        }
        event->accept();
        return;
    }
    // Escape is taken only in full screen; otherwise it falls through to the base class like other
    // keys.
    if (event->key() == Qt::Key_Escape && isFullScreen()) {
        showMaximized();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void OrvelaVideoRozir::closeEvent(QCloseEvent* event)
{
    // The listening thread reads this flag as its run flag and leaves its loop.
    voice_enabled = false;
    // The window object can outlive this call, so anything that still needs the database, settings
    // included, has to run before it.
    _conn->close();
    QMainWindow::closeEvent(event);
}

} // namespace orvela
