#include "shell/orvela_video_rozir.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMediaPlayer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "app/app_paths.h"
#include "app/process_launcher.h"
#include "app/ui/dialog_service.h"
#include "app/ui/window_icon.h"
#include "browser/missing_media_resolver.h"
#include "browser/section_query.h"
#include "browser/ui/hero_panel.h"
#include "browser/ui/letter_bar.h"
#include "browser/ui/side_bar.h"
#include "browser/ui/top_bar.h"
#include "browser/ui/video_card.h"
#include "browser/ui/video_grid.h"
#include "browser/video_presentation.h"
#include "dashboard/hero_pick.h"
#include "dashboard/library_stats.h"
#include "dashboard/orvela_score.h"
#include "dashboard/recommendation_queries.h"
#include "dashboard/ui/dashboard_view.h"
#include "dashboard/ui/empty_dashboard_panel.h"
#include "dashboard/ui/hero_banner.h"
#include "dashboard/ui/stat_card.h"
#include "library/video_display_title.h"
#include "library/database.h"
#include "library/folder_scan.h"
#include "library/library_schema.h"
#include "library/ui/folder_scan_runner.h"
#include "media/video_duration.h"
#include "playback/play_dispatch.h"
#include "playback/playback_store.h"
#include "playback/short_rows.h"
#include "playback/ui/orvela_shorts_player.h"
#include "playback/ui/orvela_video_player.h"
#include "shell/voice_player_commands.h"

