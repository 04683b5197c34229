#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace orvela {

class Database;
class FolderScanRunner;

// One scan as the user lives it: the folder question, the walk with the status line counting
// file by file, then the closing message. A second scan is refused while the question is
// open or the walk runs.
class FolderScanFlow : public QObject {
    Q_OBJECT

public:
    using StatusLine = std::function<void(const QString&)>;
    // The open library, or nullptr once the window has closed it.
    using LibraryAccess = std::function<Database*()>;

    explicit FolderScanFlow(QWidget* window);

    bool is_running() const;
    FolderScanRunner* runner() const { return m_runner; }
    // Stops a running walk; nothing is written.
    void cancel();

    // Asks for a folder (unless one is given) and catalogues every video below it.
    // on_catalogued runs after a scan that wrote its rows, before the closing message, so that
    // the message shows over the new view.
    void run(const LibraryAccess& library, const StatusLine& status,
             const std::function<void()>& on_catalogued, const QString& chosen_folder = QString());

private:
    QWidget* m_window;
    FolderScanRunner* m_runner;
    bool m_folder_asked = false; // the folder chooser is open
};

} // namespace orvela
