// The main window's layout and the wiring of its buttons to its operations.
#include "shell/orvela_video_rozir.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "browser/ui/hero_panel.h"
#include "browser/ui/letter_bar.h"
#include "browser/ui/side_bar.h"
#include "browser/ui/top_bar.h"
#include "browser/ui/video_grid.h"
#include "dashboard/ui/dashboard_view.h"
#include "dashboard/ui/stat_card.h"
#include "library/ui/card_shelf.h"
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
    content_layout->setContentsMargins(20, 20, 20, 20);
    content_layout->setSpacing(16);
    body->addWidget(content, 1);

    m_hero_panel = new HeroPanel(content);
    content_layout->addWidget(m_hero_panel);

    m_stats_row = new LibraryStatsRow(content);
    content_layout->addLayout(m_stats_row);

    auto* header = new QHBoxLayout;
    m_section_label = new QLabel(QStringLiteral("Votre vidéothèque"), content);
    m_section_label->setStyleSheet(QStringLiteral("font-size:17pt; font-weight:800;"));
    m_count = new QLabel(QStringLiteral("0 vidéo"), content);
    m_count->setStyleSheet(QStringLiteral("color:#aaaaaa;"));
    header->addWidget(m_section_label);
    header->addWidget(m_count);
    header->addStretch(1);
    content_layout->addLayout(header);

    m_letter_bar = new LetterBar(content);
    content_layout->addWidget(m_letter_bar);

    m_card_shelf = new CardShelf(*this, this);
    m_views = new QStackedWidget(content);
    m_video_grid = new VideoGrid(*m_card_shelf, m_views);
    m_dashboard_view = new DashboardView(*m_card_shelf, m_views);
    m_views->addWidget(m_video_grid);
    m_views->addWidget(m_dashboard_view);
    content_layout->addWidget(m_views, 1);

    setCentralWidget(root);

    update_nav_styles();
    update_dashboard_stats();
}

QScrollArea* OrvelaVideoRozir::shown_view() const
{
    return qobject_cast<QScrollArea*>(m_views->currentWidget());
}

void OrvelaVideoRozir::create_actions()
{
    // No key of their own yet: the window's keys are F11 and Escape, for full screen.
    const auto add = [this](Operation operation, const QString& text) {
        auto* action = new QAction(text, this);
        addAction(action);
        m_actions.at(std::size_t(operation)) = action;
        return action;
    };
    connect(add(Operation::Play, QStringLiteral("Lire")), &QAction::triggered, this,
            &OrvelaVideoRozir::play_selected);
    connect(add(Operation::External, QStringLiteral("Lecteur externe")), &QAction::triggered, this,
            &OrvelaVideoRozir::open_external_selected);
    add(Operation::Favorite, QStringLiteral("Favori"));
    add(Operation::Watched, QStringLiteral("Vu / non vu"));
    add(Operation::Protect, QStringLiteral("Protéger"));
    connect(add(Operation::Shorts, QStringLiteral("Mode Shorts")), &QAction::triggered, this,
            &OrvelaVideoRozir::open_shorts_mode_selected);
    connect(add(Operation::Surprise, QStringLiteral("Surprise")), &QAction::triggered, this,
            &OrvelaVideoRozir::play_surprise_pick);
    connect(add(Operation::Scan, QStringLiteral("Scanner vidéos")), &QAction::triggered, this,
            &OrvelaVideoRozir::scan_folder);
    add(Operation::Diagnosis, QStringLiteral("Diagnostic bibliothèque"));
    connect(add(Operation::Voice, QStringLiteral("Vocal")), &QAction::triggered, m_voice,
            &VoiceControl::toggle_voice_mode);
    connect(add(Operation::Install, QStringLiteral("Installer vocal")), &QAction::triggered, m_voice,
            &VoiceControl::install_voice_stack);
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
    connect(m_hero_panel, &HeroPanel::preview_pressed, this, &OrvelaVideoRozir::open_hero_preview_from_start);
    connect(m_side_bar, &SideBar::diagnose_requested, this, trigger(Operation::Diagnosis));
    connect(m_side_bar, &SideBar::shorts_requested, this, trigger(Operation::Shorts));
    connect(m_side_bar, &SideBar::external_requested, this, trigger(Operation::External));
    connect(m_side_bar, &SideBar::voice_requested, this, trigger(Operation::Voice));
    connect(m_side_bar, &SideBar::install_requested, this, trigger(Operation::Install));
    connect(m_side_bar, &SideBar::folder_requested, this, &OrvelaVideoRozir::open_current_folder);
    connect(m_side_bar, &SideBar::section_requested, this, [this](const QString& key) { set_filter(key); });
    connect(m_side_bar, &SideBar::show_all_requested, this,
            [this] { set_filter(QStringLiteral("all"), true); });
    for (auto it = m_letter_bar->letter_buttons.cbegin(); it != m_letter_bar->letter_buttons.cend(); ++it) {
        const QString label = it.key();
        connect(it.value(), &QPushButton::clicked, this, [this, label] { set_letter_filter(label); });
    }
    connect(m_card_shelf, &CardShelf::select_requested, this, &OrvelaVideoRozir::select_video);
    connect(m_card_shelf, &CardShelf::play_requested, this, [this](qint64 id) { play_video_by_id(id); });
    connect(m_card_shelf, &CardShelf::external_requested, this, &OrvelaVideoRozir::open_external_by_id);
    connect(m_card_shelf, &CardShelf::shorts_requested, this,
            [this](qint64 id) { open_shorts_mode_by_id(id); });
    connect(m_video_grid, &VideoGrid::show_more_requested, this, &OrvelaVideoRozir::show_more_videos);
    connect(m_scan_flow->runner(), &FolderScanRunner::progress, m_side_bar, &SideBar::set_progress);
    connect(m_scan_flow->runner(), &FolderScanRunner::finished, m_side_bar, &SideBar::hide_progress);
    connect(m_scan_flow->runner(), &FolderScanRunner::progress, m_side_bar, &SideBar::offer_cancel);
    connect(m_side_bar, &SideBar::cancel_requested, m_scan_flow, &FolderScanFlow::cancel);
    connect(m_voice, &VoiceControl::model_download_progress, m_side_bar, &SideBar::set_progress);
    connect(m_voice, &VoiceControl::model_download_finished, m_side_bar, &SideBar::hide_progress);
    // While the installer runs: a busy bar, and no second install.
    connect(m_voice, &VoiceControl::installer_running_changed, this, [this](bool running) {
        action(Operation::Install)->setEnabled(!running);
        if (running) {
            m_side_bar->set_progress(0, 0);
        } else {
            m_side_bar->hide_progress();
        }
    });
    connect(action(Operation::Install), &QAction::enabledChanged, m_side_bar, &SideBar::set_install_enabled);
    connect(m_dashboard_view, &DashboardView::other_requested, this,
            &OrvelaVideoRozir::choose_other_hero_pick);
    connect(m_dashboard_view, &DashboardView::play_from_start_requested, this,
            [this](qint64 id) { play_video_by_id(id, true); });
}

} // namespace orvela