namespace orvela {

namespace {

QTimer* make_reload_timer(int interval_ms, QObject* parent)
{
    auto* timer = new QTimer(parent);
    timer->setSingleShot(true);
    timer->setInterval(interval_ms);
    return timer;
}

} // namespace

OrvelaVideoRozir::OrvelaVideoRozir(std::unique_ptr<Database> conn, QWidget* parent)
    : QMainWindow(parent), wake_variants(WAKE_VARIANTS()), m_conn(std::move(conn))
{
    Q_ASSERT(m_conn);
    setWindowTitle(APP_TITLE);
    apply_orvela_window_icon(this);
    resize(1440, 860);

    state.display_limit = _base_display_limit;
    // Debounces: one reload after a burst of keystrokes or of resize events.
    _search_reload_timer = make_reload_timer(220, this);
    _resize_reload_timer = make_reload_timer(300, this);

    m_scanner = new FolderScanRunner(this);
    m_media_resolver = new MissingMediaResolver(*m_conn, this);
    connect(m_media_resolver, &MissingMediaResolver::media_resolved, this,
            &OrvelaVideoRozir::show_resolved_media);
    connect(_search_reload_timer, &QTimer::timeout, this, &OrvelaVideoRozir::load_videos);
    connect(_resize_reload_timer, &QTimer::timeout, this, &OrvelaVideoRozir::load_videos);

    build_ui();
    voice = new VoiceControl(*this, voice_enabled, wake_variants,
                             {this, voice_button, voice_status, status, search}, this);
    connect_actions();
    // Once per start, before the first view: stored posters that are placeholders or gone.
    repair_generic_posters();
    load_videos();
}

OrvelaVideoRozir::~OrvelaVideoRozir()
{
    // The listener reads voice_enabled, a member of this window: it ends first.
    voice->shut_down();
    // Player windows have no parent; the browser keeps them, closed ones included.
    for (const QPointer<QWidget>& window : std::as_const(player_windows)) {
        delete window.data();
    }
}

void OrvelaVideoRozir::setup_database()
{
    orvela::setup_database(*m_conn);
}

QString OrvelaVideoRozir::get_setting(const QString& key, const QString& default_value)
{
    return orvela::get_setting(*m_conn, key, default_value);
}

void OrvelaVideoRozir::set_setting(const QString& key, const QString& value)
{
    orvela::set_setting(*m_conn, key, value);
}

void OrvelaVideoRozir::build_ui()
{
    auto* root = new QWidget(this);
    auto* root_layout = new QVBoxLayout(root);
    root_layout->setContentsMargins(0, 0, 0, 0);
    root_layout->setSpacing(0);

    top_bar = new TopBar(root);
    root_layout->addWidget(top_bar);

    auto* body = new QHBoxLayout;
    body->setObjectName(QStringLiteral("BodyRootLayout"));
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    root_layout->addLayout(body, 1);

    side_bar = new SideBar(root);
    body->addWidget(side_bar);

    auto* content = new QWidget(root);
    content->setObjectName(QStringLiteral("ContentRoot"));
    // Scoped by name: a bare declaration would reach every widget inside and override the
    // named looks of the style sheet (the violet play button, the active letter, the cards).
    content->setStyleSheet(QStringLiteral("QWidget#ContentRoot { background:#0f0f10; }"));
    auto* content_layout = new QVBoxLayout(content);
    content_layout->setContentsMargins(20, 20, 20, 20);
    content_layout->setSpacing(16);
    body->addWidget(content, 1);

    hero_panel = new HeroPanel(content);
    content_layout->addWidget(hero_panel);

    stats_row = new QHBoxLayout;
    stats_row->setSpacing(10);
    const auto add_stat = [this, content](const QString& icon, const QString& label) {
        const StatCard card = make_stat_card(icon, label, 0, content);
        stats_row->addWidget(card.frame);
        return card.value;
    };
    stat_total = add_stat(QStringLiteral("🎞"), QStringLiteral("Total"));
    stat_continue = add_stat(QStringLiteral("▶"), QStringLiteral("À reprendre"));
    stat_favorites = add_stat(QStringLiteral("♥"), QStringLiteral("Favoris"));
    stat_series = add_stat(QStringLiteral("📺"), QStringLiteral("Séries"));
    stat_shorts = add_stat(QStringLiteral("⚡"), QStringLiteral("Shorts"));
    content_layout->addLayout(stats_row);

    auto* header = new QHBoxLayout;
    section_label = new QLabel(QStringLiteral("Votre vidéothèque"), content);
    section_label->setStyleSheet(QStringLiteral("font-size:17pt; font-weight:800;"));
    count = new QLabel(QStringLiteral("0 vidéo"), content);
    count->setStyleSheet(QStringLiteral("color:#aaaaaa;"));
    header->addWidget(section_label);
    header->addWidget(count);
    header->addStretch(1);
    content_layout->addLayout(header);

    letter_bar = new LetterBar(content);
    content_layout->addWidget(letter_bar);

    m_video_grid = new VideoGrid(*this, content);
    m_dashboard_view = new DashboardView(*m_video_grid, this);
    content_layout->addWidget(m_video_grid, 1);

    setCentralWidget(root);

    scroll = m_video_grid;
    cards_root = m_video_grid->cards_root();
    grid = m_video_grid->grid();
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

    update_nav_styles();
    update_dashboard_stats();
}

void OrvelaVideoRozir::connect_actions()
{
    connect_library_actions();
    connect_card_actions();
    connect(search, &QLineEdit::textChanged, this, [this](const QString& text) {
        state.search_text = text;
        schedule_load_videos(true);
    });
    connect(top_bar->scan_button, &QPushButton::clicked, this, &OrvelaVideoRozir::scan_folder);
    connect(top_bar->play_button, &QPushButton::clicked, this, &OrvelaVideoRozir::play_selected);
    connect(hero_panel->play_button, &QPushButton::clicked, this, &OrvelaVideoRozir::play_selected);
    connect(hero_panel->external_button, &QPushButton::clicked, this,
            &OrvelaVideoRozir::open_external_selected);
    connect(hero_panel->surprise_button, &QPushButton::clicked, this, &OrvelaVideoRozir::play_surprise_pick);
    connect(hero_panel, &HeroPanel::preview_pressed, this, &OrvelaVideoRozir::open_hero_preview_from_start);
    connect(side_bar->external_button, &QPushButton::clicked, this,
            &OrvelaVideoRozir::open_external_selected);
    connect(side_bar->folder_button, &QPushButton::clicked, this, &OrvelaVideoRozir::open_current_folder);
    connect(side_bar->shorts_button, &QPushButton::clicked, this,
            &OrvelaVideoRozir::open_shorts_mode_selected);
    connect(hero_panel->shorts_button, &QPushButton::clicked, this,
            &OrvelaVideoRozir::open_shorts_mode_selected);
    for (auto it = nav_buttons.cbegin(); it != nav_buttons.cend(); ++it) {
        const QString key = it.key();
        connect(it.value(), &QPushButton::clicked, this, [this, key] { set_filter(key); });
    }
    connect(top_bar->voice_button, &QPushButton::clicked, this, &OrvelaVideoRozir::toggle_voice_mode);
    connect(voice_button, &QPushButton::clicked, this, &OrvelaVideoRozir::toggle_voice_mode);
    connect(voice_install_button, &QPushButton::clicked, this, &OrvelaVideoRozir::install_voice_stack);
    connect(side_bar->show_all_button, &QPushButton::clicked, this,
            [this] { set_filter(QStringLiteral("all"), true); });
    for (auto it = letter_buttons.cbegin(); it != letter_buttons.cend(); ++it) {
        const QString label = it.key();
        connect(it.value(), &QPushButton::clicked, this, [this, label] { set_letter_filter(label); });
    }
    connect(m_video_grid, &VideoGrid::select_requested, this, &OrvelaVideoRozir::select_video);
    connect(m_video_grid, &VideoGrid::play_requested, this, [this](qint64 id) { play_video_by_id(id); });
    connect(m_video_grid, &VideoGrid::external_requested, this, &OrvelaVideoRozir::open_external_by_id);
    connect(m_video_grid, &VideoGrid::shorts_requested, this,
            [this](qint64 id) { open_shorts_mode_by_id(id); });
    connect(m_video_grid, &VideoGrid::show_more_requested, this, &OrvelaVideoRozir::show_more_videos);
    connect(m_scanner, &FolderScanRunner::progress, side_bar, &SideBar::set_progress);
    connect(m_scanner, &FolderScanRunner::finished, side_bar, &SideBar::hide_progress);
    connect(voice, &VoiceControl::model_download_progress, side_bar, &SideBar::set_progress);
    connect(voice, &VoiceControl::model_download_finished, side_bar, &SideBar::hide_progress);
    connect(m_dashboard_view, &DashboardView::other_requested, this,
            &OrvelaVideoRozir::choose_other_hero_pick);
    connect(m_dashboard_view, &DashboardView::play_from_start_requested, this,
            [this](qint64 id) { play_video_by_id(id, true); });
}

bool OrvelaVideoRozir::library_open() const
{
    return m_conn && m_conn->is_open();
}

std::optional<VideoRow> OrvelaVideoRozir::read_video(qint64 id)
{
    if (!library_open()) {
        return std::nullopt;
    }
    try {
        return fetch_video_by_id(*m_conn, id);
    } catch (const DatabaseError&) {
        return std::nullopt;
    }
}

bool OrvelaVideoRozir::scan_running() const
{
    return m_scan_folder_asked || m_scanner->is_running();
}

// ---- Folder scan -------------------------------------------------------------------

void OrvelaVideoRozir::scan_folder()
{
    if (scan_running()) {
        status->setText(
            QStringLiteral("Un scan est déjà en cours : attends sa fin avant d'en lancer un autre."));
        return;
    }
    DialogService& dialogs = DialogService::instance();
    // The chooser runs its own event loop: a request arriving meanwhile (a voice command, a
    // timer) is refused like one arriving during the walk.
    m_scan_folder_asked = true;
    const QString folder =
        dialogs.choose_folder(this, QStringLiteral("Choisir un dossier contenant des vidéos"));
    m_scan_folder_asked = false;
    if (folder.isEmpty() || !library_open()) {
        return;
    }
    const auto outcome =
        m_scanner->run(*m_conn, folder, [this](const QString& text) { status->setText(text); });
    if (!library_open()) {
        return; // the window closed during the scan; the scan rolled back
    }
    const QString ignored = FolderScanRunner::ignored_text(int(outcome.unreadable.size()));
    switch (outcome.result) {
    case FolderScanRunner::Result::NoVideos:
        if (!ignored.isEmpty()) {
            status->setText(ignored);
        }
        dialogs.information(this, QStringLiteral("Scan vidéo"),
                            QStringLiteral("Aucun fichier vidéo trouvé dans ce dossier."));
        return;
    case FolderScanRunner::Result::Cancelled:
        status->setText(QStringLiteral("Scan annulé : la vidéothèque est inchangée."));
        return;
    case FolderScanRunner::Result::Failed:
        status->setText(QStringLiteral("Scan interrompu : la vidéothèque est inchangée."));
        dialogs.warning(
            this, QStringLiteral("Scan vidéo"),
            QStringLiteral("Le scan a échoué et a été annulé ; la vidéothèque est inchangée.\n\n%1")
                .arg(outcome.error));
        return;
    case FolderScanRunner::Result::Finished:
        break;
    }
    state.active_filter = QStringLiteral("smart");
    update_nav_styles();
    load_videos();
    if (!ignored.isEmpty()) {
        status->setText(ignored);
    }
    dialogs.information(this, QStringLiteral("Scan terminé"),
                        scan_summary_text(outcome.added, outcome.updated));
}

// ---- Sections, letters, search ------------------------------------------------------

QList<VideoRow> OrvelaVideoRozir::fetch_rows()
{
    RecommendationSource source;
    source.similar_rows = [this] { return fetch_similar_rows(*m_conn, state, selected_video_id); };
    source.next_episode_rows = [this] { return fetch_next_episode_rows(*m_conn); };
    source.saga_rows = [this] { return fetch_saga_rows(*m_conn); };
    return orvela::fetch_rows(*m_conn, state, source);
}

QString OrvelaVideoRozir::current_section_title() const
{
    return section_title_for(state);
}

void OrvelaVideoRozir::set_filter(const QString& key, bool clear_search)
{
    // The protected space opens only with its password; a refusal leaves everything as it was.
    if (key == QLatin1String("protected")) {
        if (!ensure_protected_unlocked()) {
            return;
        }
        state.protected_unlocked = true;
    } else {
        state.protected_unlocked = false;
    }
    state.active_filter = key;
    state.active_letter.clear();
    state.display_limit = _base_display_limit;
    if (clear_search) {
        search->clear();
    }
    update_nav_styles();
    load_videos();
}

void OrvelaVideoRozir::set_letter_filter(const QString& label)
{
    state.active_letter = label == QLatin1String("Tout") ? QString() : label.toUpper();
    // A letter always lands on a grid, never on the dashboard.
    if (state.active_filter == QLatin1String("smart")) {
        state.active_filter = QStringLiteral("all");
    }
    state.display_limit = _base_display_limit;
    update_nav_styles();
    load_videos();
}

void OrvelaVideoRozir::schedule_load_videos(bool reset_limit)
{
    if (reset_limit) {
        state.display_limit = _base_display_limit;
    }
    _search_reload_timer->start();
}

void OrvelaVideoRozir::show_more_videos()
{
    state.display_limit += _base_display_limit;
    load_videos();
}

// ---- The central view ---------------------------------------------------------------

void OrvelaVideoRozir::load_videos()
{
    if (!library_open()) {
        return;
    }
    update_dashboard_stats();
    section_label->setText(current_section_title());
    update_letter_styles();
    if (state.active_filter == QLatin1String("smart") && state.search_text.trimmed().isEmpty()) {
        load_smart_dashboard();
        return;
    }

    // Rows first: a failed query leaves the previous view on screen.
    QList<VideoRow> rows;
    try {
        rows = fetch_rows();
    } catch (const DatabaseError& e) {
        status->setText(QStringLiteral("Erreur de la vidéothèque : %1").arg(e.message()));
        return;
    }
    const int limit = effective_display_limit(state.display_limit);
    const bool more = rows.size() > limit;
    if (more) {
        rows = rows.mid(0, limit);
    }
    current_display_ids.clear();
    for (const VideoRow& row : rows) {
        current_display_ids.append(row.id());
    }
    clear_grid();
    const int n = int(rows.size());
    count->setText(grid_count_text(n, more));
    status->setText(grid_status_text(n, more));

    if (rows.isEmpty()) {
        add_empty_dashboard(
            QStringLiteral("Aucune vidéo dans cette section pour l’instant. Scanne un dossier "
                           "ou change de filtre pour remplir l’espace central."));
        selected_video_id.reset();
        now_title->setText(QStringLiteral("Sélectionne une vidéo"));
        now_details->setText(QStringLiteral("Aucune vidéo dans cette section."));
        set_poster(QString());
        return;
    }

    m_video_grid->show_cards(rows, more, _base_display_limit);
    const bool keep = selected_video_id && current_display_ids.contains(*selected_video_id);
    select_video(keep ? *selected_video_id : current_display_ids.first());
}

void OrvelaVideoRozir::clear_grid()
{
    m_video_grid->clear();
    // Another section, letter or search starts at the top; a reload of the same view (a flag
    // toggled, more videos shown, a resize) stays where the user was.
    const QString view = QStringList{state.active_filter, state.active_letter, state.search_text.trimmed(),
                                     state.protected_unlocked ? QStringLiteral("1") : QStringLiteral("0")}
                             .join(QChar(0x1f));
    if (view != m_shown_view) {
        m_shown_view = view;
        m_video_grid->scroll_to_top();
    }
}

void OrvelaVideoRozir::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (grid) {
        _resize_reload_timer->start();
    }
}

