// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's home view, its counters and the message of an empty view.
#include "shell/orvela_video_rozir.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include "app/ui/dialog_service.h"
#include "browser/ui/hero_panel.h"
#include "browser/ui/side_bar.h"
#include "browser/ui/top_bar.h"
#include "browser/ui/video_grid.h"
#include "dashboard/hero_pick.h"
#include "dashboard/library_stats.h"
#include "dashboard/recommendation_queries.h"
#include "dashboard/ui/dashboard_view.h"
#include "dashboard/ui/empty_dashboard_panel.h"
#include "library/ui/folder_scan_flow.h"
#include "dashboard/ui/stat_card.h"
#include "library/library_reader.h"
#include "library/video_display_title.h"
#include "shell/view_reads.h"
#include "shell/startup_paint_log.h"

namespace orvela {

// ---- Home dashboard -------------------------------------------------------------------

void OrvelaVideoRozir::show_home(const ViewAnswer& answer)
{
    const QList<DashboardSection>& sections = answer.sections;
    const std::optional<VideoRow>& hero = answer.hero;
    clear_grid();
    m_current_display_ids.clear();
    if (sections.isEmpty() && !hero) {
        add_empty_dashboard(
            QStringLiteral("Lance quelques vidéos ou scanne une bibliothèque plus grande : Orvela "
                           "remplira ensuite automatiquement les sections intelligentes."));
        m_count->setText(QStringLiteral("0 suggestion"));
        show_status(QStringLiteral("Aucune suggestion intelligente disponible."));
        return;
    }
    m_views->setCurrentWidget(m_dashboard_view);
    std::optional<qint64> fallback;
    if (hero) {
        fallback = hero->id();
        m_dashboard_view->add_hero(
            *hero, video_display_title(*hero),
            hero_info_line(*hero, duration_label_for_row(*hero), orvela_score_label_for_row(*hero)),
            ensure_row_poster_path(*hero));
        // Selected once, below: each selection starts the hero preview and decodes a poster.
        m_selected_video_id = hero->id();
    }
    const int card_total = m_dashboard_view->add_sections(sections, m_current_display_ids, fallback);
    m_home_cards = card_total;
    if (m_startup_log) {
        m_startup_log->home_view_shown();
    }
    m_count->setText(DashboardView::count_text(card_total));
    show_status(QStringLiteral("Accueil cinéma V12 prêt · recommandations locales · sans cloud."));
    if (m_selected_video_id && m_current_display_ids.contains(*m_selected_video_id)) {
        select_video(*m_selected_video_id);
    } else if (fallback) {
        select_video(*fallback);
    }
}

void OrvelaVideoRozir::show_later_home_rows(const ViewAnswer& answer)
{
    if (answer.stats) {
        m_stats = *answer.stats;
        update_dashboard_stats();
    }
    if (m_views->currentWidget() != m_dashboard_view) {
        // The first rows found nothing to show: these are the whole view.
        if (!answer.sections.isEmpty()) {
            show_home(answer);
        }
        return;
    }
    m_home_cards += m_dashboard_view->append_sections(answer.sections, m_current_display_ids);
    m_count->setText(DashboardView::count_text(m_home_cards));
}

// Looks for a hero other than the present one, in two stages: the first lambda reads through the
// Database it is given and picks an id, and the closure it returns hands that id to
// show_other_hero_pick. The pinned id is copied beforehand so that the read does not touch the
// window's members.
void OrvelaVideoRozir::choose_other_hero_pick()
{
    if (!library_open() || !m_reader) {
        return;
    }
    // The pick draws from the whole library: read on the worker, like the views.
    const std::optional<qint64> pinned = m_hero_override_id;
    m_reader->read(
        [this, pinned](Database& db) -> LibraryReader::Answer {
            // The captured value is const inside this lambda, so the lookup gets a copy it may
            // modify. Whatever happens to that copy is not written back to m_hero_override_id.
            std::optional<qint64> still_pinned = pinned;
            std::optional<qint64> current;
            if (const auto hero = fetch_hero_candidate_row(db, still_pinned)) {
                current = hero->id();
            }
            // The current hero is worked out again from the database rather than taken from the
            // selection, which may by now be some other card. It stays empty if there is no
            // candidate.
            const std::optional<VideoRow> pick = pick_other_hero_row(db, current);
            const std::optional<qint64> id = pick ? std::optional<qint64>(pick->id()) : std::nullopt;
            return [this, id] { show_other_hero_pick(id); };
        },
        [this](const DatabaseError& e) {
            show_library_error(e);
            // No view is requested after a failed read, so the work waiting for one is run from
            // here. The path without a pick below does the same.
            run_after_view();
        });
}

void OrvelaVideoRozir::show_other_hero_pick(std::optional<qint64> id)
{
    if (!id) {
        DialogService::instance().information(
            this, QStringLiteral("Autre suggestion"),
            QStringLiteral("Aucune autre vidéo disponible pour le moment."));
        run_after_view();
        return;
    }
    m_hero_override_id = id;
    m_selected_video_id = id;
    request_view(true, [this, id] {
        select_video(*id);
        // The home view keeps its place on a reload: the new banner is brought whole into view.
        m_dashboard_view->bring_banner_into_view();
        show_status(QStringLiteral("Nouvelle sélection Orvela prête · preview muet lancé."));
    });
}

// ---- Counters and empty state ---------------------------------------------------------

void OrvelaVideoRozir::update_dashboard_stats()
{
    // With the library closed, a default LibraryStats is shown instead of the last figures in
    // m_stats.
    m_stats_row->show_stats(library_open() ? m_stats : LibraryStats{});
}

void OrvelaVideoRozir::add_empty_dashboard(const QString& message, const BrowseState& shown)
{
    m_views->setCurrentWidget(m_video_grid);
    // A search or a letter that emptied the page gets a button that lifts it. The three
    // sections made of suggestions ignore the letter, and two of them the search too.
    const bool suggestions = is_recommendation_section(shown.active_filter);
    EmptyViewNarrowing narrowing;
    narrowing.search = !shown.search_text.trimmed().isEmpty() &&
                       (!suggestions || shown.active_filter == SectionKey::Similar);
    narrowing.letter = !shown.active_letter.isEmpty() && !suggestions;
    auto* panel = new EmptyDashboardPanel(message, m_video_grid->cards_root(), narrowing);
    panel->set_scan_running(m_scan_flow->is_running());
    connect(panel, &EmptyDashboardPanel::scan_requested, this, &OrvelaVideoRozir::scan_folder);
    connect(panel, &EmptyDashboardPanel::show_all_requested, this,
            [this] { set_section(SectionKey::All, true); });
    connect(panel, &EmptyDashboardPanel::clear_search_requested, this, &OrvelaVideoRozir::clear_search);
    connect(panel, &EmptyDashboardPanel::all_letters_requested, this,
            [this] { set_letter_filter(QStringLiteral("Tout")); });
    m_video_grid->grid()->addWidget(panel, 0, 0, 1, 4);
}

void OrvelaVideoRozir::clear_search()
{
    // At once, and once: the field's own change would reload again after the typing pause.
    m_top_bar->clear_search();
    // The state is emptied by hand and the limit put back to its base, so the load below starts
    // from the first batch of the unsearched list. The timer is stopped after the field is
    // cleared, because clearing can start it; stopped earlier, it could still fire a second load.
    m_state.search_text.clear();
    m_state.display_limit = _base_display_limit;
    _search_reload_timer->stop();
    load_videos();
}

} // namespace orvela
