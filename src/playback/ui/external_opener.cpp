// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/ui/external_opener.h"

#include <QFileInfo>

#include <QDesktopServices>
#include <QUrl>

#include "app/process_launcher.h"
#include "app/ui/dialog_service.h"
#include "playback/play_dispatch.h"

namespace orvela {

// Hands paths to the desktop: through Qt on Windows, through xdg-open elsewhere. The folder and
// video functions check first, call this one, and turn a failure into a warning. A true result
// means the launch was accepted, not that the application showed the file, since nothing waits for
// it.
bool open_with_desktop(const QString& path)
{
#ifdef Q_OS_WIN
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
#else
    return orvela_subprocess_popen({QStringLiteral("xdg-open"), path}).has_value();
#endif
}

bool open_folder_with_desktop(QWidget* parent, const QString& folder)
{
    DialogService& dialogs = DialogService::instance();
    // Also false for a path that exists but is a file, which gets the same message.
    if (!QFileInfo(folder).isDir()) {
        dialogs.warning(parent, QStringLiteral("Ouvrir dossier"),
                        QStringLiteral("Le dossier de cette vidéo est introuvable :\n%1").arg(folder));
        return false;
    }
    if (!open_with_desktop(folder)) {
        dialogs.warning(
            parent, QStringLiteral("Ouvrir dossier"),
            QStringLiteral("Impossible d'ouvrir le dossier : %1")
                .arg(QStringLiteral("l'application du bureau n'a pas pu être lancée (xdg-open)")));
        return false;
    }
    return true;
}

bool open_in_external_player(QWidget* parent, Database* db, qint64 id, const BrowseState& state)
{
    const PlayCheck check = check_play(db, id, state);
    // The one refusal that shows no message; the caller only sees false.
    if (check.refusal == PlayRefusal::Unknown) {
        return false;
    }
    DialogService& dialogs = DialogService::instance();
    if (check.refusal != PlayRefusal::None) {
        // The wording for the external player is chosen from the reason check_play() gave.
        const RefusalMessage message = external_refusal_message(check.refusal);
        dialogs.warning(parent, message.title, message.text);
        return false;
    }
    // Reads the row without testing it, so check_play() must fill it whenever it refuses nothing.
    // Keep this after both refusal tests.
    if (!open_with_desktop(check.row->path())) {
        dialogs.warning(
            parent, QStringLiteral("Lecteur externe"),
            QStringLiteral("Impossible d'ouvrir la vidéo : %1")
                .arg(QStringLiteral("l'application du bureau n'a pas pu être lancée (xdg-open)")));
        return false;
    }
    return true;
}

} // namespace orvela
