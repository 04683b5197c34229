// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

#include "library/ui/folder_scan_runner.h"

class QPushButton;
class QWidget;

namespace orvela {

class Database;

// One scan as the user lives it: the folder question, the walk with the status line counting
// file by file, then the closing message. A second scan is refused while the question is
// open or the walk runs. The walk runs while the window goes on; finished() follows its end.
class FolderScanFlow : public QObject {
    Q_OBJECT

public:
    using StatusLine = std::function<void(const QString&)>;
    // The open library, or nullptr once the window has closed it.
    using LibraryAccess = std::function<Database*()>;
    // Shows the library as the scan left it, then calls shown once the new view is on screen
    // (a view may be read off the main thread).
    using Catalogued = std::function<void(const std::function<void()>& shown)>;

    explicit FolderScanFlow(QWidget* window);

    bool is_running() const;
    FolderScanRunner* runner() const { return m_runner; }
    // Stops a running walk; the files examined so far are written, the others are left for
    // the next scan.
    void cancel();

    // The status line after a cancel: "Scan annulé : 3 fichier(s) gardé(s), 7 laissé(s) pour le
    // prochain scan."
    static QString cancelled_text(int kept, int left);

    // Where the folder chooser opens: the folder scanned last when it is still there, else the
    // user's Videos folder when it exists, else the home folder; never the program's own
    // folder, which is where a chooser given no folder would start.
    static QString start_folder(const QString& last_scanned);
    // The setting that remembers the folder scanned last.
    static inline const QString LAST_SCAN_FOLDER_KEY = QStringLiteral("last_scan_folder");

    // Asks for a folder (unless one is given) and starts cataloguing every video below it;
    // returns once the walk is under way. on_catalogued runs after a scan that wrote its rows;
    // the closing message waits for its view, so that it shows over the new one.
    void run(const LibraryAccess& library, const StatusLine& status, const Catalogued& on_catalogued,
             const QString& chosen_folder = QString());

signals:
    // A scan that started its walk has ended and said so.
    void finished();

private:
    struct Waiting {
        LibraryAccess library;
        StatusLine status;
        Catalogued on_catalogued;
        QString folder;
    };

    void walk_ended(const FolderScanRunner::Outcome& outcome);
    // The end of a scan as the user reads it: the status line, then a box; then done.
    void tell(const FolderScanRunner::Outcome& outcome, const LibraryAccess& library, Database& db,
              const StatusLine& status, const Catalogued& on_catalogued, const std::function<void()>& done);
    // After the closing message: finished(), then the scan asked meanwhile.
    void end_walk();

    QWidget* m_window;
    FolderScanRunner* m_runner;
    bool m_folder_asked = false; // the folder chooser is open
    LibraryAccess m_library;
    StatusLine m_status;
    Catalogued m_on_catalogued;
    QList<Waiting> m_waiting;
};

// A button that starts a scan says while one runs that it does ("Scan en cours…") and takes
// no click; idle, it shows its own text again.
void show_scan_running(QPushButton* button, bool running, const QString& idle_text);

} // namespace orvela