QString OrvelaVideoRozir::duration_label_for_row(const VideoRow& row)
{
    // The stored duration only: a missing one is measured on a worker and shown when found.
    m_media_resolver->request(row);
    return format_duration_seconds(MissingMediaResolver::stored_duration(row));
}

double OrvelaVideoRozir::progress_ratio_for_row(const VideoRow& row)
{
    return orvela::progress_ratio_for_row(row);
}

// ---- Selection and hero ---------------------------------------------------------------

void OrvelaVideoRozir::select_video(qint64 id)
{
    const std::optional<VideoRow> row = read_video(id);
    if (!row) {
        return;
    }
    if (!may_show_video(*row, state)) {
        // Never selected outside its space; the reload selects the first visible video.
        selected_video_id.reset();
        load_videos();
        return;
    }
    selected_video_id = id;
    hero_panel->set_favorite_tint(row->integer(QStringLiteral("favorite")) != 0);
    now_title->setText(video_display_title(*row));
    now_details->setText(hero_details_text(*row, duration_label_for_row(*row)));
    start_hero_preview(*row);
}

std::optional<VideoRow> OrvelaVideoRozir::selected_row()
{
    if (!selected_video_id) {
        return std::nullopt;
    }
    const std::optional<VideoRow> row = read_video(*selected_video_id);
    if (!row || !may_show_video(*row, state)) {
        return std::nullopt;
    }
    return row;
}

