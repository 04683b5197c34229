// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/ui/folder_scan_flow.h"

#include <QPushButton>

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include "app/logging.h"
#include "app/ui/dialog_service.h"
#include "library/database.h"
#include "library/folder_scan.h"
#include "library/library_schema.h"
#include "library/ui/folder_scan_runner.h"

namespace orvela {

namespace {

// Takes a folder scan from the choice of the folder to its closing message, one scan at a time.
// run() settles the folder, remembers it and starts the runner; when the walk ends, walk_ended()
// takes the callbacks out of the members and tell() reports the outcome. Each outcome leads to
// end_walk(), which announces the end and starts the next waiting folder. The library is asked for
// again after each wait, since it may have gone in the meantime.
bool is_folder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

QString last_scanned_folder(Database* db)
{
    if (!db) {
        return QString();
    }
    try {
        return get_setting(*db, FolderScanFlow::LAST_SCAN_FOLDER_KEY);
    } catch (const DatabaseError& e) {
        qCWarning(lc_library) << "last scanned folder not read:" << e.message();
        return QString();
    }
}

void remember_scanned_folder(Database& db, const QString& folder)
{
    try {
        // Stored as an absolute path, so it still names the same folder when the program is
        // started from another directory.
        set_setting(db, FolderScanFlow::LAST_SCAN_FOLDER_KEY, QDir(folder).absolutePath());
    } catch (const DatabaseError& e) {
        // The next chooser opens one step further down the list: no reason to stop the scan.
        qCWarning(lc_library) << "last scanned folder not kept:" << e.message();
    }
}

} // namespace

QString FolderScanFlow::start_folder(const QString& last_scanned)
{
    // The remembered folder may have been deleted or be on an unplugged drive, so it is checked
    // again before use; the system's videos folder is checked too, as its path can be reported
    // without existing.
    if (is_folder(last_scanned)) {
        return QDir(last_scanned).absolutePath();
    }
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (is_folder(videos)) {
        return videos;
    }
    return QDir::homePath();
}

FolderScanFlow::FolderScanFlow(QWidget* window)
    : QObject(window), m_window(window), m_runner(new FolderScanRunner(this))
{
    connect(m_runner, &FolderScanRunner::status_changed, this, [this](const QString& text) {
        // Empty between scans, as walk_ended() takes the callback away.
        if (m_status) {
            m_status(text);
        }
    });
}

bool FolderScanFlow::is_running() const
{
    // While the chooser is open the runner has not started yet, so the flag covers that stretch.
    return m_folder_asked || m_runner->is_running();
}

void FolderScanFlow::cancel()
{
    // Emptied before the runner is told to stop: otherwise the end of the cancelled walk would
    // start the next waiting folder.
    m_waiting.clear();
    m_runner->cancel();
}

void FolderScanFlow::run(const LibraryAccess& library, const StatusLine& status,
                         const Catalogued& on_catalogued, const QString& chosen_folder)
{
    // Only a request that names its folder, made during a walk, is queued. One without a folder,
    // or one made while the chooser is open, gets the refusal on its own status line.
    if (is_running()) {
        if (!chosen_folder.isEmpty() && m_runner->is_running()) {
            // Folders handed over together (from the command line) are scanned one after another.
            m_waiting.append({library, status, on_catalogued, chosen_folder});
            return;
        }
        status(QStringLiteral("Un scan est déjà en cours : attends sa fin avant d'en lancer un autre."));
        return;
    }
    DialogService& dialogs = DialogService::instance();
    QString folder = chosen_folder;
    if (folder.isEmpty()) {
        // The chooser runs its own event loop: a request arriving meanwhile (a voice command, a
        // timer) is refused like one arriving during the walk.
        m_folder_asked = true;
        folder = dialogs.choose_folder(m_window, QStringLiteral("Choisir un dossier contenant des vidéos"),
                                       start_folder(last_scanned_folder(library())));
        m_folder_asked = false;
    }
    // Looked up after the chooser, not before: its event loop may have let the library close.
    Database* db = library();
    if (folder.isEmpty() || !db) {
        return;
    }
    remember_scanned_folder(*db, folder);
    m_library = library;
    m_status = status;
    m_on_catalogued = on_catalogued;
    // Connected now, after the window's own listeners (its progress bar goes first), so the
    // closing message shows over a window that has finished with the scan.
    connect(m_runner, &FolderScanRunner::finished, this, &FolderScanFlow::walk_ended,
            Qt::SingleShotConnection);
    // Started last, so that the callbacks and the connection are in place however soon the walk
    // ends. The connection serves one walk; a lasting one would add up, and a second scan would be
    // reported twice.
    m_runner->start(*db, folder);
}

void FolderScanFlow::walk_ended(const FolderScanRunner::Outcome& outcome)
{
    // Whatever comes next may start another scan: this one's callbacks are let go first.
    const LibraryAccess library = std::exchange(m_library, {});
    const StatusLine status = std::exchange(m_status, {});
    const Catalogued on_catalogued = std::exchange(m_on_catalogued, {});
    // Without a library there is nothing to report, but the scan must still be closed through
    // end_walk().
    Database* db = library ? library() : nullptr;
    if (!db) {
        end_walk();
        return;
    }
    // The closing step can run much later, after a dialog, when this object may already be
    // destroyed.
    QPointer<FolderScanFlow> self(this);
    tell(outcome, library, *db, status, on_catalogued, [self] {
        if (self) {
            self->end_walk();
        }
    });
}

void FolderScanFlow::end_walk()
{
    emit finished();
    // A listener of finished() may have started a scan itself; the waiting folders then stay
    // queued until that one ends.
    if (!m_waiting.isEmpty() && !is_running()) {
        const Waiting next = m_waiting.takeFirst();
        run(next.library, next.status, next.on_catalogued, next.folder);
    }
}

QString FolderScanFlow::cancelled_text(int kept, int left)
{
    return QStringLiteral("Scan annulé : %1 fichier(s) gardé(s), %2 laissé(s) pour le prochain scan.")
        .arg(kept)
        .arg(left);
}

void FolderScanFlow::tell(const FolderScanRunner::Outcome& outcome, const LibraryAccess& library,
                          Database& db, const StatusLine& status, const Catalogued& on_catalogued,
                          const std::function<void()>& done)
{
    DialogService& dialogs = DialogService::instance();
    // Thousands of lines for a folder of unreadable files: written by a worker, the message
    // does not wait for them.
    QThreadPool::globalInstance()->start([left_out = outcome.left_out, unknown = outcome.unknown_duration] {
        log_left_out(left_out, unknown);
    });
    const QString ignored = left_out_status_text(outcome.left_out);
    QString left_out = left_out_summary_text(outcome.left_out);
    if (const QString unknown = unknown_duration_summary_text(outcome.unknown_duration); !unknown.isEmpty()) {
        left_out = left_out.isEmpty() ? unknown : left_out + QStringLiteral("\n\n") + unknown;
    }
    // Holds left_out by reference, so it may only be called before this function returns; the text
    // for the later callback below is built right away for that reason.
    const auto with_left_out = [&left_out](const QString& text) {
        return left_out.isEmpty() ? text : text + QStringLiteral("\n\n") + left_out;
    };
    switch (outcome.result) {
    case FolderScanRunner::Result::NoVideos:
        if (!ignored.isEmpty()) {
            status(ignored);
        }
        dialogs.information(m_window, QStringLiteral("Scan vidéo"),
                            with_left_out(QStringLiteral("Aucun fichier vidéo trouvé dans ce dossier.")));
        done();
        return;
    case FolderScanRunner::Result::Cancelled: {
        // With 3 files added, 2 updated and 1 attached, 6 are reported as kept. With none kept,
        // the views have nothing new to show and only the status line changes.
        const int kept = outcome.added + outcome.updated + outcome.attached;
        const QString text = cancelled_text(kept, outcome.left);
        if (kept == 0) {
            status(text);
            done();
            return;
        }
        // The kept files show once the cancel has unwound, unless the window closed meanwhile.
        QTimer::singleShot(0, this, [library, status, on_catalogued, text] {
            // Checked when the timer fires, as the library may have closed since. By then done()
            // has already run, so finished() goes out before the kept files are shown.
            if (library && library()) {
                on_catalogued([status, text] { status(text); });
            }
        });
        done();
        return;
    }
    case FolderScanRunner::Result::Failed:
        status(QStringLiteral("Scan interrompu : la vidéothèque est inchangée."));
        if (db.write_fault() == WriteFault::None) {
            // Else the window says once that the library cannot be written.
            dialogs.warning(
                m_window, QStringLiteral("Scan vidéo"),
                QStringLiteral("Le scan a échoué et a été annulé ; la vidéothèque est inchangée.\n\n"
                               "Cause : %1.")
                    .arg(outcome.error));
        }
        done();
        return;
    case FolderScanRunner::Result::Finished:
        break;
    }
    // The updated count includes the files found unchanged: 10 updated with 7 unchanged are summed
    // up as 3 and 7. The callback holds its own copies, done included, because it may be called
    // after this function has returned. The receiver has to call it: finished() and the next
    // waiting folder depend on it.
    on_catalogued([window = QPointer<QWidget>(m_window), status, ignored,
                   text = with_left_out(scan_summary_text(outcome.added, outcome.updated - outcome.unchanged,
                                                          outcome.unchanged, outcome.attached)),
                   done] {
        if (!ignored.isEmpty()) {
            status(ignored);
        }
        DialogService::instance().information(window, QStringLiteral("Scan terminé"), text);
        done();
    });
}

void show_scan_running(QPushButton* button, bool running, const QString& idle_text)
{
    // Disabled during a scan, so a click cannot ask for another one; the caller supplies the text
    // to put back afterwards.
    button->setText(running ? QStringLiteral("Scan en cours…") : idle_text);
    button->setEnabled(!running);
}

} // namespace orvela
