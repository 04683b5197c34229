// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/play_dispatch.h"

#include <QFileInfo>

#include "app/logging.h"
#include "library/database.h"
#include "library/video_rules.h"

namespace orvela {

// Decides whether a library video may be opened, and words the outcome in French. check_play
// starts from Unknown and settles the refusal by testing the database, the row, the protection
// rule and the file on disk in turn. The two message functions take such a refusal, one for each
// kind of player, and play_status_text covers a video that did open.
PlayCheck check_play(Database* db, qint64 id, const BrowseState& state)
{
    PlayCheck check;
    if (!db || !db->is_open()) {
        return check;
    }
    try {
        check.row = fetch_video_by_id(*db, id);
    } catch (const DatabaseError& e) {
        qCWarning(lc_playback) << "video" << id << "unreadable, not played:" << e.what();
        check.row.reset();
    }
    if (!check.row) {
        return check;
    }
    // Protection is tested before the disk, so a protected video whose file is gone is reported as
    // Protected.
    if (!may_show_video(*check.row, state)) {
        check.refusal = PlayRefusal::Protected;
    } else if (!QFileInfo::exists(check.row->path())) {
        check.refusal = PlayRefusal::MissingFile;
    } else {
        check.refusal = PlayRefusal::None;
    }
    return check;
}

// Only Protected is told apart: None and Unknown would get the missing-file text too, so filter
// them out first.
RefusalMessage play_refusal_message(PlayRefusal refusal)
{
    if (refusal == PlayRefusal::Protected) {
        return {QStringLiteral("Protégé"),
                QStringLiteral("Cette vidéo est protégée. Ouvre la section Protégé avec le mot de passe.")};
    }
    return {QStringLiteral("Lecture"), QStringLiteral("Le fichier vidéo est introuvable.")};
}

RefusalMessage external_refusal_message(PlayRefusal refusal)
{
    if (refusal == PlayRefusal::Protected) {
        return {QStringLiteral("Protégé"), QStringLiteral("Cette vidéo est protégée.")};
    }
    return {QStringLiteral("Lecteur externe"), QStringLiteral("Le fichier vidéo est introuvable.")};
}

QString play_status_text(const QString& title, bool start_from_zero)
{
    return (start_from_zero ? QStringLiteral("Lecture depuis le début : ") : QStringLiteral("Lecture : ")) +
           title;
}

} // namespace orvela
