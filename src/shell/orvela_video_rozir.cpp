// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/orvela_video_rozir.h"

#include <QCloseEvent>
#include <QDebug>
#include <QFileInfo>
#include <QKeyEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTimer>

#include "app/logging.h"
#include "app/app_paths.h"
#include "app/ui/dialog_service.h"
#include "app/ui/window_icon.h"
#include "browser/missing_media_resolver.h"
#include "browser/ui/hero_panel.h"
#include "browser/ui/letter_bar.h"
#include "browser/ui/side_bar.h"
#include "browser/ui/top_bar.h"
#include "browser/ui/video_grid.h"
#include "dashboard/hero_pick.h"
#include "dashboard/library_stats.h"
#include "dashboard/recommendation_queries.h"
#include "dashboard/ui/dashboard_view.h"
#include "dashboard/ui/empty_dashboard_panel.h"
#include "dashboard/ui/stat_card.h"
#include "library/episode_mark_scanner.h"
#include "library/extras_and_parts.h"
#include "library/library_backup.h"
#include "library/library_reader.h"
#include "library/ui/library_follower.h"
#include "library/video_display_title.h"
#include "library/ui/folder_scan_flow.h"
#include "media/video_duration.h"
#include "playback/ui/orvela_video_player.h"
#include "playback/ui/player_windows.h"
#include "shell/startup_paint_log.h"
#include "shell/view_reads.h"
#include "shell/window_voice_host.h"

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
    : QMainWindow(parent), m_wake_variants(WAKE_VARIANTS()), m_conn(std::move(conn))
{
    Q_ASSERT(m_conn);
    // The views are read on a connection of their own, off this thread; in WAL mode that read
    // and this connection's writes (or a scan's) never wait for each other.
    m_conn->enable_write_ahead_log();
    try {
        m_reader = std::make_unique<LibraryReader>(m_conn->path());
        m_lists = std::make_shared<RecommendationMemo>(m_reader->connection());
        connect(m_reader.get(), &LibraryReader::answered, this, &OrvelaVideoRozir::view_ready);
    } catch (const DatabaseError& e) {
        qCWarning(lc_shell) << "library reader not opened:" << e.message();
        m_reader_error = e;
    }
    setWindowTitle(APP_TITLE);
    apply_orvela_window_icon(this);
    resize(1440, 860);

    m_state.display_limit = _base_display_limit;
    // Debounces: one reload after a burst of keystrokes or of resize events.
    _search_reload_timer = make_reload_timer(220, this);
    _resize_reload_timer = make_reload_timer(300, this);
    _search_reload_timer->setObjectName(QStringLiteral("SearchReload"));
    _resize_reload_timer->setObjectName(QStringLiteral("ResizeReload"));

    // A refused write may come from deep inside a save or a toggle; the box waits until that
    // has unwound.
    m_conn->set_write_fault_listener([this](WriteFault fault) {
        QMetaObject::invokeMethod(
            this, [this, fault] { report_write_fault(fault); }, Qt::QueuedConnection);
    });
    // A library that stopped taking writes before the window (another program writes it) is
    // told once the window is up.
    if (m_conn->write_fault() != WriteFault::None) {
        QMetaObject::invokeMethod(
            this, [this, fault = m_conn->write_fault()] { report_write_fault(fault); }, Qt::QueuedConnection);
    }
    m_scan_flow = new FolderScanFlow(this);
    m_follower =
        new LibraryFollower([this] { return library(); }, [this](const QString& text) { show_status(text); },
                            [this] { return m_scan_flow->is_running(); }, this);
    connect(m_follower, &LibraryFollower::catalogued, this,
            [this](const QString& summary) { load_videos_then([this, summary] { show_status(summary); }); });
    connect(m_scan_flow, &FolderScanFlow::finished, m_follower, &LibraryFollower::user_scan_ended);
    m_media_resolver = new MissingMediaResolver(*m_conn, this);
    m_media_resolver->setObjectName(QStringLiteral("MediaResolver"));
    connect(m_media_resolver, &MissingMediaResolver::media_resolved, this,
            &OrvelaVideoRozir::show_resolved_media);
    m_players = new PlayerWindows(m_player_windows, *this, this);
    m_players->setObjectName(QStringLiteral("PlayerWindows"));
    connect(m_players, &PlayerWindows::coverage_changed, this, &OrvelaVideoRozir::update_hero_pause);
    m_mark_scanner = new EpisodeMarkScanner(this);
    m_mark_scanner->set_library(m_conn.get());
    m_mark_scanner->set_busy_folders([this] {
        QStringList folders;
        for (const QPointer<QWidget>& window : m_player_windows) {
            const auto* player = qobject_cast<const OrvelaVideoPlayer*>(window.data());
            if (player && player->isVisible() && player->is_opened()) {
                folders << QFileInfo(player->path()).absolutePath();
            }
        }
        return folders;
    });
    connect(m_players, &PlayerWindows::coverage_changed, m_mark_scanner,
            &EpisodeMarkScanner::players_changed);
    // As soon as the scan's rows are written, while its closing message may still be up.
    connect(m_scan_flow->runner(), &FolderScanRunner::finished, m_mark_scanner,
            [this] { m_mark_scanner->run_soon(EpisodeMarkScanner::BETWEEN_SEASONS_MS); });
    connect(_search_reload_timer, &QTimer::timeout, this, &OrvelaVideoRozir::load_videos);
    connect(_resize_reload_timer, &QTimer::timeout, this, &OrvelaVideoRozir::load_videos);

    build_ui();
    if (lc_shell().isDebugEnabled()) {
        m_startup_log = new StartupPaintLog(this, m_dashboard_view);
    }
    m_voice_host = std::make_unique<WindowVoiceHost>(*this);
    m_voice = new VoiceControl(*m_voice_host, m_voice_enabled, m_wake_variants,
                               {this, m_side_bar->voice_button(), m_side_bar->voice_status(),
                                m_side_bar->status(), m_top_bar->search(), m_top_bar->voice_button()},
                               this);
    m_voice->setObjectName(QStringLiteral("VoiceControl"));
    create_actions();
    connect_actions();
    // Once the first view is up (its status line written): the folders scanned before are
    // followed, those changed meanwhile scanned again in the background, offline ones told.
    load_videos_then([this] { m_follower->start(); });
    // Once per start, beside the first view: stored posters that are placeholders or gone.
    // Every poster file is looked at, which takes seconds in a large library.
    start_poster_repair();
    // Once the start-up has long settled: the seasons a closed program had not finished.
    m_mark_scanner->run_soon(EpisodeMarkScanner::IDLE_START_MS);
}