QString OrvelaVideoRozir::ensure_row_poster_path(const VideoRow& row)
{
    // The stored poster when it is still good; anything else is resolved on a worker (a
    // thumbnail grab costs up to four ffmpeg runs) and shown when found.
    m_media_resolver->request(row);
    return MissingMediaResolver::stored_poster(row);
}

void OrvelaVideoRozir::show_resolved_media(qint64 id, const QString& poster, double duration)
{
    const QString duration_text = format_duration_seconds(duration);
    for (VideoCard* card : cards_root->findChildren<VideoCard*>()) {
        if (card->video_id() == id) {
            card->update_media(poster, duration_text);
        }
    }
    const std::optional<VideoRow> row = read_video(id);
    if (!row) {
        return;
    }
    for (HeroBanner* banner : cards_root->findChildren<HeroBanner*>()) {
        if (banner->video_id() == id) {
            banner->info_label->setText(
                hero_info_line(*row, duration_label_for_row(*row), orvela_score_label_for_row(*row)));
            if (!poster.isEmpty()) {
                banner->set_picture(poster);
            }
        }
    }
    if (selected_video_id == id) {
        now_details->setText(hero_details_text(*row, duration_label_for_row(*row)));
        // Only while the poster page shows: a running preview is left alone.
        if (!poster.isEmpty() && hero_stack->currentWidget() == this->poster) {
            set_poster(poster, false);
        }
    }
}

