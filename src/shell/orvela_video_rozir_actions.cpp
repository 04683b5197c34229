// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's library actions: each forwards to src/actions and puts the outcome on
// screen.
#include "shell/orvela_video_rozir.h"

#include <QAction>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "actions/library_diagnosis.h"
#include "actions/ui/library_diagnosis_box.h"
#include "actions/ui/protected_space.h"
#include "actions/video_flags.h"
#include "app/logging.h"
#include "app/worker_pool.h"
#include "browser/ui/hero_panel.h"
#include "browser/ui/side_bar.h"
#include "browser/ui/top_bar.h"
#include "browser/ui/video_grid.h"
#include "dashboard/ui/dashboard_view.h"
#include "library/database.h"
#include "library/ui/card_list_view.h"

namespace orvela {

// The lambdas drop the bool that triggered carries. Connected directly, it would convert to
// std::optional<qint64> and be taken as video id 0 or 1; without it the id stays empty and the
// selection is used.
void OrvelaVideoRozir::connect_library_actions()
{
    // On the selection.
    connect(action(Operation::Favorite), &QAction::triggered, this, [this] { toggle_favorite_by_id(); });
    connect(action(Operation::Watched), &QAction::triggered, this, [this] { toggle_watched_by_id(); });
    connect(action(Operation::Protect), &QAction::triggered, this, [this] { toggle_protected_by_id(); });
    connect(action(Operation::Diagnosis), &QAction::triggered, this, &OrvelaVideoRozir::diagnose_library);
}

void OrvelaVideoRozir::connect_card_actions()
{
    CardListView* page = m_video_grid->page();
    // A connect by member pointer ignores the slot's default argument, so each signal here has to
    // bring the id itself. The page and the home view share the same slots.
    connect(page, &CardListView::favorite_requested, this, &OrvelaVideoRozir::toggle_favorite_by_id);
    connect(m_dashboard_view, &DashboardView::card_favorite_requested, this,
            &OrvelaVideoRozir::toggle_favorite_by_id);
    connect(page, &CardListView::watched_requested, this, &OrvelaVideoRozir::toggle_watched_by_id);
    connect(m_dashboard_view, &DashboardView::card_watched_requested, this,
            &OrvelaVideoRozir::toggle_watched_by_id);
    connect(page, &CardListView::protect_requested, this, &OrvelaVideoRozir::toggle_protected_by_id);
    connect(m_dashboard_view, &DashboardView::card_protect_requested, this,
            &OrvelaVideoRozir::toggle_protected_by_id);
    connect(m_dashboard_view, &DashboardView::favorite_requested, this,
            &OrvelaVideoRozir::toggle_favorite_by_id);
}

bool OrvelaVideoRozir::ensure_protected_password()
{
    // The open check comes first because it guards the dereference of m_conn; a closed library
    // answers false and asks nothing. The orvela:: prefix is needed, as the member of the same
    // name hides the free function.
    return library_open() && orvela::ensure_protected_password(this, *m_conn);
}

bool OrvelaVideoRozir::ensure_protected_unlocked()
{
    return library_open() && orvela::ensure_protected_unlocked(this, *m_conn);
}

std::optional<qint64> OrvelaVideoRozir::video_or_selection(std::optional<qint64> id)
{
    if (id) {
        // A given id is passed on without a look-up; only the selection is checked, through its
        // row, so a selected id with no row to show gives nothing.
        return id;
    }
    const std::optional<VideoRow> row = selected_row();
    return row ? std::optional<qint64>(row->id()) : std::nullopt;
}

void OrvelaVideoRozir::toggle_protected_by_id(std::optional<qint64> id)
{
    id = video_or_selection(id);
    if (id && library_open()) {
        // The section and the lock state go in as they are before the action; its outcome may then
        // lock the space again.
        apply_action_outcome(orvela::toggle_protected_by_id(this, *m_conn, m_state.active_filter, *id,
                                                            protected_space_open(m_state)));
    }
}

void OrvelaVideoRozir::toggle_favorite_by_id(std::optional<qint64> id)
{
    id = video_or_selection(id);
    if (id && library_open()) {
        apply_action_outcome(orvela::toggle_favorite_by_id(*m_conn, *id));
    }
}

void OrvelaVideoRozir::toggle_watched_by_id(std::optional<qint64> id)
{
    id = video_or_selection(id);
    if (id && library_open()) {
        apply_action_outcome(orvela::toggle_watched_by_id(*m_conn, *id));
    }
}

void OrvelaVideoRozir::diagnose_library()
{
    if (library_open()) {
        show_library_diagnosis(this, *m_conn);
    }
}

int OrvelaVideoRozir::repair_generic_posters()
{
    // Runs whole on the calling thread, unlike start_poster_repair; a closed library counts as
    // nothing cleared.
    const int cleared = library_open() ? orvela::repair_generic_posters(*m_conn) : 0;
    if (cleared > 0) {
        load_videos();
    }
    return cleared;
}

void OrvelaVideoRozir::start_poster_repair()
{
    if (!library_open()) {
        return;
    }
    // The watcher is the window's child: once the window is gone nothing is delivered, and
    // the worker, told to stop, ends on its own.
    auto* watcher = new QFutureWatcher<QList<StoredPoster>>(this);
    // Connected before setFuture below, so that a read that ends quickly is not missed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QFuture<QList<StoredPoster>> future = watcher->future();
        // The library may have closed while the worker read, and result() needs a result to
        // return.
        if (future.isCanceled() || future.resultCount() == 0 || !library_open()) {
            return;
        }
        // Clearing uses the window's own connection, on its thread; the worker only reads.
        if (clear_generic_posters(*m_conn, future.result()) > 0) {
            load_videos();
        }
    });
    // Path and flag are copied into the task, which touches neither the window nor m_conn and so
    // may outlive both.
    const QString path = m_conn->path();
    const std::shared_ptr<std::atomic_bool> stop = m_poster_repair_stop;
    watcher->setFuture(QtConcurrent::run(worker_pool(), [path, stop] {
        try {
            Database db;
            db.open(path, true);
            return find_generic_posters(db, stop.get());
        } catch (const DatabaseError& e) {
            qCWarning(lc_shell).noquote() << QStringLiteral("Affiches non examinées :") << e.message();
            // A failed read still delivers a result, an empty list, so the handler above runs its
            // normal course.
            return QList<StoredPoster>();
        }
    }));
}

void OrvelaVideoRozir::apply_action_outcome(const ActionOutcome& outcome)
{
    // Nothing changed means no reload, and the outcome's status is not shown either.
    if (!outcome.changed) {
        return;
    }
    // State and selection are set before the reload, which reads the view from them.
    if (outcome.lock_protected_space) {
        m_state.protected_unlocked = false;
    }
    if (outcome.clear_selection) {
        m_selected_video_id.reset();
    }
    // Comes after the clearing, so an outcome that asks for both ends with the new selection.
    if (outcome.select) {
        m_selected_video_id = outcome.select;
    }
    // The clicked card or banner button is about to go; were it still focused, hiding it
    // would pass focus to the next card and scroll the view away to it.
    if (QWidget* focused = focusWidget(); focused && focused != static_cast<QWidget*>(m_top_bar->search())) {
        // The search field keeps its focus, so typing there can go on through the reload.
        focused->clearFocus();
    }
    // After the reload, which writes its own status line.
    load_videos_then([this, status = outcome.status] {
        // The status is held by copy, since outcome may be gone when the view arrives. An empty
        // one leaves the reload's own line in place.
        if (!status.isEmpty()) {
            show_status(status);
        }
    });
}

} // namespace orvela