OrvelaVideoRozir::~OrvelaVideoRozir()
{
    m_poster_repair_stop->store(true);
    // The listener reads voice_enabled, a member of this window: it ends first.
    m_voice->shut_down();
    // Player windows have no parent; the browser keeps them, closed ones included.
    m_players->delete_all();
}

std::optional<VideoRow> OrvelaVideoRozir::read_video(qint64 id)
{
    if (!library_open()) {
        return std::nullopt;
    }
    try {
        return fetch_video_by_id(*m_conn, id);
    } catch (const DatabaseError& e) {
        qCWarning(lc_shell) << "video" << id << "not read:" << e.message();
        return std::nullopt;
    }
}

void OrvelaVideoRozir::show_status(const QString& text)
{
    m_side_bar->show_status(text);
}

void OrvelaVideoRozir::show_library_error(const DatabaseError& error)
{
    qWarning().noquote() << QStringLiteral("Vidéothèque : lecture impossible :") << error.message();
    show_status(QStringLiteral("Erreur de la vidéothèque : %1.").arg(error.user_text()));
}

void OrvelaVideoRozir::report_write_fault(WriteFault fault)
{
    // Once per run: the connection refuses every later write without asking the disk again.
    show_status(write_fault_message(fault));
    DialogService::instance().warning(this, QStringLiteral("Vidéothèque"), write_fault_message(fault));
}

bool OrvelaVideoRozir::scan_running() const
{
    return m_scan_flow->is_running();
}

void OrvelaVideoRozir::scan_folder()
{
    scan_chosen_folder(QString());
}

void OrvelaVideoRozir::scan_chosen_folder(const QString& folder)
{
    m_scan_flow->run([this] { return library(); }, [this](const QString& text) { show_status(text); },
                     [this](const std::function<void()>& shown) {
                         m_state.active_filter = SectionKey::Smart;
                         update_nav_styles();
                         load_videos_then(shown);
                     },
                     folder);
}

// ---- Sections, letters, search ------------------------------------------------------

QList<VideoRow> OrvelaVideoRozir::fetch_rows()
{
    return read_section_rows(*m_conn, m_state, m_selected_video_id);
}

void OrvelaVideoRozir::set_filter(const QString& key, bool clear_search)
{
    // A text that names no section (an old setting, a stray voice phrase) changes nothing.
    if (const std::optional<SectionKey> section = section_key_from_text(key)) {
        set_section(*section, clear_search);
    }
}

void OrvelaVideoRozir::set_section(SectionKey key, bool clear_search)
{
    // The protected space opens only with its password; a refusal leaves everything as it was.
    if (key == SectionKey::Protected) {
        if (!ensure_protected_unlocked()) {
            return;
        }
        m_state.protected_unlocked = true;
    } else {
        m_state.protected_unlocked = false;
    }
    m_state.active_filter = key;
    m_state.active_letter.clear();
    m_state.display_limit = _base_display_limit;
    if (clear_search) {
        m_top_bar->clear_search();
    }
    update_nav_styles();
    load_videos();
}