void OrvelaVideoRozir::start_hero_preview(const VideoRow& row)
{
    const QString poster_path = ensure_row_poster_path(row);
    if (!QFileInfo::exists(row.path())) {
        set_poster(poster_path);
        return;
    }
    // The new poster is in place while the player switches.
    set_poster(poster_path, false);
    hero_preview_current_id = row.id();
    hero_panel->start_preview(row.path(), hero_seek_ms(row.real(QStringLiteral("duration"))));
}

void OrvelaVideoRozir::set_poster(const QString& path, bool stop_preview)
{
    hero_panel->set_poster(path, stop_preview);
}

// ---- Home dashboard -------------------------------------------------------------------

int OrvelaVideoRozir::orvela_score_for_row(const VideoRow& row)
{
    return orvela::orvela_score_for_row(row);
}

QString OrvelaVideoRozir::orvela_score_label_for_row(const VideoRow& row)
{
    return orvela::orvela_score_label_for_row(row);
}

QList<DashboardSection> OrvelaVideoRozir::fetch_smart_dashboard_sections()
{
    return orvela::fetch_smart_dashboard_sections(*m_conn, state, selected_video_id);
}

QFrame* OrvelaVideoRozir::create_horizontal_video_row(const QString& title, const QList<VideoRow>& rows,
                                                      const QString& subtitle, int limit)
{
    return m_dashboard_view->create_horizontal_video_row(title, rows, subtitle, limit, current_display_ids);
}

