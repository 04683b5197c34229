// SPDX-License-Identifier: GPL-3.0-or-later
// The central view: a click asks the library reader for the rows, counters and lists it
// shows; the answer replaces the view in one turn, and the previous view stays until then.
#include "shell/orvela_video_rozir.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTimer>

#include "browser/ui/hero_panel.h"
#include "browser/ui/video_grid.h"
#include "dashboard/ui/dashboard_view.h"
#include "library/library_reader.h"
#include "library/ui/card_list_view.h"
#include "app/logging.h"
#include "shell/view_reads.h"

namespace orvela {

void OrvelaVideoRozir::load_videos()
{
    request_view(shows_home(m_state));
}

// The function given runs once the view has been replaced, and also when the read fails or there
// is nothing to read. It must not assume that the rows are new.
void OrvelaVideoRozir::load_videos_then(std::function<void()> then)
{
    request_view(shows_home(m_state), std::move(then));
}

// Tells of a read not yet answered; view_building tells of cards still being created after the
// answer.
bool OrvelaVideoRozir::view_pending() const
{
    return m_reader && m_reader->pending();
}

bool OrvelaVideoRozir::view_building() const
{
    return m_dashboard_view->building() || m_video_grid->page()->filling();
}

void OrvelaVideoRozir::request_view(bool home, std::function<void()> then)
{
    if (then) {
        m_after_view.append(std::move(then));
    }
    if (!library_open()) {
        run_after_view();
        return;
    }
    if (!m_reader) {
        show_library_error(*m_reader_error);
        run_after_view();
        return;
    }
    // Everything the read needs is copied: the window may change its state meanwhile.
    const BrowseState state = m_state;
    const std::optional<qint64> selected = m_selected_video_id;
    const std::optional<qint64> pinned = m_hero_override_id;
    const ViewRequest asked{state, home, selected, pinned, m_conn->change_stamp()};
    if (m_reader->pending() && m_reader->latest_request() == m_asked_view_request && m_asked_view == asked) {
        // Its answer runs what waits in m_after_view, this request's too.
        return;
    }
    m_asked_view = asked;
    const std::shared_ptr<RecommendationMemo> lists = m_lists;
    // The home view is read in two parts: its first rows are on screen before the lists that
    // group the whole library are done.
    const HomePart part = home ? HomePart::FirstRows : HomePart::Whole;
    // Ids increase by one from the reader's newest.
    const int request_id = m_reader->latest_request() + 1;
    m_asked_view_request = m_reader->read(
        [this, lists, state, home, selected, pinned, part,
         request_id](Database& db) -> LibraryReader::Answer {
            auto answer = std::make_shared<const ViewAnswer>(
                read_view(db, *lists, state, home, selected, pinned, part));
            return [this, answer, pinned, request_id] {
                // A pinned featured video found gone is dropped for good.
                if (pinned && !answer->hero_override_id && m_hero_override_id == pinned) {
                    m_hero_override_id.reset();
                }
                show_view(*answer);
                // Unless showing it asked for another view already.
                if (answer->home && m_reader->latest_request() == request_id) {
                    request_later_home_rows(*answer);
                    return;
                }
                run_after_view();
            };
        },
        // The previous view stays.
        [this](const DatabaseError& e) {
            show_library_error(e);
            run_after_view();
        });
}

void OrvelaVideoRozir::request_later_home_rows(const ViewAnswer& first)
{
    const BrowseState state = first.state;
    const std::optional<qint64> selected = first.selected_video_id;
    const std::optional<qint64> pinned = m_hero_override_id;
    const std::shared_ptr<RecommendationMemo> lists = m_lists;
    m_asked_view_request = m_reader->read(
        [this, lists, state, selected, pinned](Database& db) -> LibraryReader::Answer {
            auto answer = std::make_shared<const ViewAnswer>(
                read_view(db, *lists, state, true, selected, pinned, HomePart::LaterRows));
            return [this, answer] {
                show_later_home_rows(*answer);
                run_after_view();
            };
        },
        // The first rows stay.
        [this](const DatabaseError& e) {
            show_library_error(e);
            run_after_view();
        });
}

void OrvelaVideoRozir::run_after_view()
{
    // The list is emptied before anything runs. A callback that asks for another view then appends
    // to a fresh list, not to the one being walked, and none runs twice.
    const QList<std::function<void()>> waiting = std::exchange(m_after_view, {});
    for (const std::function<void()>& then : waiting) {
        then();
    }
}

void OrvelaVideoRozir::show_view(const ViewAnswer& answer)
{
    qCDebug(lc_shell) << "view read:" << (answer.home ? "home" : "page")
                      << section_key_text(answer.state.active_filter) << "letter"
                      << answer.state.active_letter << "search" << answer.state.search_text
                      << answer.rows.size() << "row(s)," << answer.sections.size() << "home row(s)";
    if (answer.stats) {
        m_stats = *answer.stats;
        update_dashboard_stats();
    }
    m_section_label->setText(section_title_for(answer.state));
    update_letter_styles();
    if (answer.home) {
        show_home(answer);
    } else {
        show_page(answer);
    }
}

void OrvelaVideoRozir::show_page(const ViewAnswer& answer)
{
    QList<VideoRow> rows = answer.rows;
    const BrowseState& state = answer.state;
    m_page_state = state;
    m_page_selection = answer.selected_video_id;
    m_page_ids.clear();
    for (const VideoRow& row : rows) {
        m_page_ids.append(row.id());
    }
    const int limit = effective_display_limit(state.display_limit);
    const bool more = rows.size() > limit;
    if (more) {
        rows = rows.mid(0, limit);
    }
    m_current_display_ids.clear();
    for (const VideoRow& row : rows) {
        m_current_display_ids.append(row.id());
    }
    clear_grid();
    const int n = int(rows.size());
    m_count->setText(grid_count_text(n, more));
    show_status(grid_status_text(n, more));

    if (rows.isEmpty()) {
        // The open protected space fills from the other sections, never from a scan.
        add_empty_dashboard(
            protected_space_open(state)
                ? QStringLiteral("Aucune vidéo protégée pour l’instant. Pour en mettre une ici, clique sur 🔒 "
                                 "sur sa carte, ou sur « Protéger » quand elle est sélectionnée.")
                : QStringLiteral("Aucune vidéo dans cette section pour l’instant. Scanne un dossier "
                                 "ou change de filtre pour remplir l’espace central."),
            state);
        m_selected_video_id.reset();
        mark_selected_cards();
        m_hero_panel->show_texts(QStringLiteral("Sélectionne une vidéo"),
                                 QStringLiteral("Aucune vidéo dans cette section."));
        m_hero_panel->show_bonus({});
        set_poster(QString());
        return;
    }

    m_views->setCurrentWidget(m_video_grid);
    m_video_grid->show_cards(rows, more, _base_display_limit);
    const bool keep = m_selected_video_id && m_current_display_ids.contains(*m_selected_video_id);
    select_video(keep ? *m_selected_video_id : m_current_display_ids.first());
}

void OrvelaVideoRozir::clear_grid()
{
    // Both views: the one about to show is filled again, the other gives its cards back.
    const QString view_key =
        QStringList{section_key_text(m_state.active_filter), m_state.active_letter,
                    m_state.search_text.trimmed(),
                    m_state.protected_unlocked ? QStringLiteral("1") : QStringLiteral("0")}
            .join(QChar(0x1f));
    m_video_grid->clear_for_view(view_key);
    m_dashboard_view->clear_for_view(view_key);
}

} // namespace orvela
