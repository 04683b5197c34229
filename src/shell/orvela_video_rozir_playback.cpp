// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's playback operations: the built-in player on a playlist taken from the
// view, the Shorts window, the desktop's own player and file manager.
#include "shell/orvela_video_rozir.h"

#include <QDebug>
#include <QFileInfo>
#include <QLineEdit>

#include "app/logging.h"
#include "app/ui/dialog_service.h"
#include "browser/ui/side_bar.h"
#include "browser/ui/top_bar.h"
#include "dashboard/recommendation_queries.h"
#include "library/opened_paths.h"
#include "library/video_display_title.h"
#include "playback/play_dispatch.h"
#include "playback/playback_store.h"
#include "playback/short_rows.h"
#include "playback/ui/external_opener.h"
#include "playback/ui/orvela_video_player.h"
#include "playback/ui/player_windows.h"

namespace orvela {

// Turns a request to watch something into a built-in player, a Shorts window or a hand-over to the
// desktop, then refreshes the view. The surprise pick, opened paths and the hero preview all end
// in play_video_by_id, which checks the video, opens the player, moves the selection and counts
// the play. Its playlist comes from the caller or, failing that, from the ids show_page stored for
// the page on screen. A message that must outlive a reload is shown from load_videos_then, because
// show_page writes its own status text.
void OrvelaVideoRozir::play_surprise_pick()
{
    // A closed library leaves this empty, and so ends in the same message as a library with no
    // candidate.
    std::optional<VideoRow> hero;
    if (library_open()) {
        hero = fetch_hero_candidate_row(*m_conn, m_hero_override_id);
    }
    if (!hero) {
        DialogService::instance().information(this, QStringLiteral("Surprise"),
                                              QStringLiteral("Aucune vidéo disponible pour le moment."));
        return;
    }
    // Not from zero: the player's usual resume applies.
    play_video_by_id(hero->id());
}

// Without an id, the selection is played; an empty playlist means the one of the current view. The
// steps go from check to player to count, so a refusal or a player that does not open leaves the
// play uncounted.
void OrvelaVideoRozir::play_video_by_id(std::optional<qint64> video, bool start_from_zero,
                                        const QList<qint64>& playlist)
{
    const std::optional<qint64> chosen = video_or_selection(video);
    if (!chosen) {
        DialogService::instance().information(this, QStringLiteral("Lecture"),
                                              QStringLiteral("Sélectionne une vidéo."));
        return;
    }
    const qint64 id = *chosen;
    const PlayCheck check = check_play(library(), id, m_state);
    // The one refusal that shows no message.
    if (check.refusal == PlayRefusal::Unknown) {
        return;
    }
    DialogService& dialogs = DialogService::instance();
    if (check.refusal != PlayRefusal::None) {
        const RefusalMessage message = play_refusal_message(check.refusal);
        dialogs.warning(this, message.title, message.text);
        if (check.refusal == PlayRefusal::Protected) {
            // Dropped before the reload, so that show_page finds no selection to keep and takes
            // the first card.
            m_selected_video_id.reset();
            load_videos();
        }
        return;
    }
    const QString title = video_display_title(*check.row);
    OrvelaVideoPlayer* player = m_players->open_player(
        *check.row, title, playlist.isEmpty() ? current_playlist_ids() : playlist, start_from_zero);
    if (!player) {
        return;
    }
    // The player is open from here on: what fails now is said in the status line. A later
    // part of a film plays as the film: the film is selected and its play counted.
    const qint64 played = player->video_id().value_or(id);
    m_selected_video_id = played;
    // record_play counts the play here and returns only the text to append, empty on success. The
    // count is written before the view is read again.
    const QString message = play_status_text(title, start_from_zero) + record_play(played);
    show_status(message);
    // The view is rebuilt once the player shows its first picture, so that the rebuild does
    // not delay it.
    PlayerWindows::after_first_frame(
        player, this, [this, message] { load_videos_then([this, message] { show_status(message); }); });
}

// Videos are catalogued first because playing needs their ids; the first one plays with all of
// them as its playlist. Folders are handed to the scan afterwards, even when the library is closed
// or cataloguing failed.
void OrvelaVideoRozir::open_paths(const QStringList& arguments)
{
    const OpenedPaths opened = sort_opened_paths(arguments);
    if (!opened.ignored.isEmpty()) {
        show_status(
            QStringLiteral("%1 élément(s) ignoré(s) : ni vidéo ni dossier").arg(opened.ignored.size()));
    }
    if (!opened.videos.isEmpty() && library_open()) {
        QList<qint64> ids;
        try {
            ids = catalogue_opened_videos(*m_conn, opened.videos);
        } catch (const DatabaseError& e) {
            qCWarning(lc_shell) << "opened videos not catalogued:" << e.message();
            show_status(
                QStringLiteral("Impossible d'ajouter la vidéo à la vidéothèque : %1").arg(e.user_text()));
        }
        if (!ids.isEmpty()) {
            load_videos();
            // The ids are passed explicitly: the reload just requested is answered later, so the
            // page's own list may not hold these videos yet.
            play_video_by_id(ids.first(), false, ids);
        }
    }
    for (const QString& folder : opened.folders) {
        scan_chosen_folder(folder);
    }
}

// Catches the database error instead of passing it on, since the video is already open when this
// runs. Needs an open library, as m_conn is dereferenced unchecked.
QString OrvelaVideoRozir::record_play(qint64 id)
{
    try {
        count_play(*m_conn, id);
        return QString();
    } catch (const DatabaseError& e) {
        qWarning().noquote() << QStringLiteral("Vidéothèque : lecture non comptée :") << e.message();
        return QStringLiteral(" · lecture non comptée : %1").arg(e.user_text());
    }
}

QList<qint64> OrvelaVideoRozir::current_playlist_ids()
{
    if (m_state.active_filter == SectionKey::Smart && !m_current_display_ids.isEmpty()) {
        return m_current_display_ids;
    }
    // The page on screen, read for the browse state as it is (and, for the similar section,
    // around the same selection): its rows are the playlist.
    const BrowseState& shown = m_page_state;
    const bool same_reference =
        shown.active_filter != SectionKey::Similar || m_page_selection == m_selected_video_id;
    // The page can lag behind m_state, as the search field changes the text before the new rows
    // arrive. With "par" on screen and "paris" in m_state the rows are read again; "paris " and
    // "paris" count as equal.
    if (!m_page_ids.isEmpty() && same_reference && shown.active_filter == m_state.active_filter &&
        shown.active_letter == m_state.active_letter &&
        shown.search_text.trimmed() == m_state.search_text.trimmed() &&
        shown.protected_unlocked == m_state.protected_unlocked &&
        shown.display_limit == m_state.display_limit) {
        // May be longer than what is displayed: with a limit of 60 and 61 rows read, show_page
        // keeps 61 ids here and 60 in m_current_display_ids.
        return m_page_ids;
    }
    QList<qint64> ids;
    try {
        for (const VideoRow& row : fetch_rows()) {
            ids.append(row.id());
        }
    } catch (const DatabaseError& e) {
        qCWarning(lc_shell) << "playlist not read:" << e.message();
        // A failed read yields an empty playlist, and the chosen video is still opened.
        ids.clear();
    }
    return ids;
}

void OrvelaVideoRozir::open_external_by_id(std::optional<qint64> video)
{
    const std::optional<qint64> chosen = video_or_selection(video);
    if (!chosen) {
        DialogService::instance().information(this, QStringLiteral("Lecteur externe"),
                                              QStringLiteral("Sélectionne une vidéo."));
        return;
    }
    const qint64 id = *chosen;
    if (!open_in_external_player(this, library(), id, m_state)) {
        return;
    }
    // Counted only once the opener has reported success, and before the reload so that the new
    // rows are read after the count.
    const QString counted = record_play(id);
    // After the reload, which writes its own status line.
    load_videos_then(
        [this, counted] { show_status(QStringLiteral("Ouvert avec le lecteur externe.") + counted); });
}

void OrvelaVideoRozir::open_current_folder()
{
    const std::optional<VideoRow> row = selected_row();
    if (!row) {
        return;
    }
    // The folder holding the file: "/films/a.mkv" opens "/films".
    open_folder_with_desktop(this, QFileInfo(row->path()).absolutePath());
}

void OrvelaVideoRozir::open_hero_preview_from_start()
{
    // Follows the selection; the last preview only when nothing is selected.
    const std::optional<qint64> id = m_selected_video_id ? m_selected_video_id : m_hero_preview_current_id;
    if (id) {
        play_video_by_id(*id, true);
    }
}

QList<VideoRow> OrvelaVideoRozir::fetch_short_rows()
{
    // The qualifier is needed: unqualified, the name would find this member and not the free
    // function. The text comes from the search field itself, so it applies even before m_state is
    // reloaded.
    return orvela::fetch_short_rows(*m_conn, m_top_bar->search_text());
}

void OrvelaVideoRozir::open_shorts_mode_selected()
{
    std::optional<qint64> start;
    // A selected video that is not a short gives no starting id, and the Shorts window is still
    // asked for.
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
    } catch (const DatabaseError& e) {
        qCWarning(lc_shell) << "shorts not read:" << e.message();
        rows.clear();
    }
    // Reached with no shorts, with a search that matches none, or after a failed read.
    if (rows.isEmpty()) {
        DialogService::instance().information(
            this, QStringLiteral("Shorts"),
            QStringLiteral("Aucune vidéo de moins d'une minute trouvée.\n\nSi tu viens d'ajouter des vidéos, "
                           "relance un scan pour calculer les durées."));
        return;
    }
    m_players->open_shorts(rows, start_id);
}

} // namespace orvela