void OrvelaVideoRozir::load_smart_dashboard()
{
    // Gather first: a failed list leaves the previous view on screen.
    QList<DashboardSection> sections;
    try {
        sections = fetch_smart_dashboard_sections();
    } catch (const DatabaseError& e) {
        status->setText(QStringLiteral("Erreur de la vidéothèque : %1").arg(e.message()));
        return;
    }
    clear_grid();
    current_display_ids.clear();
    const std::optional<VideoRow> hero = fetch_hero_candidate_row(*m_conn, hero_override_id);
    if (sections.isEmpty() && !hero) {
        add_empty_dashboard(
            QStringLiteral("Lance quelques vidéos ou scanne une bibliothèque plus grande : Orvela "
                           "remplira ensuite automatiquement les sections intelligentes."));
        count->setText(QStringLiteral("0 suggestion"));
        status->setText(QStringLiteral("Aucune suggestion intelligente disponible."));
        return;
    }
    std::optional<qint64> fallback;
    if (hero) {
        fallback = hero->id();
        m_dashboard_view->add_hero(
            *hero, video_display_title(*hero),
            hero_info_line(*hero, duration_label_for_row(*hero), orvela_score_label_for_row(*hero)),
            ensure_row_poster_path(*hero));
        select_video(hero->id());
    }
    const int card_total = m_dashboard_view->add_sections(sections, current_display_ids, fallback);
    count->setText(DashboardView::count_text(card_total));
    status->setText(QStringLiteral("Accueil cinéma V12 prêt · recommandations locales · sans cloud."));
    if (selected_video_id && current_display_ids.contains(*selected_video_id)) {
        select_video(*selected_video_id);
    } else if (fallback) {
        select_video(*fallback);
    }
}

void OrvelaVideoRozir::choose_other_hero_pick()
{
    std::optional<qint64> current;
    std::optional<qint64> pinned = hero_override_id;
    if (const auto hero = fetch_hero_candidate_row(*m_conn, pinned)) {
        current = hero->id();
    }
    const std::optional<VideoRow> pick = pick_other_hero_row(*m_conn, current);
    if (!pick) {
        DialogService::instance().information(
            this, QStringLiteral("Autre suggestion"),
            QStringLiteral("Aucune autre vidéo disponible pour le moment."));
        return;
    }
    hero_override_id = pick->id();
    selected_video_id = pick->id();
    load_smart_dashboard();
    select_video(pick->id());
    status->setText(QStringLiteral("Nouvelle sélection Orvela prête · preview muet lancé."));
}

void OrvelaVideoRozir::play_surprise_pick()
{
    std::optional<VideoRow> hero;
    if (library_open()) {
        hero = fetch_hero_candidate_row(*m_conn, hero_override_id);
    }
    if (!hero) {
        DialogService::instance().information(this, QStringLiteral("Surprise"),
                                              QStringLiteral("Aucune vidéo disponible pour le moment."));
        return;
    }
    // Not from zero: the player's usual resume applies.
    play_video_by_id(hero->id());
}

// ---- Playback dispatch ----------------------------------------------------------------

Database* OrvelaVideoRozir::library()
{
    return library_open() ? m_conn.get() : nullptr;
}

void OrvelaVideoRozir::play_selected()
{
    const std::optional<VideoRow> row = selected_row();
    if (!row) {
        DialogService::instance().information(this, QStringLiteral("Lecture"),
                                              QStringLiteral("Sélectionne une vidéo."));
        return;
    }
    play_video_by_id(row->id());
}

void OrvelaVideoRozir::play_video_by_id(qint64 id, bool start_from_zero)
{
    const PlayCheck check = check_play(library(), id, state);
    if (check.refusal == PlayRefusal::Unknown) {
        return;
    }
    DialogService& dialogs = DialogService::instance();
    if (check.refusal != PlayRefusal::None) {
        const RefusalMessage message = play_refusal_message(check.refusal);
        dialogs.warning(this, message.title, message.text);
        if (check.refusal == PlayRefusal::Protected) {
            selected_video_id.reset();
            load_videos();
        }
        return;
    }
    const QString title = video_display_title(*check.row);
    OrvelaVideoPlayer* player = nullptr;
    try {
        player = new OrvelaVideoPlayer(check.row->path(), title, this, id, current_playlist_ids(),
                                       start_from_zero);
        adopt_player_window(player);
        player->showFullScreen();
        player_windows.append(player);
    } catch (const std::exception& e) {
        dialogs.warning(
            this, QStringLiteral("Lecture interne impossible"),
            QStringLiteral("Impossible d'ouvrir la vidéo dans le lecteur intégré : %1\n\nTu peux ajouter "
                           "un fallback VLC/lecteur externe dans la prochaine version.")
                .arg(QString::fromUtf8(e.what())));
        return;
    }
    // The player is open from here on: what fails now is said in the status line.
    selected_video_id = id;
    const QString message = play_status_text(title, start_from_zero) + record_play(id);
    status->setText(message);
    reload_after_first_frame(player, message);
}

