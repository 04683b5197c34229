// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's layout and the wiring of its buttons to its operations.
#include "shell/orvela_video_rozir.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "app/ui/elided_label.h"
#include "browser/ui/hero_panel.h"
#include "browser/ui/letter_bar.h"
#include "browser/ui/side_bar.h"
#include "browser/ui/top_bar.h"
#include "browser/ui/video_grid.h"
#include "dashboard/ui/dashboard_view.h"
#include "dashboard/ui/empty_dashboard_panel.h"
#include "dashboard/ui/stat_card.h"
#include "library/ui/card_delegate.h"
#include "library/ui/card_list_view.h"
#include "library/ui/folder_scan_flow.h"
#include "library/ui/folder_scan_runner.h"

namespace orvela {

void OrvelaVideoRozir::build_ui()
{
    auto* root = new QWidget(this);
    auto* root_layout = new QVBoxLayout(root);
    root_layout->setContentsMargins(0, 0, 0, 0);
    root_layout->setSpacing(0);

    m_top_bar = new TopBar(root);
    root_layout->addWidget(m_top_bar);

    auto* body = new QHBoxLayout;
    body->setObjectName(QStringLiteral("BodyRootLayout"));
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    root_layout->addLayout(body, 1);

    m_side_bar = new SideBar(root);
    body->addWidget(m_side_bar);

    auto* content = new QWidget(root);
    content->setObjectName(QStringLiteral("ContentRoot"));
    // Scoped by name: a bare declaration would reach every widget inside and override the
    // named looks of the style sheet (the violet play button, the active letter, the cards).
    content->setStyleSheet(QStringLiteral("QWidget#ContentRoot { background:#0f0f10; }"));
    auto* content_layout = new QVBoxLayout(content);
    m_content_layout = content_layout;
    content_layout->setContentsMargins(20, 20, 20, 20);
    content_layout->setSpacing(16);
    body->addWidget(content, 1);

    m_hero_panel = new HeroPanel(content);
    content_layout->addWidget(m_hero_panel);

    m_stats_row = new LibraryStatsRow(content);
    m_stats_row->setObjectName(QStringLiteral("LibraryStats"));
    content_layout->addLayout(m_stats_row);

    auto* header = new QHBoxLayout;
    // A long search cuts the title ("…") rather than widening the window past the screen.
    m_section_label = new ElidedLabel(QStringLiteral("Votre vidéothèque"), content);
    m_section_label->setObjectName(QStringLiteral("SectionTitle"));
    m_section_label->setStyleSheet(QStringLiteral("font-size:17pt; font-weight:800;"));
    m_count = new QLabel(QStringLiteral("0 vidéo"), content);
    m_count->setObjectName(QStringLiteral("SectionCount"));
    m_count->setStyleSheet(QStringLiteral("color:#aaaaaa;"));
    header->addWidget(m_section_label);
    header->addWidget(m_count);
    header->addStretch(1);
    // The counters' single line of the compact top (hidden otherwise).
    // It takes what the title and count leave, and gives way first when that is little.
    m_stats_row->line()->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_stats_row->line()->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    header->addWidget(m_stats_row->line(), 100);
    content_layout->addLayout(header);

    m_letter_bar = new LetterBar(content);
    m_letter_bar->setObjectName(QStringLiteral("LetterBar"));
    content_layout->addWidget(m_letter_bar);

    m_views = new QStackedWidget(content);
    m_views->setObjectName(QStringLiteral("Views"));
    m_video_grid = new VideoGrid(*this, m_views);
    m_dashboard_view = new DashboardView(*this, m_views);
    m_video_grid->setObjectName(QStringLiteral("VideoGrid"));
    m_dashboard_view->setObjectName(QStringLiteral("DashboardView"));
    m_views->addWidget(m_video_grid);
    m_views->addWidget(m_dashboard_view);
    content_layout->addWidget(m_views, 1);

    setCentralWidget(root);

    update_nav_styles();
    update_dashboard_stats();
    set_up_tab_order();
}

void OrvelaVideoRozir::set_up_tab_order()
{
    // The scrolling areas move with the cards the keyboard is on; only the page of cards takes
    // the focus itself.
    for (QAbstractScrollArea* area : findChildren<QAbstractScrollArea*>()) {
        if (!qobject_cast<CardListView*>(area)) {
            area->setFocusPolicy(Qt::NoFocus);
        }
    }
    // Top bar, side bar, letters, the cards, then the hero panel's buttons.
    QList<QWidget*> chain;
    for (QWidget* part : std::initializer_list<QWidget*>{m_top_bar, m_side_bar, m_letter_bar, m_video_grid,
                                                         m_dashboard_view, m_hero_panel}) {
        for (QWidget* widget : part->findChildren<QWidget*>()) {
            if (widget->focusPolicy() & Qt::TabFocus) {
                chain << widget;
            }
        }
    }
    for (qsizetype i = 1; i < chain.size(); ++i) {
        setTabOrder(chain.at(i - 1), chain.at(i));
    }
}

void OrvelaVideoRozir::focus_first_card()
{
    if (m_views->currentWidget() == m_video_grid && m_video_grid->shows_page()) {
        CardListView* page = m_video_grid->page();
        page->setFocus(Qt::OtherFocusReason);
        page->setCurrentIndex(page->model()->index(0, 0));
        return;
    }
    // The home view: its first button, the featured video's.
    for (QPushButton* button : shown_view()->widget()->findChildren<QPushButton*>()) {
        if (button->isVisible() && (button->focusPolicy() & Qt::TabFocus)) {
            button->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

int OrvelaVideoRozir::full_top_needed_height() const
{
    // Everything above the cards as the full layout has it, the cards' row, and the margins.
    const int spacing = 16;
    const int margins = 20 + 20;
    return margins + HeroPanel::FULL_HEIGHT + spacing + m_stats_row->full_height() + spacing +
           std::max(m_section_label->sizeHint().height(), m_count->sizeHint().height()) + spacing +
           m_letter_bar->sizeHint().height() + spacing + CardDelegate::card_height(false);
}

void OrvelaVideoRozir::update_compact_top()
{
    // Uses the bar's height limit instead of its present height, which would only be right after a
    // layout pass. This relies on the top bar having a real maximum height.
    const int content_height = height() - m_top_bar->maximumHeight();
    // The comparison is strict: a window with exactly the needed height keeps the full top.
    set_compact_top(content_height < full_top_needed_height());
}

// Switches hero, counters, spacing and the dashboard's banner position together, and does nothing
// when the mode is unchanged, so repeated calls cost little. build_ui lays out the full form, so
// m_compact_top has to start as false for the first switch to take effect.
void OrvelaVideoRozir::set_compact_top(bool compact)
{
    if (compact == m_compact_top) {
        return;
    }
    m_compact_top = compact;
    m_hero_panel->set_compact(compact);
    m_stats_row->set_compact(compact);
    // Top and bottom margins fall from 40 pixels in all to 20, and each gap from 16 to 8. The
    // sides stay at 20, so the width left for the cards is the same in both modes.
    m_content_layout->setContentsMargins(compact ? QMargins(20, 10, 20, 10) : QMargins(20, 20, 20, 20));
    m_content_layout->setSpacing(compact ? 8 : 16);
    m_dashboard_view->set_banner_after_first_row(compact);
}

// Null when the current page is not a QScrollArea, or when there is no page, so the result must be
// checked before use.
QScrollArea* OrvelaVideoRozir::shown_view() const
{
    return qobject_cast<QScrollArea*>(m_views->currentWidget());
}

void OrvelaVideoRozir::create_actions()
{
    // Keys of the main window only (players are windows of their own, with their own keys).
    // The three letters cannot fire while the search field has the focus: a line edit takes
    // every printable key for itself before any shortcut sees it. Protect (it moves a video
    // behind the password), and the rarer operations, have no key: a stray keystroke should
    // not do them.
    static constexpr std::array<const char*, OPERATION_COUNT> names{
        "PlayAction",      "ExternalAction", "FavoriteAction", "WatchedAction",
        "ProtectAction",   "ShortsAction",   "SurpriseAction", "ScanAction",
        "DiagnosisAction", "VoiceAction",    "InstallAction"};
    const auto add = [this](Operation operation, const QString& text, const QKeySequence& keys = {}) {
        auto* action = new QAction(text, this);
        action->setObjectName(QLatin1String(names.at(std::size_t(operation))));
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        m_actions.at(std::size_t(operation)) = action;
        return action;
    };
    // On the selection.
    connect(add(Operation::Play, QStringLiteral("Lire"), QKeySequence(Qt::Key_L)), &QAction::triggered, this,
            [this] { play_video_by_id(); });
    connect(add(Operation::External, QStringLiteral("Lecteur externe")), &QAction::triggered, this,
            [this] { open_external_by_id(); });
    add(Operation::Favorite, QStringLiteral("Favori"), QKeySequence(Qt::Key_F));
    add(Operation::Watched, QStringLiteral("Vu / non vu"), QKeySequence(Qt::Key_V));
    add(Operation::Protect, QStringLiteral("Protéger"));
    connect(add(Operation::Shorts, QStringLiteral("Mode Shorts")), &QAction::triggered, this,
            &OrvelaVideoRozir::open_shorts_mode_selected);
    connect(add(Operation::Surprise, QStringLiteral("Surprise")), &QAction::triggered, this,
            &OrvelaVideoRozir::play_surprise_pick);
    connect(add(Operation::Scan, QStringLiteral("Scanner vidéos"), QKeySequence::Open), &QAction::triggered,
            this, &OrvelaVideoRozir::scan_folder);
    add(Operation::Diagnosis, QStringLiteral("Diagnostic bibliothèque"));
    connect(add(Operation::Voice, QStringLiteral("Vocal")), &QAction::triggered, m_voice,
            &VoiceControl::toggle_voice_mode);
    connect(add(Operation::Install, QStringLiteral("Installer vocal")), &QAction::triggered, m_voice,
            &VoiceControl::install_voice_stack);

    // Not an operation of the library: the search field takes the keyboard, its text selected
    // so that typing replaces it.
    m_search_action = new QAction(QStringLiteral("Rechercher"), this);
    m_search_action->setShortcut(QKeySequence::Find);
    m_search_action->setShortcutContext(Qt::WindowShortcut);
    addAction(m_search_action);
    connect(m_search_action, &QAction::triggered, this, [this] {
        m_top_bar->search()->setFocus(Qt::ShortcutFocusReason);
        m_top_bar->search()->selectAll();
    });
}

void OrvelaVideoRozir::connect_actions()
{
    connect_library_actions();
    connect_card_actions();
    const auto trigger = [this](Operation operation) {
        return [action = action(operation)] { action->trigger(); };
    };
    connect(m_top_bar, &TopBar::search_changed, this, [this](const QString& text) {
        m_state.search_text = text;
        schedule_load_videos(true);
    });
    // Enter in the search field shows the results at once and goes to the first; Escape
    // empties the field.
    connect(m_top_bar, &TopBar::search_submitted, this, [this] {
        _search_reload_timer->stop();
        m_state.search_text = m_top_bar->search_text();
        load_videos_then([this] { focus_first_card(); });
    });
    connect(m_top_bar, &TopBar::search_escaped, this, [this] {
        if (!m_top_bar->search_text().isEmpty()) {
            clear_search();
        }
    });
    connect(m_top_bar, &TopBar::scan_requested, this, trigger(Operation::Scan));
    connect(m_top_bar, &TopBar::play_requested, this, trigger(Operation::Play));
    connect(m_top_bar, &TopBar::voice_requested, this, trigger(Operation::Voice));
    connect(m_hero_panel, &HeroPanel::play_requested, this, trigger(Operation::Play));
    connect(m_hero_panel, &HeroPanel::external_requested, this, trigger(Operation::External));
    connect(m_hero_panel, &HeroPanel::favorite_requested, this, trigger(Operation::Favorite));
    connect(m_hero_panel, &HeroPanel::watched_requested, this, trigger(Operation::Watched));
    connect(m_hero_panel, &HeroPanel::protect_requested, this, trigger(Operation::Protect));
    connect(m_hero_panel, &HeroPanel::shorts_requested, this, trigger(Operation::Shorts));
    connect(m_hero_panel, &HeroPanel::surprise_requested, this, trigger(Operation::Surprise));
    connect(m_hero_panel, &HeroPanel::bonus_requested, this,
            [this](qint64 id) { play_video_by_id(id, false, {id}); });
    connect(m_hero_panel, &HeroPanel::preview_pressed, this, &OrvelaVideoRozir::open_hero_preview_from_start);
    connect(m_side_bar, &SideBar::diagnose_requested, this, trigger(Operation::Diagnosis));
    connect(m_side_bar, &SideBar::shorts_requested, this, trigger(Operation::Shorts));
    connect(m_side_bar, &SideBar::external_requested, this, trigger(Operation::External));
    connect(m_side_bar, &SideBar::voice_requested, this, trigger(Operation::Voice));
    connect(m_side_bar, &SideBar::install_requested, this, trigger(Operation::Install));
    connect(m_side_bar, &SideBar::folder_requested, this, &OrvelaVideoRozir::open_current_folder);
    connect(m_side_bar, &SideBar::section_requested, this, [this](const QString& key) { set_filter(key); });
    connect(m_side_bar, &SideBar::show_all_requested, this, [this] { set_section(SectionKey::All, true); });
    connect(m_letter_bar, &LetterBar::letter_requested, this, &OrvelaVideoRozir::set_letter_filter);
    // The page's cards and the home rows' ask the same.
    CardListView* page = m_video_grid->page();
    connect(page, &CardListView::select_requested, this, &OrvelaVideoRozir::select_video);
    connect(m_dashboard_view, &DashboardView::card_select_requested, this, &OrvelaVideoRozir::select_video);
    const auto play = [this](qint64 id) { play_video_by_id(id); };
    connect(page, &CardListView::play_requested, this, play);
    connect(m_dashboard_view, &DashboardView::card_play_requested, this, play);
    connect(page, &CardListView::external_requested, this, &OrvelaVideoRozir::open_external_by_id);
    connect(m_dashboard_view, &DashboardView::card_external_requested, this,
            &OrvelaVideoRozir::open_external_by_id);
    const auto shorts = [this](qint64 id) { open_shorts_mode_by_id(id); };
    connect(page, &CardListView::shorts_requested, this, shorts);
    connect(m_dashboard_view, &DashboardView::card_shorts_requested, this, shorts);
    connect(m_video_grid, &VideoGrid::show_more_requested, this, &OrvelaVideoRozir::show_more_videos);
    connect(m_scan_flow->runner(), &FolderScanRunner::progress, m_side_bar, &SideBar::set_progress);
    connect(m_scan_flow->runner(), &FolderScanRunner::finished, m_side_bar, &SideBar::hide_progress);
    connect(m_scan_flow->runner(), &FolderScanRunner::progress, m_side_bar, &SideBar::offer_cancel);
    // The buttons that start a scan say that one runs, from its walk to its end.
    const auto scan_running = [this](bool running) {
        m_top_bar->set_scan_running(running);
        for (EmptyDashboardPanel* panel : m_video_grid->cards_root()->findChildren<EmptyDashboardPanel*>()) {
            panel->set_scan_running(running);
        }
    };
    connect(m_scan_flow->runner(), &FolderScanRunner::started, this, [scan_running] { scan_running(true); });
    connect(m_scan_flow->runner(), &FolderScanRunner::finished, this,
            [scan_running] { scan_running(false); });
    connect(m_side_bar, &SideBar::cancel_requested, m_scan_flow, &FolderScanFlow::cancel);
    connect(m_voice, &VoiceControl::model_download_progress, m_side_bar, &SideBar::set_progress);
    connect(m_voice, &VoiceControl::model_download_finished, m_side_bar, &SideBar::hide_progress);
    connect(action(Operation::Install), &QAction::enabledChanged, m_side_bar, &SideBar::set_install_enabled);
    connect(m_dashboard_view, &DashboardView::other_requested, this,
            &OrvelaVideoRozir::choose_other_hero_pick);
    connect(m_dashboard_view, &DashboardView::play_from_start_requested, this,
            [this](qint64 id) { play_video_by_id(id, true); });
}

} // namespace orvela