void OrvelaVideoRozir::set_letter_filter(const QString& label)
{
    m_state.active_letter = label == QLatin1String("Tout") ? QString() : label.toUpper();
    // A letter always lands on a grid, never on the dashboard.
    if (m_state.active_filter == SectionKey::Smart) {
        m_state.active_filter = SectionKey::All;
    }
    m_state.display_limit = _base_display_limit;
    update_nav_styles();
    load_videos();
}

void OrvelaVideoRozir::schedule_load_videos(bool reset_limit)
{
    if (reset_limit) {
        m_state.display_limit = _base_display_limit;
    }
    _search_reload_timer->start();
}

void OrvelaVideoRozir::show_more_videos()
{
    m_state.display_limit += _base_display_limit;
    load_videos();
}

void OrvelaVideoRozir::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    update_compact_top();
    if (m_video_grid->grid()) {
        _resize_reload_timer->start();
    }
}

QString OrvelaVideoRozir::duration_label_for_row(const VideoRow& row)
{
    // The stored duration only: a missing one is measured on a worker and shown when found.
    m_media_resolver->request(row);
    return format_duration_seconds(MissingMediaResolver::stored_duration(row));
}

// ---- Selection and hero ---------------------------------------------------------------

void OrvelaVideoRozir::select_video(qint64 id)
{
    const std::optional<VideoRow> row = read_video(id);
    if (!row) {
        return;
    }
    if (!may_show_video(*row, m_state)) {
        // Never selected outside its space; the reload selects the first visible video.
        m_selected_video_id.reset();
        load_videos();
        return;
    }
    m_selected_video_id = id;
    mark_selected_cards();
    m_hero_panel->set_favorite_tint(row->integer(QStringLiteral("favorite")) != 0);
    int parts = 1;
    const QList<HeroPanel::Bonus> bonus = read_bonus(*row, &parts);
    m_hero_panel->show_texts(
        video_display_title(*row),
        hero_details_text(*row, film_parts_duration_label(duration_label_for_row(*row), parts)));
    m_hero_panel->show_bonus(bonus);
    start_hero_preview(*row);
}

QList<HeroPanel::Bonus> OrvelaVideoRozir::read_bonus(const VideoRow& row, int* parts)
{
    QList<HeroPanel::Bonus> bonus;
    if (!library_open()) {
        return bonus;
    }
    try {
        // The film's other parts first: the lists show only its first.
        for (const VideoRow& part : fetch_other_parts(*m_conn, row, protected_space_open(m_state))) {
            ++*parts;
            bonus.append(
                {part.id(), bonus_entry_label(
                                QStringLiteral("Partie %1").arg(part.integer(QStringLiteral("part_number"))),
                                row.path(), part.path(), part.real("duration"))});
        }
        for (const VideoRow& extra : fetch_video_extras(*m_conn, row, protected_space_open(m_state))) {
            bonus.append(
                {extra.id(), bonus_entry_label(extra_kind_label(extra.text(QStringLiteral("extra_kind"))),
                                               row.path(), extra.path(), extra.real("duration"))});
        }
    } catch (const DatabaseError& e) {
        qCWarning(lc_shell) << "extras of" << row.id() << "not read:" << e.message();
    }
    return bonus;
}

void OrvelaVideoRozir::mark_selected_cards()
{
    m_video_grid->set_selected_id(m_selected_video_id);
    m_dashboard_view->set_selected_id(m_selected_video_id);
}

std::optional<VideoRow> OrvelaVideoRozir::selected_row()
{
    if (!m_selected_video_id) {
        return std::nullopt;
    }
    const std::optional<VideoRow> row = read_video(*m_selected_video_id);
    if (!row || !may_show_video(*row, m_state)) {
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
    m_video_grid->show_card_media(id, poster, format_duration_seconds(duration), duration);
    m_dashboard_view->show_card_media(id, poster, format_duration_seconds(duration));
    const std::optional<VideoRow> row = read_video(id);
    if (!row) {
        return;
    }
    m_dashboard_view->show_banner_media(
        id, hero_info_line(*row, duration_label_for_row(*row), orvela_score_label_for_row(*row)), poster);
    if (m_selected_video_id == id) {
        m_hero_panel->show_details(hero_details_text(*row, duration_label_for_row(*row)));
        // Only while the poster page shows: a running preview is left alone.
        if (!poster.isEmpty() && m_hero_panel->showing_poster()) {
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
    m_hero_preview_current_id = row.id();
    m_hero_panel->start_preview(row.path(), hero_seek_ms(row.real(QStringLiteral("duration"))));
}

void OrvelaVideoRozir::set_poster(const QString& path, bool stop_preview)
{
    m_hero_panel->set_poster(path, stop_preview);
}

// ---- The hero preview while the window is hidden --------------------------------------

void OrvelaVideoRozir::update_hero_pause()
{
    m_hero_panel->set_paused(isMinimized() || m_players->cover_browser());
}

void OrvelaVideoRozir::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && m_hero_panel) {
        update_hero_pause();
    }
}

// ---- Marks, keys and closing ----------------------------------------------------------

void OrvelaVideoRozir::update_letter_styles()
{
    m_letter_bar->mark_active_letter(m_state.active_letter);
}

void OrvelaVideoRozir::update_nav_styles()
{
    update_letter_styles();
    m_side_bar->mark_active_section(section_key_text(m_state.active_filter));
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

void OrvelaVideoRozir::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_health_checked) {
        m_health_checked = true;
        // After the first paint: reading the whole file never delays the window.
        QTimer::singleShot(0, this, &OrvelaVideoRozir::check_library_in_background);
    }
}