QString OrvelaVideoRozir::record_play(qint64 id)
{
    try {
        count_play(*m_conn, id);
        return QString();
    } catch (const DatabaseError& e) {
        return QStringLiteral(" · lecture non comptée : %1").arg(e.message());
    }
}

void OrvelaVideoRozir::reload_after_first_frame(OrvelaVideoPlayer* player, const QString& status_text)
{
    // A file with no picture at all still gets its reload after this long.
    constexpr int FIRST_FRAME_WAIT_MS = 3000;
    struct Pending {
        bool done = false;
        QList<QMetaObject::Connection> connections;
    };
    const auto pending = std::make_shared<Pending>();
    const auto reload = [this, pending, status_text] {
        if (pending->done) {
            return;
        }
        pending->done = true;
        for (const QMetaObject::Connection& connection : std::as_const(pending->connections)) {
            disconnect(connection);
        }
        // On the next turn of the event loop, never inside the player's own signal.
        QTimer::singleShot(0, this, [this, status_text] {
            load_videos();
            status->setText(status_text);
        });
    };
    // Frames may be announced from the decoder's thread: queued to this one.
    pending->connections << connect(
        player->video->videoSink(), &QVideoSink::videoFrameChanged, this,
        [reload](const QVideoFrame& frame) {
            if (frame.isValid()) {
                reload();
            }
        },
        Qt::QueuedConnection);
    pending->connections << connect(player->player, &QMediaPlayer::errorOccurred, this, reload);
    pending->connections << connect(player, &QObject::destroyed, this, reload);
    QTimer::singleShot(FIRST_FRAME_WAIT_MS, this, reload);
}

void OrvelaVideoRozir::adopt_player_window(QWidget* window)
{
    // Closing releases the window and its media stack; player_windows keeps a null entry.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->installEventFilter(this);
    connect(window, &QObject::destroyed, this, &OrvelaVideoRozir::update_hero_pause, Qt::QueuedConnection);
}

void OrvelaVideoRozir::update_hero_pause()
{
    bool covered = false;
    for (const QPointer<QWidget>& window : std::as_const(player_windows)) {
        if (window && window->isVisible() && window->isFullScreen() && !window->isMinimized()) {
            covered = true;
        }
    }
    hero_panel->set_paused(isMinimized() || covered);
}

bool OrvelaVideoRozir::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
        // After the window has taken its new state.
        QMetaObject::invokeMethod(this, &OrvelaVideoRozir::update_hero_pause, Qt::QueuedConnection);
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void OrvelaVideoRozir::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && hero_panel) {
        update_hero_pause();
    }
}

QList<qint64> OrvelaVideoRozir::current_playlist_ids()
{
    if (state.active_filter == QLatin1String("smart") && !current_display_ids.isEmpty()) {
        return current_display_ids;
    }
    QList<qint64> ids;
    try {
        for (const VideoRow& row : fetch_rows()) {
            ids.append(row.id());
        }
    } catch (const DatabaseError&) {
        ids.clear();
    }
    return ids;
}

namespace {

// Hands a file or folder to the desktop's own application, without waiting for it.
bool open_with_desktop(const QString& path)
{
#ifdef Q_OS_WIN
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
#else
    return orvela_subprocess_popen({QStringLiteral("xdg-open"), path}).has_value();
#endif
}

} // namespace

void OrvelaVideoRozir::open_external_selected()
{
    const std::optional<VideoRow> row = selected_row();
    if (!row) {
        DialogService::instance().information(this, QStringLiteral("Lecteur externe"),
                                              QStringLiteral("Sélectionne une vidéo."));
        return;
    }
    open_external_by_id(row->id());
}

