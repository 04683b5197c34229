#include "library/ui/folder_scan_flow.h"

#include <QWidget>

#include "app/ui/dialog_service.h"
#include "library/database.h"
#include "library/folder_scan.h"
#include "library/ui/folder_scan_runner.h"

namespace orvela {

FolderScanFlow::FolderScanFlow(QWidget* window)
    : QObject(window), m_window(window), m_runner(new FolderScanRunner(this))
{
}

bool FolderScanFlow::is_running() const
{
    return m_folder_asked || m_runner->is_running();
}

void FolderScanFlow::cancel()
{
    m_runner->cancel();
}

void FolderScanFlow::run(const LibraryAccess& library, const StatusLine& status,
                         const std::function<void()>& on_catalogued, const QString& chosen_folder)
{
    if (is_running()) {
        status(QStringLiteral("Un scan est déjà en cours : attends sa fin avant d'en lancer un autre."));
        return;
    }
    DialogService& dialogs = DialogService::instance();
    QString folder = chosen_folder;
    if (folder.isEmpty()) {
        // The chooser runs its own event loop: a request arriving meanwhile (a voice command, a
        // timer) is refused like one arriving during the walk.
        m_folder_asked = true;
        folder = dialogs.choose_folder(m_window, QStringLiteral("Choisir un dossier contenant des vidéos"));
        m_folder_asked = false;
    }
    Database* db = library();
    if (folder.isEmpty() || !db) {
        return;
    }
    const FolderScanRunner::Outcome outcome = m_runner->run(*db, folder, status);
    if (!library()) {
        return; // the window closed during the scan; nothing was written
    }
    const QString ignored = FolderScanRunner::ignored_text(int(outcome.unreadable.size()));
    switch (outcome.result) {
    case FolderScanRunner::Result::NoVideos:
        if (!ignored.isEmpty()) {
            status(ignored);
        }
        dialogs.information(m_window, QStringLiteral("Scan vidéo"),
                            QStringLiteral("Aucun fichier vidéo trouvé dans ce dossier."));
        return;
    case FolderScanRunner::Result::Cancelled:
        status(QStringLiteral("Scan annulé : la vidéothèque est inchangée."));
        return;
    case FolderScanRunner::Result::Failed:
        status(QStringLiteral("Scan interrompu : la vidéothèque est inchangée."));
        if (db->write_fault() != WriteFault::None) {
            return; // the window says once that the library cannot be written
        }
        dialogs.warning(m_window, QStringLiteral("Scan vidéo"),
                        QStringLiteral("Le scan a échoué et a été annulé ; la vidéothèque est inchangée.\n\n"
                                       "Cause : %1.")
                            .arg(outcome.error));
        return;
    case FolderScanRunner::Result::Finished:
        break;
    }
    on_catalogued();
    if (!ignored.isEmpty()) {
        status(ignored);
    }
    dialogs.information(m_window, QStringLiteral("Scan terminé"),
                        scan_summary_text(outcome.added, outcome.updated));
}

} // namespace orvela