void OrvelaVideoRozir::check_library_in_background()
{
    if (!library_open()) {
        return;
    }
    try {
        m_health_reader = std::make_unique<LibraryReader>(m_conn->path());
    } catch (const DatabaseError& e) {
        qCWarning(lc_shell) << "library not checked:" << e.message();
        return;
    }
    const QString backups = library_backup_dir(m_conn->path());
    m_health_reader->read([this, backups](Database& db) -> LibraryReader::Answer {
        const LibraryHealth health = check_library_health(db);
        // A good library is copied once a day; a damaged one never (its copy would fail its
        // check anyway, and the good copies stay).
        if (!health.damaged && library_backup_due(backups, QDate::currentDate())) {
            back_up_library(db, backups);
        }
        return [this, health] { library_checked(health); };
    });
}

void OrvelaVideoRozir::library_checked(const LibraryHealth& health)
{
    // Let go of from inside its own answer: deleted once that has returned.
    if (m_health_reader) {
        m_health_reader.release()->deleteLater();
    }
    if (!health.damaged || !library_open()) {
        return;
    }
    qCWarning(lc_shell).noquote() << "library damaged:" << m_conn->path()
                                  << health.problems.join(QStringLiteral("; "));
    m_conn->refuse_writes(WriteFault::Damaged);
    show_status(QStringLiteral("Vidéothèque endommagée : lecture seule."));
    const QString path = m_conn->path();
    const QStringList backups = library_backups(library_backup_dir(path));
    if (backups.isEmpty()) {
        DialogService::instance().warning(this, QStringLiteral("Vidéothèque"), damaged_library_message(path));
        return;
    }
    const QString offer = damaged_library_message(path) + QStringLiteral("\n\n") +
                          restore_offer_message(QFileInfo(backups.first()).lastModified());
    if (DialogService::instance().question(this, QStringLiteral("Restaurer"), offer) !=
        DialogService::Answer::Yes) {
        return;
    }
    // The file is let go of before it is moved aside and rebuilt.
    m_players->save_open_progress();
    if (m_reader) {
        m_reader->close();
    }
    m_conn->close();
    const LibraryRestore restore = restore_library_from_backup(path);
    if (!restore.ok) {
        qCWarning(lc_shell) << "library not restored:" << restore.error;
        DialogService::instance().critical(
            this, QStringLiteral("Restaurer"),
            QStringLiteral("La vidéothèque n'a pas pu être restaurée : le fichier endommagé reste en place, "
                           "sans changement. Fermez le programme et mettez vous-même une copie du dossier "
                           "« %1 » à la place de « %2 ».")
                .arg(library_backup_dir(path), path));
        close();
        return;
    }
    DialogService::instance().information(
        this, QStringLiteral("Restaurer"),
        QStringLiteral("La vidéothèque est restaurée depuis sa copie, avec ce qui pouvait encore être lu du "
                       "fichier endommagé, gardé à côté sous le nom « %1 ». Le programme se ferme : "
                       "relancez-le pour la retrouver.")
            .arg(QFileInfo(restore.kept_aside).fileName()));
    close();
}

void OrvelaVideoRozir::closeEvent(QCloseEvent* event)
{
    qCDebug(lc_shell) << "main window closing";
    // Held still at once and let go over the next turns; the program does not end under it.
    m_hero_panel->release_preview();
    // Listening stops and the listener is waited for; queued phrases no longer run.
    m_voice->shut_down();
    m_scan_flow->cancel();
    m_mark_scanner->stop();
    m_mark_scanner->set_library(nullptr);
    // Open players stay open, but their position so far goes in while the connection is
    // still there; later saves have nowhere to go and are skipped.
    m_players->save_open_progress();
    if (m_reader) {
        m_reader->close();
    }
    if (m_health_reader) {
        m_health_reader->close();
        m_health_reader.release()->deleteLater();
    }
    m_conn->close();
    QMainWindow::closeEvent(event);
}

} // namespace orvela