void OrvelaVideoRozir::open_external_by_id(qint64 id)
{
    const PlayCheck check = check_play(library(), id, state);
    if (check.refusal == PlayRefusal::Unknown) {
        return;
    }
    DialogService& dialogs = DialogService::instance();
    if (check.refusal != PlayRefusal::None) {
        const RefusalMessage message = external_refusal_message(check.refusal);
        dialogs.warning(this, message.title, message.text);
        return;
    }
    if (!open_with_desktop(check.row->path())) {
        dialogs.warning(
            this, QStringLiteral("Lecteur externe"),
            QStringLiteral("Impossible d'ouvrir la vidéo : %1")
                .arg(QStringLiteral("l'application du bureau n'a pas pu être lancée (xdg-open)")));
        return;
    }
    const QString counted = record_play(id);
    // After the reload, which writes its own status line.
    load_videos();
    status->setText(QStringLiteral("Ouvert avec le lecteur externe.") + counted);
}

void OrvelaVideoRozir::open_current_folder()
{
    const std::optional<VideoRow> row = selected_row();
    if (!row) {
        return;
    }
    open_with_desktop(QFileInfo(row->path()).absolutePath());
}

void OrvelaVideoRozir::open_hero_preview_from_start()
{
    // Follows the selection; the last preview only when nothing is selected.
    const std::optional<qint64> id = selected_video_id ? selected_video_id : hero_preview_current_id;
    if (id) {
        play_video_by_id(*id, true);
    }
}

QList<VideoRow> OrvelaVideoRozir::fetch_short_rows()
{
    return orvela::fetch_short_rows(*m_conn, search->text());
}

void OrvelaVideoRozir::open_shorts_mode_selected()
{
    std::optional<qint64> start;
    if (const std::optional<VideoRow> row = selected_row(); row && is_short_video(*row)) {
        start = row->id();
    }
    open_shorts_mode_by_id(start);
}

void OrvelaVideoRozir::open_shorts_mode_by_id(std::optional<qint64> start_id)
{
    if (!library_open()) {
        return;
    }
    QList<VideoRow> rows;
    try {
        rows = fetch_short_rows();
    } catch (const DatabaseError&) {
        rows.clear();
    }
    if (rows.isEmpty()) {
        DialogService::instance().information(
            this, QStringLiteral("Shorts"),
            QStringLiteral("Aucune vidéo de moins d'une minute trouvée.\n\nSi tu viens d'ajouter des vidéos, "
                           "relance un scan pour calculer les durées."));
        return;
    }
    auto* shorts = new OrvelaShortsPlayer(rows, start_id, this, this);
    adopt_player_window(shorts);
    shorts->show();
    player_windows.append(shorts);
}

// ---- Counters and empty state ---------------------------------------------------------

void OrvelaVideoRozir::update_dashboard_stats()
{
    const LibraryStats stats = library_open() ? fetch_library_stats(*m_conn) : LibraryStats{};
    stat_total->setText(QString::number(stats.total));
    stat_continue->setText(QString::number(stats.cont));
    stat_favorites->setText(QString::number(stats.fav));
    stat_series->setText(QString::number(stats.series));
    stat_shorts->setText(QString::number(stats.shorts));
}

void OrvelaVideoRozir::add_empty_dashboard(const QString& message)
{
    auto* panel = new EmptyDashboardPanel(message, cards_root);
    connect(panel->scan_button, &QPushButton::clicked, this, &OrvelaVideoRozir::scan_folder);
    connect(panel->show_all_button, &QPushButton::clicked, this,
            [this] { set_filter(QStringLiteral("all"), true); });
    grid->addWidget(panel, 0, 0, 1, 4);
}

void OrvelaVideoRozir::update_letter_styles()
{
    letter_bar->mark_active_letter(state.active_letter);
}

void OrvelaVideoRozir::update_nav_styles()
{
    update_letter_styles();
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
    if (event->key() == Qt::Key_Escape && isFullScreen()) {
        showMaximized();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void OrvelaVideoRozir::closeEvent(QCloseEvent* event)
{
    // Listening stops and the listener is waited for; queued phrases no longer run.
    voice->shut_down();
    m_scanner->cancel();
    // Open players stay open, but their position so far goes in while the connection is
    // still there; later saves have nowhere to go and are skipped.
    for (const QPointer<QWidget>& window : std::as_const(player_windows)) {
        if (auto* player = qobject_cast<OrvelaVideoPlayer*>(window.data()); player && player->isVisible()) {
            player->save_progress();
        }
    }
    m_conn->close();
    QMainWindow::closeEvent(event);
}

void OrvelaVideoRozir::drive_player(QWidget* player, VoiceAction::Kind command)
{
    drive_player_by_voice(player, command);
}

} // namespace orvela
